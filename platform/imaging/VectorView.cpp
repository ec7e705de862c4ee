/*
 * Shows a picture with layers and vector objects above it, and turns mouse, wheel and key input
 * into scrolling, zooming, selecting and editing. A left press picks a Drag value from the object
 * mode, or from the mouse mode when the object mode is None; moves act on that value and the
 * release settles it in finishDrag. Objects, layers and selections are kept in picture
 * coordinates, which toPicture and toViewport convert using zoom and scroll position.
 * m_selectionOrder has to agree with the objects' selected flags. A change to layer 0, brightness
 * or contrast must call invalidateAdjusted, or a stale cached picture is painted.
 */
#include "VectorView.h"

#include "ImageTransforms.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace imaging {

namespace {

constexpr double kWheelFactor = 1.25;
constexpr double kHandleSize = 8; // viewport pixels
// In viewport pixels as well; objectAt converts it to picture pixels.
constexpr double kPickTolerance = 4;
// Viewport pixels, summed over both axes: a press that moves 1 right and 1 down gives 2 and still
// counts as a click.
constexpr int kMinDrag = 3;

// Accepts the corners in either order: (10, 10) and (4, 2) give a 6 by 8 rectangle at (4, 2), so
// drags up or left work too.
QRectF spanned(const QPointF& a, const QPointF& b) { return QRectF(a, b).normalized(); }

} // namespace

VectorView::VectorView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and mouseMoved would not be
    // emitted while hovering.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole viewport itself, so a fill by Qt beforehand would be wasted.
    viewport()->setAutoFillBackground(false);
    newObjectStyle.hasBrush = false;
}

// ---- picture and layers ----------------------------------------------------------------------

void VectorView::setImage(const QImage& image) {
    // Must come before the objects are cleared, since the commit writes the typed text back into
    // m_objects.
    commitTextEditor();
    m_layers = {ImageLayer{image, QPoint(0, 0)}};
    m_objects.clear();
    m_selectionOrder.clear();
    m_selection = {};
    m_brightness = m_contrast = 0;
    invalidateAdjusted();
    updateScrollBars();
    viewport()->update();
}

// Returns the index of the new layer. On an empty view a picture of the same size is put in first,
// so the new layer gets index 1 and layer 0 remains the picture.
int VectorView::addLayer(const QImage& image, const QPoint& position) {
    if (m_layers.isEmpty())
        m_layers << ImageLayer{QImage(image.size(), QImage::Format_RGB32), QPoint(0, 0)};
    m_layers << ImageLayer{image, position};
    viewport()->update();
    return layerCount() - 1;
}

// Index 0 is refused along with indexes out of range, because layer 0 is the picture. The adjusted
// cache can stay, as it holds layer 0 only.
void VectorView::removeLayer(int index) {
    if (index <= 0 || index >= m_layers.size())
        return;
    m_layers.removeAt(index);
    viewport()->update();
}

void VectorView::setLayerPosition(int index, const QPoint& position) {
    if (index <= 0 || index >= m_layers.size())
        return;
    m_layers[index].position = position;
    viewport()->update();
}

void VectorView::drawIntoImage(const QImage& piece, const QPoint& position) {
    if (m_layers.isEmpty())
        return;
    m_layers.first().image = drawOver(m_layers.first().image, piece, position);
    // The cache was computed from the old pixels of layer 0.
    invalidateAdjusted();
    viewport()->update();
}

void VectorView::mergeLayers() {
    if (m_layers.size() <= 1)
        return;
    // The imaging:: prefix is needed, since the member function of the same name hides the free
    // one. The stored pixels are merged without brightness and contrast, which remain live values
    // and from now on act on the whole merged picture.
    m_layers = {ImageLayer{imaging::mergeLayers(m_layers, m_background), QPoint(0, 0)}};
    invalidateAdjusted();
    viewport()->update();
}

QImage VectorView::flattened() const {
    if (m_layers.isEmpty())
        return {};
    // A bare picture stays in its own format: flattening it changes no pixel.
    if (m_layers.size() == 1 && m_objects.isEmpty() && m_brightness == 0 && m_contrast == 0)
        return m_layers.first().image;
    // Works on a copy of the list, so putting the adjusted picture in as layer 0 leaves m_layers
    // alone. Only layer 0 is adjusted, just as in paintEvent.
    QList<ImageLayer> layers = m_layers;
    layers.first().image = adjustedPicture();
    QImage merged = imaging::mergeLayers(layers, m_background);
    if (!m_objects.isEmpty()) {
        // Coloured objects keep their colour on a two-colour picture.
        merged = merged.convertToFormat(QImage::Format_RGB32);
        QPainter painter(&merged);
        // Each object is copied so that its selected flag can be cleared without touching the
        // view's own selection.
        for (VectorObject object : m_objects) {
            object.selected = false;
            object.paint(painter);
        }
        // The painter has to let go of the image before the image is replaced by its converted
        // copy.
        painter.end();
        merged = merged.convertToFormat(QImage::Format_RGB888);
    }
    return merged;
}

void VectorView::flatten() {
    // Text still being typed must reach its object first, or it would be absent from the merged
    // picture.
    commitTextEditor();
    // Taken before the reset below, which wipes the objects and adjustments that flattened()
    // reads.
    const QImage merged = flattened();
    m_layers = {ImageLayer{merged, QPoint(0, 0)}};
    m_objects.clear();
    m_selectionOrder.clear();
    m_selection = {};
    m_polygon.clear();
    m_brightness = m_contrast = 0;
    invalidateAdjusted();
    updateScrollBars();
    viewport()->update();
}

void VectorView::setBackground(const QColor& colour) {
    m_background = colour;
    viewport()->update();
}

void VectorView::setBrightness(int value) {
    // Values out of range are clamped, not refused: 300 becomes 255.
    m_brightness = qBound(-255, value, 255);
    invalidateAdjusted();
    viewport()->update();
}

void VectorView::setContrast(int value) {
    m_contrast = qBound(0, value, 100);
    invalidateAdjusted();
    viewport()->update();
}

// Gives layer 0 as it is displayed. With both adjustments at 0 this is the stored image itself;
// otherwise the result is computed at the first request, brightness before contrast, and kept in
// the mutable m_adjusted until it is invalidated, so repaints don't recompute it.
QImage VectorView::adjustedPicture() const {
    if (m_layers.isEmpty())
        return {};
    if (m_brightness == 0 && m_contrast == 0)
        return m_layers.first().image;
    if (m_adjusted.isNull())
        m_adjusted = adjustContrast(offsetChannels(m_layers.first().image, m_brightness), m_contrast);
    return m_adjusted;
}

void VectorView::invalidateAdjusted() { m_adjusted = QImage(); }

// ---- objects ---------------------------------------------------------------------------------

int VectorView::addObject(const VectorObject& object) {
    m_objects << object;
    // An object may arrive already selected; its index then has to enter the order list too, to
    // keep both in step.
    if (object.selected)
        m_selectionOrder << int(m_objects.size() - 1);
    viewport()->update();
    return int(m_objects.size() - 1);
}

void VectorView::setObject(int index, const VectorObject& object) {
    if (index < 0 || index >= m_objects.size())
        return;
    // The view's own flag wins over the one in the new object, because m_selectionOrder is not
    // changed here.
    const bool selected = m_objects[index].selected;
    m_objects[index] = object;
    m_objects[index].selected = selected;
    viewport()->update();
}

void VectorView::removeObject(int index) {
    if (index < 0 || index >= m_objects.size())
        return;
    // Closes the editor while its object still exists.
    if (m_editedObject == index)
        commitTextEditor();
    m_objects.removeAt(index);
    m_selectionOrder.removeAll(index);
    // Indexes above the removed one move down by one: with the order 4, 1, 2, removing 1 leaves 4,
    // 2, which becomes 3, 1.
    for (int& i : m_selectionOrder)
        if (i > index)
            --i;
    viewport()->update();
}

void VectorView::removeAllObjects() {
    commitTextEditor();
    m_objects.clear();
    m_selectionOrder.clear();
    viewport()->update();
}

QList<int> VectorView::selectedObjects() const { return m_selectionOrder; }

void VectorView::selectObject(int index, bool selected) {
    if (index < 0 || index >= m_objects.size())
        return;
    m_objects[index].selected = selected;
    // Removing the index first prevents duplicates, which would make a drag move the object twice
    // per step. Selecting an object again therefore moves it to the end of the order.
    m_selectionOrder.removeAll(index);
    if (selected)
        m_selectionOrder << index;
    viewport()->update();
}

void VectorView::unselectAll() {
    for (VectorObject& object : m_objects)
        object.selected = false;
    m_selectionOrder.clear();
    viewport()->update();
}

// Searches from the last object to the first, so the one painted on top wins; -1 means no hit. The
// tolerance stays 4 viewport pixels at any zoom: at 200% it is 2 picture pixels.
int VectorView::objectAt(const QPointF& at) const {
    const double tolerance = kPickTolerance * 100 / m_zoom;
    for (int i = int(m_objects.size()) - 1; i >= 0; --i)
        if (m_objects.at(i).hits(at, tolerance))
            return i;
    return -1;
}

// A square centred on the bottom right corner of the bounds, with a constant size on screen: at
// 50% zoom its side is 8 * 100 / 50 = 16 picture pixels. The index must be valid.
QRectF VectorView::handleRect(int index) const {
    const QPointF corner = m_objects.at(index).bounds().bottomRight();
    const double side = kHandleSize * 100 / m_zoom;
    return QRectF(corner.x() - side / 2, corner.y() - side / 2, side, side);
}

bool VectorView::onResizeHandle(int index, const QPointF& at) const {
    return index >= 0 && m_objects.at(index).selected && handleRect(index).contains(at);
}

// ---- selection and modes ---------------------------------------------------------------------

QRect VectorView::selectionBounds() const {
    // Rounds outwards to whole pixels before clipping to the picture, so a partly covered pixel
    // counts: x from 1.2 to 3.5 becomes 1 to 4.
    return m_selection.boundingRect().toAlignedRect().intersected(QRect(QPoint(0, 0), imageSize()));
}

void VectorView::setSelection(const QPainterPath& area) {
    m_selection = area;
    viewport()->update();
}

void VectorView::clearSelection() {
    m_selection = {};
    m_polygon.clear();
    viewport()->update();
}

void VectorView::setMouseMode(MouseMode mode) {
    m_mouseMode = mode;
    // A polygon that is only partly clicked does not survive a change of mode.
    m_polygon.clear();
    viewport()->update();
}

void VectorView::setObjectMode(ObjectMode mode) {
    // Switching to Select leaves an open text editor open; the other modes close it and keep its
    // text.
    if (mode != ObjectMode::Select)
        commitTextEditor();
    m_objectMode = mode;
    viewport()->setCursor(mode == ObjectMode::None || mode == ObjectMode::Select ? Qt::ArrowCursor
                                                                                : Qt::CrossCursor);
}

// ---- zoom ------------------------------------------------------------------------------------

void VectorView::setZoom(double percent) {
    if (!std::isfinite(percent))
        return;
    // The editor's font and geometry were computed for the old zoom, so it is closed instead of
    // being rescaled.
    commitTextEditor();
    m_zoom = qBound(kMinZoom, percent, kMaxZoom);
    updateScrollBars();
    viewport()->update();
}

void VectorView::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y();
    // A purely horizontal wheel movement has no vertical angle and does not zoom.
    if (steps == 0)
        return;
    // One event is one step whatever its angle: 100 goes to 125 or 80, and 700 * 1.25 = 875 is cut
    // to 800.
    const double next =
        qBound(kMinZoom, steps > 0 ? m_zoom * kWheelFactor : m_zoom / kWheelFactor, kMaxZoom);
    emit zoomStepped(next);
    setZoom(next);
    event->accept();
}

// ---- undo ------------------------------------------------------------------------------------

ViewState VectorView::state() const {
    ViewState s{m_layers, m_objects, m_brightness, m_contrast};
    // Snapshots carry no selection. This lets restore() empty m_selectionOrder without leaving
    // flags set on the objects. The loop changes the copy only.
    for (VectorObject& object : s.objects)
        object.selected = false;
    return s;
}

void VectorView::restore(const ViewState& state) {
    commitTextEditor();
    m_layers = state.layers;
    m_objects = state.objects;
    m_selectionOrder.clear();
    m_brightness = state.brightness;
    m_contrast = state.contrast;
    invalidateAdjusted();
    updateScrollBars();
    viewport()->update();
}

void VectorView::saveUndo(const ViewState& state) {
    commitTextEditor();
    m_undo << state;
    // Drops the oldest steps first.
    while (m_undo.size() > kUndoLimit)
        m_undo.removeFirst();
    m_redo.clear();
}

bool VectorView::undo() {
    if (m_undo.isEmpty())
        return false;
    commitTextEditor();
    // The editor is committed above so that the typed text is part of the redo step. No trimming
    // is needed, since an undo only moves a step from one list to the other and the two together
    // stay within kUndoLimit.
    m_redo << state();
    restore(m_undo.takeLast());
    return true;
}

bool VectorView::redo() {
    if (m_redo.isEmpty())
        return false;
    commitTextEditor();
    m_undo << state();
    while (m_undo.size() > kUndoLimit)
        m_undo.removeFirst();
    restore(m_redo.takeLast());
    return true;
}

// ---- coordinates and painting ----------------------------------------------------------------

QPointF VectorView::toPicture(const QPoint& viewportPos) const {
    const QPointF scrolled(viewportPos.x() + horizontalScrollBar()->value(),
                           viewportPos.y() + verticalScrollBar()->value());
    return scrolled * 100.0 / m_zoom;
}

QPoint VectorView::toViewport(const QPointF& picturePos) const {
    const QPointF p = picturePos * m_zoom / 100.0;
    // floor rounds negative positions left and up like positive ones, where a plain cast would
    // round them towards zero. At 150%, 3.5 becomes 5.25 and then 5, less the scroll value.
    return QPoint(int(std::floor(p.x())) - horizontalScrollBar()->value(),
                  int(std::floor(p.y())) - verticalScrollBar()->value());
}

void VectorView::updateScrollBars() {
    // The bars count zoomed pixels: a picture 1000 wide at 50% in a viewport 300 wide gives the
    // range 0 to 200. A picture that fits gets the range 0 to 0.
    const QSize shown = (QSizeF(imageSize()) * m_zoom / 100.0).toSize();
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
}

void VectorView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void VectorView::scrollContentsBy(int, int) {
    // The text editor is a child widget placed in viewport coordinates, so it has to be moved
    // along with its object.
    if (m_textEditor && m_editedObject >= 0)
        m_textEditor->move(toViewport(m_objects.at(m_editedObject).bounds().topLeft()));
    viewport()->update();
}

void VectorView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), m_background);
    if (m_layers.isEmpty())
        return;
    // Translation comes before scaling because scroll values are already zoomed pixels; in the
    // other order they would be scaled a second time.
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    painter.scale(m_zoom / 100.0, m_zoom / 100.0);
    // Smoothing is used only when shrinking, so enlarged pixels keep hard edges.
    if (m_zoom < 100)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(0, 0, adjustedPicture());
    for (int i = 1; i < m_layers.size(); ++i)
        painter.drawImage(m_layers.at(i).position, m_layers.at(i).image);
    for (const VectorObject& object : m_objects)
        object.paint(painter);
    paintOverlay(painter);
}

void VectorView::paintOverlay(QPainter& painter) const {
    // The painter is still scaled by the zoom, so pen widths are divided by it to stay one
    // viewport pixel wide.
    const double px = 100.0 / m_zoom; // one viewport pixel in picture pixels
    QPen dashed(Qt::white, px, Qt::DashLine);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (!m_selection.isEmpty()) {
        // White dashes over a solid black line keep the outline visible on both light and dark
        // pictures.
        painter.setPen(QPen(Qt::black, px));
        painter.drawPath(m_selection);
        painter.setPen(dashed);
        painter.drawPath(m_selection);
    }
    for (int index : m_selectionOrder) {
        painter.setPen(QPen(Qt::blue, px, Qt::DashLine));
        painter.drawRect(m_objects.at(index).bounds());
        painter.fillRect(handleRect(index), Qt::blue);
    }
    if (m_layers.size() > 1 && m_mouseMode == MouseMode::MoveLayers) {
        const ImageLayer& top = m_layers.last();
        painter.setPen(QPen(Qt::cyan, px, Qt::DashLine));
        painter.drawRect(QRect(top.position, top.image.size()));
    }
    painter.setPen(dashed);
    switch (m_drag) {
    case Drag::Rubber:
        painter.drawRect(spanned(m_dragStart, m_dragLast));
        break;
    case Drag::Lasso:
        painter.drawPolyline(m_dragPoints);
        break;
    case Drag::Put: {
        VectorObject preview = newObjectStyle;
        if (m_objectMode == ObjectMode::PutPolyline)
            preview.points = m_dragPoints;
        else
            preview.points = {m_dragStart, m_dragLast};
        preview.box = spanned(m_dragStart, m_dragLast);
        // A text object is previewed as a plain box, since PutText falls through to the last
        // choice.
        preview.kind = m_objectMode == ObjectMode::PutLine    ? VectorKind::Line
                       : m_objectMode == ObjectMode::PutArrow ? VectorKind::Arrow
                       : m_objectMode == ObjectMode::PutPolyline ? VectorKind::Polyline
                                                                : VectorKind::Box;
        preview.paint(painter);
        break;
    }
    default:
        break;
    }
    if (!m_polygon.isEmpty())
        painter.drawPolyline(m_polygon);
}

// ---- mouse -----------------------------------------------------------------------------------

void VectorView::mousePressEvent(QMouseEvent* event) {
    const QPointF at = toPicture(event->position().toPoint());
    // Emitted for every button, even with no picture loaded, and before the view acts on the
    // press.
    emit mousePressed(at, event->button());
    if (event->button() == Qt::RightButton || m_layers.isEmpty())
        return;
    if (event->button() != Qt::LeftButton)
        return;
    commitTextEditor();
    m_captured = true;
    m_dragStartViewport = event->position().toPoint();
    m_dragStart = m_dragLast = at;
    m_dragPoints = {at};
    if (m_objectMode != ObjectMode::None)
        pressForObjects(at, event);
    else
        pressForMouseMode(at, event);
}

void VectorView::pressForObjects(const QPointF& at, QMouseEvent* event) {
    if (m_objectMode != ObjectMode::Select) {
        m_drag = Drag::Put;
        return;
    }
    // Handles are tested before objects because half of each handle lies outside the bounds it
    // belongs to. If handles overlap, the object selected earliest is taken.
    const QList<int> selected = m_selectionOrder;
    for (int index : selected)
        if (onResizeHandle(index, at)) {
            m_drag = Drag::ResizeObject;
            m_dragIndex = index;
            return;
        }
    const int hit = objectAt(at);
    if (hit < 0) {
        unselectAll();
        m_drag = Drag::None;
        return;
    }
    // Control or Shift toggles the object under the mouse. A plain press on an unselected object
    // selects it alone, while one on a selected object keeps the whole selection so that it can be
    // dragged together.
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
        selectObject(hit, !m_objects.at(hit).selected);
    else if (!m_objects.at(hit).selected) {
        unselectAll();
        selectObject(hit);
    }
    m_drag = Drag::MoveObjects;
}

void VectorView::pressForMouseMode(const QPointF& at, QMouseEvent*) {
    switch (m_mouseMode) {
    case MouseMode::Scroll:
        m_drag = Drag::Scroll;
        m_scrollStart = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        break;
    case MouseMode::SelectRect:
        m_drag = Drag::Rubber;
        break;
    case MouseMode::SelectLasso:
        m_drag = Drag::Lasso;
        break;
    case MouseMode::SelectPolygon:
        // Each press adds a corner and starts no drag; a double click closes the polygon.
        m_polygon << at;
        viewport()->update();
        break;
    case MouseMode::SelectWand:
        // The wand reads the stored pixels of layer 0, without brightness, contrast or upper
        // layers.
        setSelection(magicWandArea(image(), at.toPoint(), wandTolerance));
        break;
    case MouseMode::MoveLayers:
        // Tries the top layer first and stops at 1, so the picture itself cannot be dragged.
        for (int i = layerCount() - 1; i >= 1; --i)
            if (QRectF(m_layers.at(i).position, m_layers.at(i).image.size()).contains(at)) {
                m_drag = Drag::MoveLayer;
                m_dragIndex = i;
                m_layerStart = m_layers.at(i).position;
                break;
            }
        break;
    case MouseMode::None:
        break;
    }
}

void VectorView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = toPicture(event->position().toPoint());
    const QPointF step = at - m_dragLast;
    switch (m_drag) {
    case Drag::Scroll: {
        // Measured in viewport pixels from the press, since picture coordinates shift as the view
        // scrolls. Subtracting the movement makes the picture follow the pointer.
        const QPoint moved = event->position().toPoint() - m_dragStartViewport;
        horizontalScrollBar()->setValue(m_scrollStart.x() - moved.x());
        verticalScrollBar()->setValue(m_scrollStart.y() - moved.y());
        break;
    }
    case Drag::Lasso:
    case Drag::Put:
        m_dragPoints << at;
        break;
    case Drag::MoveObjects:
        for (int index : m_selectionOrder)
            m_objects[index].translate(step);
        break;
    case Drag::ResizeObject: {
        QRectF bounds = m_objects.at(m_dragIndex).bounds();
        bounds.setBottomRight(at);
        // The top left corner stays fixed. Dragging past it, or to less than one picture pixel, is
        // ignored and the object keeps its last size.
        if (bounds.width() >= 1 && bounds.height() >= 1)
            m_objects[m_dragIndex].resizeTo(bounds);
        break;
    }
    case Drag::MoveLayer:
        // Uses the total offset from the press, since layer positions are whole pixels: at 250%
        // one viewport pixel is 0.4 picture pixels, and adding steps one by one would round each
        // to 0.
        m_layers[m_dragIndex].position = m_layerStart + (at - m_dragStart).toPoint();
        break;
    default:
        break;
    }
    m_dragLast = at;
    if (m_drag != Drag::None)
        viewport()->update();
    emit mouseMoved(at, event->buttons());
}

void VectorView::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = toPicture(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        // Finished before mouseReleased is emitted, so listeners find the new selection or object
        // in place.
        finishDrag(at);
        m_captured = false;
    }
    emit mouseReleased(at, event->button());
}

void VectorView::finishDrag(const QPointF& at) {
    const Drag ended = m_drag;
    // Reset first, so that code run by signals during the rest of this method sees no drag under
    // way.
    m_drag = Drag::None;
    const bool dragged = (m_dragStartViewport - toViewport(at)).manhattanLength() >= kMinDrag ||
                         m_dragPoints.size() > 2;
    switch (ended) {
    case Drag::Rubber: {
        QPainterPath area;
        // Clipped to the picture. A click, or a rectangle wholly outside, yields an empty area and
        // so clears the selection.
        const QRectF box = spanned(m_dragStart, at).intersected(QRectF(QPointF(0, 0), imageSize()));
        if (dragged && !box.isEmpty())
            area.addRect(box.toAlignedRect());
        setSelection(area);
        break;
    }
    case Drag::Lasso: {
        QPainterPath area;
        if (m_dragPoints.size() > 2) {
            area.addPolygon(m_dragPoints);
            area.closeSubpath();
        }
        setSelection(area);
        break;
    }
    case Drag::Put:
        if (dragged)
            putObject(m_dragStart, at);
        break;
    default:
        break;
    }
    m_dragPoints.clear();
    viewport()->update();
}

// Builds the object from newObjectStyle and the drag. It must run before finishDrag clears
// m_dragPoints, from which a polyline takes its points.
void VectorView::putObject(const QPointF& from, const QPointF& to) {
    VectorObject object = newObjectStyle;
    object.selected = false;
    object.box = spanned(from, to);
    switch (m_objectMode) {
    case ObjectMode::PutLine:
        object.kind = VectorKind::Line;
        object.points = {from, to};
        break;
    case ObjectMode::PutArrow:
        object.kind = VectorKind::Arrow;
        object.points = {from, to};
        break;
    case ObjectMode::PutPolyline:
        object.kind = VectorKind::Polyline;
        object.points = m_dragPoints;
        object.points << to;
        break;
    case ObjectMode::PutBox:
        object.kind = VectorKind::Box;
        break;
    case ObjectMode::PutText:
        object.kind = VectorKind::Text;
        break;
    default:
        return;
    }
    // Emitted while the object list is still unchanged, so a directly connected slot can save an
    // undo step without the new object.
    emit objectAboutToBeAdded();
    const int index = addObject(object);
    if (object.kind == VectorKind::Text)
        openTextEditor(index);
    emit objectAdded(index);
}

void VectorView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPointF at = toPicture(event->position().toPoint());
    // Qt sends a press and release before the double click, so the last corner is already in the
    // list and none is added here. At least three corners are needed.
    if (m_mouseMode == MouseMode::SelectPolygon && m_objectMode == ObjectMode::None &&
        m_polygon.size() > 2) {
        QPainterPath area;
        area.addPolygon(m_polygon);
        area.closeSubpath();
        m_polygon.clear();
        setSelection(area);
        return;
    }
    const int hit = objectAt(at);
    if (m_objectMode == ObjectMode::Select && hit >= 0 && m_objects.at(hit).kind == VectorKind::Text)
        openTextEditor(hit);
}

// ---- in-place text -------------------------------------------------------------------------

void VectorView::openTextEditor(int index) {
    commitTextEditor();
    m_editedObject = index;
    const VectorObject& object = m_objects.at(index);
    auto* editor = new QLineEdit(viewport());
    QFont font = object.font;
    // The font follows the zoom but never drops below 1 point, as Qt requires a positive size: 10
    // points at 5% would be 0.5.
    font.setPointSizeF(std::max(1.0, font.pointSizeF() * m_zoom / 100.0));
    editor->setFont(font);
    editor->setFrame(false);
    editor->setText(object.text);
    editor->setGeometry(QRect(toViewport(object.box.topLeft()), toViewport(object.box.bottomRight())));
    editor->setMinimumHeight(editor->sizeHint().height());
    // editingFinished comes on Enter and on loss of focus, so clicking elsewhere also commits.
    connect(editor, &QLineEdit::editingFinished, this, &VectorView::commitTextEditor);
    m_textEditor = editor;
    editor->show();
    editor->setFocus();
}

void VectorView::commitTextEditor() {
    if (!m_textEditor)
        return;
    QLineEdit* editor = m_textEditor;
    // Cleared before hide(), because losing the focus can emit editingFinished and call this
    // method again; the nested call then returns at once.
    m_textEditor = nullptr;
    if (m_editedObject >= 0 && m_editedObject < m_objects.size())
        m_objects[m_editedObject].text = editor->text();
    m_editedObject = -1;
    editor->hide();
    // Deletion is deferred because this method may be running inside a signal of the editor
    // itself.
    editor->deleteLater();
    setFocus();
    viewport()->update();
}

// ---- keys ------------------------------------------------------------------------------------

void VectorView::keyPressEvent(QKeyEvent* event) {
    // A directly connected listener can accept the event to claim the key; if it stays ignored,
    // the scroll area gets it.
    event->ignore();
    emit keyPressed(event);
    if (!event->isAccepted())
        QAbstractScrollArea::keyPressEvent(event);
}

} // namespace imaging
