#include "GridLines.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace {

// The visual sections of `header` that `from`..`to` (viewport coordinates along it) meet; the
// first or last of all where that end lies outside every section.
struct Sections {
    int first;
    int last;
};

Sections sectionsMet(const QHeaderView& header, int from, int to) {
    int first = header.visualIndexAt(from);
    int last = header.visualIndexAt(to);
    if (first == -1)
        first = 0;
    if (last == -1)
        last = header.count() - 1;
    return {first, last};
}

class Painting {
public:
    Painting(const QTableView& view, QPainter& painter, const QColor& colour)
        : m_view(view), m_rows(*view.verticalHeader()), m_columns(*view.horizontalHeader()),
          m_painter(painter), m_colour(colour), m_rightToLeft(view.isRightToLeft()),
          m_edgesLined((m_rows.isHidden() || m_columns.isHidden()) && stylesLineTheEdges(view)) {}

    void paintIn(QRect area) const {
        if (!clipToTheCells(area))
            return;
        const int top = m_rows.visualIndexAt(area.top());
        const int bottom = sectionsMet(m_rows, area.bottom(), area.bottom()).last;
        if (top == -1 || top > bottom)
            return;
        const Sections columns = m_rightToLeft ? sectionsMet(m_columns, area.right(), area.left())
                                               : sectionsMet(m_columns, area.left(), area.right());
        paintRowLines(area, top, bottom);
        paintColumnLines(area, columns);
        if (m_edgesLined)
            paintEdgesOfHiddenHeaders(area, top, columns.first);
    }

private:
    // The area without what lies beyond the last row and column; false when nothing is left.
    bool clipToTheCells(QRect& area) const {
        const int lastY = m_rows.length() - m_rows.offset() - 1;
        const int endX = m_columns.length() - m_columns.offset();
        area.setBottom(qMin(area.bottom(), lastY));
        if (m_rightToLeft)
            area.setLeft(qMax(area.left(), m_view.viewport()->width() - endX));
        else
            area.setRight(qMin(area.right(), endX - 1));
        return area.isValid();
    }

    void paintRowLines(const QRect& area, int top, int bottom) const {
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = m_rows.logicalIndex(visual);
            if (m_rows.isSectionHidden(row))
                continue;
            const int y = m_view.rowViewportPosition(row) + m_view.rowHeight(row) - 1;
            fill(QRect(QPoint(area.left(), y), QPoint(area.right(), y)));
        }
    }

    void paintColumnLines(const QRect& area, Sections columns) const {
        for (int visual = columns.first; visual <= columns.last; ++visual) {
            const int column = m_columns.logicalIndex(visual);
            if (m_columns.isSectionHidden(column))
                continue;
            int x = m_view.columnViewportPosition(column);
            if (!m_rightToLeft)
                x += m_view.columnWidth(column) - 1;
            fill(QRect(QPoint(x, area.top()), QPoint(x, area.bottom())));
        }
    }

    // Styles may ask for a line along the top and the leading side too, where no header has its
    // own edge drawn there.
    static bool stylesLineTheEdges(const QTableView& view) {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        return view.style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, &view);
    }

    void paintEdgesOfHiddenHeaders(const QRect& area, int topRow, int firstColumn) const {
        if (m_columns.isHidden()) {
            const int row = m_rows.logicalIndex(topRow);
            const int y = m_view.rowViewportPosition(row);
            if (!m_rows.isSectionHidden(row) && y == area.top())
                fill(QRect(QPoint(area.left(), y), QPoint(area.right(), y)));
        }
        if (m_rows.isHidden()) {
            const int column = m_columns.logicalIndex(firstColumn);
            int x = m_view.columnViewportPosition(column);
            // Qt's own grid takes the width of the column whose logical number is the first
            // place's visual one, not of the column shown there; the line lands where Qt's does
            // only so, as the cases with a column moved to the front show.
            if (m_rightToLeft)
                x += m_view.columnWidth(firstColumn) - 1;
            const int edge = m_rightToLeft ? area.right() : area.left();
            if (!m_columns.isSectionHidden(column) && x == edge)
                fill(QRect(QPoint(x, area.top()), QPoint(x, area.bottom())));
        }
    }

    void fill(const QRect& line) const { m_painter.fillRect(line, m_colour); }

    const QTableView& m_view;
    const QHeaderView& m_rows;
    const QHeaderView& m_columns;
    QPainter& m_painter;
    QColor m_colour;
    bool m_rightToLeft;
    bool m_edgesLined;
};

} // namespace

void GridLines::paint(const QTableView& view, QPainter& painter, const QRegion& region,
                      const QColor& colour) {
    if (view.verticalHeader()->count() == 0 || view.horizontalHeader()->count() == 0)
        return;
    const Painting painting(view, painter, colour);
    for (const QRect& area : region)
        painting.paintIn(area);
}
