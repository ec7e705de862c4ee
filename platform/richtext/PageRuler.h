#pragma once

#include <QTextOption>
#include <QToolButton>
#include <QWidget>

class PagedTextView;

// A ruler in millimetres along one side of a paged view. It follows the view's zoom and
// scrolling, shades the margins of the page and, horizontally, shows the indents and tab stops
// of the paragraph the text cursor is in: dragging a mark changes the paragraph, a click on the
// text area adds a tab stop of the selector's kind, dragging a tab stop off the ruler removes it.
class PageRuler : public QWidget {
    Q_OBJECT
public:
    PageRuler(Qt::Orientation orientation, PagedTextView* view, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    QTextOption::TabType tabKind() const { return m_tabKind; }
    void setTabKind(QTextOption::TabType kind) { m_tabKind = kind; }

    // Ruler coordinate of a millimetre position on the current page, and back.
    qreal toRuler(qreal mm) const;
    qreal toMm(qreal rulerPosition) const;

    QSize sizeHint() const override;
    static constexpr int kThickness = 22;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Mark { None, FirstLine, Left, Right, Tab };
    struct Indents {
        qreal leftMm = 0, firstLineMm = 0, rightMm = 0;
    };
    Indents indents() const;
    QList<QTextOption::Tab> tabs() const;
    qreal pageOrigin() const; // ruler coordinate of the page's edge
    Mark markAt(const QPoint& at, int* tabIndex) const;
    void applyDrag(qreal mm);

    Qt::Orientation m_orientation;
    PagedTextView* m_view;
    QTextOption::TabType m_tabKind = QTextOption::LeftTab;
    Mark m_dragging = Mark::None;
    int m_dragTab = -1;
};

// The small button beside the horizontal ruler choosing which kind of tab stop a click adds.
class RulerTabSelector : public QToolButton {
    Q_OBJECT
public:
    explicit RulerTabSelector(PageRuler* ruler, QWidget* parent = nullptr);

private:
    void showKind();
    PageRuler* m_ruler;
};
