/*
 * Draws a millimetre scale beside a PagedTextView and turns mouse drags on it into paragraph
 * formatting. The ruler stores no indents or tab stops: painting, hit testing and dragging each
 * read them afresh from the block format at the view's cursor, and changes are merged back through
 * a copy of that cursor. toRuler and toMm convert between pixels and millimetres from the page's
 * edge, using the view's current zoom and scroll position. A press picks a mark with markAt, moves
 * go through applyDrag, and release ends the drag. RulerTabSelector changes the tab kind kept in
 * the ruler, which the next click on it uses.
 */
#include "PageRuler.h"

#include "PagedTextView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>

namespace {
constexpr int kGrip = 5; // pixels around a mark that still take it
} // namespace

PageRuler::PageRuler(Qt::Orientation orientation, PagedTextView* view, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_view(view) {
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("sRVruler_h")
                                                : QStringLiteral("sRVruler_V"));
    if (orientation == Qt::Horizontal)
        setFixedHeight(kThickness);
    else
        setFixedWidth(kThickness);
    // layoutChanged covers zooming and scrolling. The cursor signal is needed too, since another
    // paragraph brings other marks and another page moves the vertical ruler's origin.
    connect(view, &PagedTextView::layoutChanged, this, qOverload<>(&QWidget::update));
    connect(view, &PagedTextView::cursorPositionChanged, this, qOverload<>(&QWidget::update));
}

QSize PageRuler::sizeHint() const {
    return m_orientation == Qt::Horizontal ? QSize(400, kThickness) : QSize(kThickness, 400);
}

qreal PageRuler::pageOrigin() const {
    // Sheets share one left edge, so the horizontal ruler can measure from page 0; the vertical
    // one measures from the sheet the cursor is on.
    const int page = m_orientation == Qt::Horizontal ? 0 : m_view->cursorPage();
    const QRectF r = m_view->pageRect(page);
    // The ruler and the viewport are separate widgets with their own coordinates, so the point
    // goes through screen coordinates.
    const QPoint at = mapFromGlobal(m_view->viewport()->mapToGlobal(r.topLeft().toPoint()));
    return m_orientation == Qt::Horizontal ? at.x() : at.y();
}

qreal PageRuler::toRuler(qreal mm) const {
    // With the page's edge at 20 and a zoom of 1, 25.4 mm is 96 units and lands at 116.
    return pageOrigin() + PageSetup::mmToDoc(mm) * m_view->zoom();
}

qreal PageRuler::toMm(qreal rulerPosition) const {
    // Divides by the zoom, which setZoom keeps at 0.1 or more.
    return PageSetup::docToMm((rulerPosition - pageOrigin()) / m_view->zoom());
}

PageRuler::Indents PageRuler::indents() const {
    const QTextBlockFormat f = m_view->textCursor().blockFormat();
    Indents i;
    i.leftMm = PageSetup::docToMm(f.leftMargin());
    // textIndent is relative to the left margin, while the mark is measured from the text edge: a
    // left margin of 10 mm with an indent of -5 mm puts it at 5 mm.
    i.firstLineMm = PageSetup::docToMm(f.leftMargin() + f.textIndent());
    i.rightMm = PageSetup::docToMm(f.rightMargin());
    return i;
}

QList<QTextOption::Tab> PageRuler::tabs() const {
    return m_view->textCursor().blockFormat().tabPositions();
}

void PageRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xd8, 0xd8, 0xd8));
    const PageSetup& page = m_view->pageSetup();
    const bool h = m_orientation == Qt::Horizontal;
    const qreal length = h ? page.paperMm.width() : page.paperMm.height();
    const qreal startMargin = h ? page.marginsMm.left() : page.marginsMm.top();
    const qreal endMargin = h ? page.marginsMm.right() : page.marginsMm.bottom();
    auto band = [&](qreal fromMm, qreal toMm, const QColor& color) {
        const qreal a = toRuler(fromMm), b = toRuler(toMm);
        p.fillRect(h ? QRectF(a, 3, b - a, height() - 6) : QRectF(3, a, width() - 6, b - a),
                   color);
    };
    band(0, length, QColor(0xa8, 0xa8, 0xa8));
    // Painted over the full-length band, so what stays grey is the margins: on the default page
    // white runs from 15 to 200 mm.
    band(startMargin, length - endMargin, Qt::white);
    p.setPen(QColor(0x40, 0x40, 0x40));
    QFont font = p.font();
    font.setPixelSize(8);
    p.setFont(font);
    // Ticks every millimetre once they are far enough apart, else every 5 or 10.
    const qreal perMm = PageSetup::mmToDoc(1) * m_view->zoom();
    // A millimetre is about 3.78 pixels at zoom 1, so each gets a tick; at 0.5 it is 1.89 and the
    // step is 5, at 0.2 it is 0.76 and the step is 10. Each step divides 10, so the numbered ticks
    // are hit at every zoom.
    const int step = perMm >= 3 ? 1 : perMm >= 0.8 ? 5 : 10;
    const int thickness = h ? height() : width();
    for (int mm = 0; mm <= int(length); mm += step) {
        const qreal at = toRuler(mm);
        const int tick = mm % 10 == 0 ? 7 : mm % 5 == 0 ? 5 : 3;
        if (h)
            p.drawLine(QPointF(at, thickness - 3), QPointF(at, thickness - 3 - tick));
        else
            p.drawLine(QPointF(thickness - 3, at), QPointF(thickness - 3 - tick, at));
        if (mm % 10 == 0 && mm > 0) {
            const QString label = QString::number(mm);
            if (h)
                p.drawText(QRectF(at - 12, 1, 24, 10), Qt::AlignCenter, label);
            else
                p.drawText(QRectF(1, at - 5, thickness - 10, 10), Qt::AlignCenter, label);
        }
    }
    if (!h)
        return;
    // Indent marks of the cursor's paragraph: first line on top, left and right below.
    const Indents in = indents();
    const qreal textLeft = page.marginsMm.left(), textRight = length - page.marginsMm.right();
    // The tip marks the exact position. Marks pointing down use the upper edge and the others the
    // lower one; markAt relies on this split.
    auto triangle = [&](qreal mm, bool down) {
        const qreal x = toRuler(mm);
        QPainterPath path;
        if (down) {
            path.moveTo(x - 4, 0);
            path.lineTo(x + 4, 0);
            path.lineTo(x, 6);
        } else {
            path.moveTo(x - 4, thickness);
            path.lineTo(x + 4, thickness);
            path.lineTo(x, thickness - 6);
        }
        path.closeSubpath();
        p.fillPath(path, QColor(0x30, 0x50, 0x90));
    };
    triangle(textLeft + in.firstLineMm, true);
    triangle(textLeft + in.leftMm, false);
    // The right indent counts inwards from the right text edge, hence the subtraction.
    triangle(textRight - in.rightMm, false);
    p.setPen(QPen(Qt::black, 2));
    for (const QTextOption::Tab& tab : tabs()) {
        const qreal x = toRuler(textLeft + PageSetup::docToMm(tab.position));
        const qreal y = thickness - 8;
        p.drawLine(QPointF(x, y), QPointF(x, thickness - 3));
        // The foot points to the side the text runs to from the stop: right for a left tab, left
        // for a right tab. Other kinds get a foot on both sides.
        if (tab.type == QTextOption::LeftTab)
            p.drawLine(QPointF(x, thickness - 3), QPointF(x + 4, thickness - 3));
        else if (tab.type == QTextOption::RightTab)
            p.drawLine(QPointF(x, thickness - 3), QPointF(x - 4, thickness - 3));
        else
            p.drawLine(QPointF(x - 3, thickness - 3), QPointF(x + 3, thickness - 3));
    }
}

// The ruler's halves separate marks that share an x position: with no text indent the first-line
// and left marks coincide, and the upper half takes the first, the lower half the second. Tab
// stops are tested last and in both halves, so an indent mark within reach wins. `tabIndex` is
// written only when a tab stop is hit.
PageRuler::Mark PageRuler::markAt(const QPoint& at, int* tabIndex) const {
    const PageSetup& page = m_view->pageSetup();
    const Indents in = indents();
    const qreal textLeft = page.marginsMm.left();
    const qreal textRight = page.paperMm.width() - page.marginsMm.right();
    auto near = [&](qreal mm) { return qAbs(toRuler(mm) - at.x()) <= kGrip; };
    const bool top = at.y() < height() / 2;
    if (top && near(textLeft + in.firstLineMm))
        return Mark::FirstLine;
    if (!top && near(textLeft + in.leftMm))
        return Mark::Left;
    if (!top && near(textRight - in.rightMm))
        return Mark::Right;
    const QList<QTextOption::Tab> list = tabs();
    for (int i = 0; i < list.size(); ++i)
        if (near(textLeft + PageSetup::docToMm(list[i].position))) {
            *tabIndex = i;
            return Mark::Tab;
        }
    return Mark::None;
}

void PageRuler::mousePressEvent(QMouseEvent* event) {
    if (m_orientation != Qt::Horizontal || event->button() != Qt::LeftButton)
        return;
    // A press on a mark only starts the drag; the paragraph changes with the first move.
    m_dragging = markAt(event->position().toPoint(), &m_dragTab);
    if (m_dragging != Mark::None || m_view->isReadOnly())
        return;
    const PageSetup& page = m_view->pageSetup();
    const qreal mm = toMm(event->position().x()) - page.marginsMm.left();
    // A stop must lie strictly inside the text area. On the default page that is 210 - 15 - 10 =
    // 185 mm wide, so a click at 0 or at 185 adds nothing.
    if (mm <= 0 || mm >= page.paperMm.width() - page.marginsMm.left() - page.marginsMm.right())
        return;
    QTextCursor cursor = m_view->textCursor();
    QTextBlockFormat f = cursor.blockFormat();
    QList<QTextOption::Tab> list = f.tabPositions();
    list << QTextOption::Tab(PageSetup::mmToDoc(mm), m_tabKind);
    // Keeps the stops in ascending order: with stops at 20 and 60 mm, a click at 40 puts the new
    // one between them.
    std::sort(list.begin(), list.end(),
              [](const QTextOption::Tab& a, const QTextOption::Tab& b) {
                  return a.position < b.position;
              });
    // The format holds just the tab stops, so merging it leaves the paragraph's indents and other
    // properties alone.
    QTextBlockFormat change;
    change.setTabPositions(list);
    cursor.mergeBlockFormat(change);
    // A new stop need not change the document's size or move the cursor, so the ruler can't count
    // on a signal from the view.
    update();
}

void PageRuler::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging == Mark::None || m_view->isReadOnly())
        return;
    applyDrag(toMm(event->position().x()));
    // The stop is dropped once the pointer is more than one thickness outside the ruler: above -22
    // or below 44 pixels. Smaller slips off the edge while dragging sideways do not remove it.
    if (m_dragging == Mark::Tab &&
        (event->position().y() < -kThickness || event->position().y() > 2 * kThickness)) {
        QTextCursor cursor = m_view->textCursor();
        QList<QTextOption::Tab> list = cursor.blockFormat().tabPositions();
        if (m_dragTab >= 0 && m_dragTab < list.size())
            list.removeAt(m_dragTab);
        QTextBlockFormat change;
        change.setTabPositions(list);
        cursor.mergeBlockFormat(change);
        // Ends the drag at once; after the removal m_dragTab may point at the following stop,
        // which further moves would then shift.
        m_dragging = Mark::None;
        update();
    }
}

void PageRuler::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = Mark::None;
}

void PageRuler::applyDrag(qreal mm) {
    const PageSetup& page = m_view->pageSetup();
    const qreal textWidth = page.paperMm.width() - page.marginsMm.left() - page.marginsMm.right();
    // Holds the pointer to the text area: on the default page 5 mm gives 0 and 205 mm gives 185.
    const qreal fromLeft = qBound<qreal>(0, mm - page.marginsMm.left(), textWidth);
    QTextCursor cursor = m_view->textCursor();
    const QTextBlockFormat f = cursor.blockFormat();
    QTextBlockFormat change;
    switch (m_dragging) {
    case Mark::FirstLine:
        // Stored relative to the left margin, so dragging to 5 mm with a left margin of 10 mm
        // gives -5 mm, a hanging indent.
        change.setTextIndent(PageSetup::mmToDoc(fromLeft) - f.leftMargin());
        break;
    case Mark::Left: {
        // The first line keeps its place relative to the left indent, as in word processors.
        change.setLeftMargin(PageSetup::mmToDoc(fromLeft));
        break;
    }
    case Mark::Right:
        // Turned round to count from the right edge: 170 of 185 mm gives a margin of 15 mm.
        change.setRightMargin(PageSetup::mmToDoc(textWidth - fromLeft));
        break;
    case Mark::Tab: {
        QList<QTextOption::Tab> list = f.tabPositions();
        // The index was taken at the press, so it is checked against the list the paragraph has
        // now.
        if (m_dragTab < 0 || m_dragTab >= list.size())
            return;
        list[m_dragTab].position = PageSetup::mmToDoc(fromLeft);
        change.setTabPositions(list);
        break;
    }
    case Mark::None:
        return;
    }
    cursor.mergeBlockFormat(change);
    update();
}

RulerTabSelector::RulerTabSelector(PageRuler* ruler, QWidget* parent)
    : QToolButton(parent), m_ruler(ruler) {
    setObjectName(QStringLiteral("rulerSelector1"));
    setFixedSize(PageRuler::kThickness, PageRuler::kThickness);
    // Each click steps from left to centre to right and back to left. The kind is kept in the
    // ruler; the button only displays it.
    connect(this, &QToolButton::clicked, this, [this] {
        const QTextOption::TabType next =
            m_ruler->tabKind() == QTextOption::LeftTab     ? QTextOption::CenterTab
            : m_ruler->tabKind() == QTextOption::CenterTab ? QTextOption::RightTab
                                                          : QTextOption::LeftTab;
        m_ruler->setTabKind(next);
        showKind();
    });
    showKind();
}

void RulerTabSelector::showKind() {
    switch (m_ruler->tabKind()) {
    case QTextOption::CenterTab:
        setText(QStringLiteral("⊥"));
        setToolTip(QStringLiteral("居中式制表符"));
        break;
    case QTextOption::RightTab:
        setText(QStringLiteral("┘"));
        setToolTip(QStringLiteral("右对齐式制表符"));
        break;
    default:
        setText(QStringLiteral("└"));
        setToolTip(QStringLiteral("左对齐式制表符"));
        break;
    }
}
