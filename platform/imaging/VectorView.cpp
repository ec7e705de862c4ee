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

constexpr double WheelFactor = 1.25;
constexpr double HandleSize = 8; // viewport pixels
constexpr double PickTolerance = 4;
constexpr int MinDrag = 3;

QRectF spanned(const QPointF& a, const QPointF& b) { return QRectF(a, b).normalized(); }

} // namespace

VectorView::VectorView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    newObjectStyle.hasBrush = false;
}

// ---- picture and layers ----------------------------------------------------------------------

void VectorView::setImage(const QImage& image) {
    commitTextEditor();
    layers_ = {ImageLayer{image, QPoint(0, 0)}};
    objects_.clear();
    selectionOrder_.clear();
    selection_ = {};
    brightness_ = contrast_ = 0;
    invalidateAdjusted();
    updateScrollBars();
    viewport()->update();
}

int VectorView::addLayer(const QImage& image, const QPoint& position) {
    if (layers_.isEmpty())
        layers_ << ImageLayer{QImage(image.size(), QImage::Format_RGB32), QPoint(0, 0)};
    layers_ << ImageLayer{image, position};
    viewport()->update();
    return layerCount() - 1;
}

void VectorView::removeLayer(int index) {
    if (index <= 0 || index >= layers_.size())
        return;
    layers_.removeAt(index);
    viewport()->update();
}

void VectorView::setLayerPosition(int index, const QPoint& position) {
    if (index <= 0 || index >= layers_.size())
        return;
    layers_[index].position = position;
    viewport()->update();
}

void VectorView::drawIntoImage(const QImage& piece, const QPoint& position) {
    if (layers_.isEmpty())
        return;
    layers_.first().image = drawOver(layers_.first().image, piece, position);
    invalidateAdjusted();
    viewport()->update();
}

void VectorView::mergeLayers() {
    if (layers_.size() <= 1)
        return;
    layers_ = {ImageLayer{imaging::mergeLayers(layers_, background_), QPoint(0, 0)}};
    invalidateAdjusted();
    viewport()->update();
}

QImage VectorView::flattened() const {
    if (layers_.isEmpty())
        return {};
    // A bare picture stays in its own format: flattening it changes no pixel.
    if (layers_.size() == 1 && objects_.isEmpty() && brightness_ == 0 && contrast_ == 0)
        return layers_.first().image;
    QList<ImageLayer> layers = layers_;
    layers.first().image = adjustedPicture();
    QImage merged = imaging::mergeLayers(layers, background_);
    if (!objects_.isEmpty()) {
        // Coloured objects keep their colour on a two-colour picture.
        merged = merged.convertToFormat(QImage::Format_RGB32);
        QPainter painter(&merged);
        for (VectorObject object : objects_) {
            object.selected = false;
            object.paint(painter);
        }
        painter.end();
        merged = merged.convertToFormat(QImage::Format_RGB888);
    }
    return merged;
}

void VectorView::flatten() {
    commitTextEditor();
    const QImage merged = flattened();
    layers_ = {ImageLayer{merged, QPoint(0, 0)}};
    objects_.clear();
    selectionOrder_.clear();
    selection_ = {};
    polygon_.clear();
    brightness_ = contrast_ = 0;
    invalidateAdjusted();
    updateScrollBars();
    viewport()->update();
}

void VectorView::setBackground(const QColor& colour) {
    background_ = colour;
    viewport()->update();
}

void VectorView::setBrightness(int value) {
    brightness_ = qBound(-255, value, 255);
    invalidateAdjusted();
    viewport()->update();
}

void VectorView::setContrast(int value) {
    contrast_ = qBound(0, value, 100);
    invalidateAdjusted();
    viewport()->update();
}

QImage VectorView::adjustedPicture() const {
    if (layers_.isEmpty())
        return {};
    if (brightness_ == 0 && contrast_ == 0)
        return layers_.first().image;
    if (adjusted_.isNull())
        adjusted_ = adjustContrast(offsetChannels(layers_.first().image, brightness_), contrast_);
    return adjusted_;
}

void VectorView::invalidateAdjusted() { adjusted_ = QImage(); }

// ---- objects ---------------------------------------------------------------------------------

int VectorView::addObject(const VectorObject& object) {
    objects_ << object;
    if (object.selected)
        selectionOrder_ << int(objects_.size() - 1);
    viewport()->update();
    return int(objects_.size() - 1);
}

void VectorView::setObject(int index, const VectorObject& object) {
    if (index < 0 || index >= objects_.size())
        return;
    const bool selected = objects_[index].selected;
    objects_[index] = object;
    objects_[index].selected = selected;
    viewport()->update();
}

void VectorView::removeObject(int index) {
    if (index < 0 || index >= objects_.size())
        return;
    if (editedObject_ == index)
        commitTextEditor();
    objects_.removeAt(index);
    selectionOrder_.removeAll(index);
    for (int& i : selectionOrder_)
        if (i > index)
            --i;
    viewport()->update();
}

void VectorView::removeAllObjects() {
    commitTextEditor();
    objects_.clear();
    selectionOrder_.clear();
    viewport()->update();
}

QList<int> VectorView::selectedObjects() const { return selectionOrder_; }

void VectorView::selectObject(int index, bool selected) {
    if (index < 0 || index >= objects_.size())
        return;
    objects_[index].selected = selected;
    selectionOrder_.removeAll(index);
    if (selected)
        selectionOrder_ << index;
    viewport()->update();
}

void VectorView::unselectAll() {
    for (VectorObject& object : objects_)
        object.selected = false;
    selectionOrder_.clear();
    viewport()->update();
}

int VectorView::objectAt(const QPointF& at) const {
    const double tolerance = PickTolerance * 100 / zoom_;
    for (int i = int(objects_.size()) - 1; i >= 0; --i)
        if (objects_.at(i).hits(at, tolerance))
            return i;
    return -1;
}

QRectF VectorView::handleRect(int index) const {
    const QPointF corner = objects_.at(index).bounds().bottomRight();
    const double side = HandleSize * 100 / zoom_;
    return QRectF(corner.x() - side / 2, corner.y() - side / 2, side, side);
}

bool VectorView::onResizeHandle(int index, const QPointF& at) const {
    return index >= 0 && objects_.at(index).selected && handleRect(index).contains(at);
}

// ---- selection and modes ---------------------------------------------------------------------

QRect VectorView::selectionBounds() const {
    return selection_.boundingRect().toAlignedRect().intersected(QRect(QPoint(0, 0), imageSize()));
}

void VectorView::setSelection(const QPainterPath& area) {
    selection_ = area;
    viewport()->update();
}

void VectorView::clearSelection() {
    selection_ = {};
    polygon_.clear();
    viewport()->update();
}

void VectorView::setMouseMode(MouseMode mode) {
    mouseMode_ = mode;
    polygon_.clear();
    viewport()->update();
}

void VectorView::setObjectMode(ObjectMode mode) {
    if (mode != ObjectMode::Select)
        commitTextEditor();
    objectMode_ = mode;
    viewport()->setCursor(mode == ObjectMode::None || mode == ObjectMode::Select ? Qt::ArrowCursor
                                                                                : Qt::CrossCursor);
}

// ---- zoom ------------------------------------------------------------------------------------

void VectorView::setZoom(double percent) {
    if (!std::isfinite(percent))
        return;
    commitTextEditor();
    zoom_ = qBound(MinZoom, percent, MaxZoom);
    updateScrollBars();
    viewport()->update();
}

void VectorView::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y();
    if (steps == 0)
        return;
    const double next = qBound(MinZoom, steps > 0 ? zoom_ * WheelFactor : zoom_ / WheelFactor, MaxZoom);
    emit zoomStepped(next);
    setZoom(next);
    event->accept();
}

// ---- undo ------------------------------------------------------------------------------------

ViewState VectorView::state() const {
    ViewState s{layers_, objects_, brightness_, contrast_};
    for (VectorObject& object : s.objects)
        object.selected = false;
    return s;
}

void VectorView::restore(const ViewState& state) {
    commitTextEditor();
    layers_ = state.layers;
    objects_ = state.objects;
    selectionOrder_.clear();
    brightness_ = state.brightness;
    contrast_ = state.contrast;
    invalidateAdjusted();
    updateScrollBars();
    viewport()->update();
}

void VectorView::saveUndo(const ViewState& state) {
    commitTextEditor();
    undo_ << state;
    while (undo_.size() > UndoLimit)
        undo_.removeFirst();
    redo_.clear();
}

bool VectorView::undo() {
    if (undo_.isEmpty())
        return false;
    commitTextEditor();
    redo_ << state();
    restore(undo_.takeLast());
    return true;
}

bool VectorView::redo() {
    if (redo_.isEmpty())
        return false;
    commitTextEditor();
    undo_ << state();
    while (undo_.size() > UndoLimit)
        undo_.removeFirst();
    restore(redo_.takeLast());
    return true;
}

// ---- coordinates and painting ----------------------------------------------------------------

QPointF VectorView::toPicture(const QPoint& viewportPos) const {
    const QPointF scrolled(viewportPos.x() + horizontalScrollBar()->value(),
                           viewportPos.y() + verticalScrollBar()->value());
    return scrolled * 100.0 / zoom_;
}

QPoint VectorView::toViewport(const QPointF& picturePos) const {
    const QPointF p = picturePos * zoom_ / 100.0;
    return QPoint(int(std::floor(p.x())) - horizontalScrollBar()->value(),
                  int(std::floor(p.y())) - verticalScrollBar()->value());
}

void VectorView::updateScrollBars() {
    const QSize shown = (QSizeF(imageSize()) * zoom_ / 100.0).toSize();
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
    if (textEditor_ && editedObject_ >= 0)
        textEditor_->move(toViewport(objects_.at(editedObject_).bounds().topLeft()));
    viewport()->update();
}

void VectorView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), background_);
    if (layers_.isEmpty())
        return;
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    painter.scale(zoom_ / 100.0, zoom_ / 100.0);
    if (zoom_ < 100)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(0, 0, adjustedPicture());
    for (int i = 1; i < layers_.size(); ++i)
        painter.drawImage(layers_.at(i).position, layers_.at(i).image);
    for (const VectorObject& object : objects_)
        object.paint(painter);
    paintOverlay(painter);
}

void VectorView::paintOverlay(QPainter& painter) const {
    const double px = 100.0 / zoom_; // one viewport pixel in picture pixels
    QPen dashed(Qt::white, px, Qt::DashLine);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (!selection_.isEmpty()) {
        painter.setPen(QPen(Qt::black, px));
        painter.drawPath(selection_);
        painter.setPen(dashed);
        painter.drawPath(selection_);
    }
    for (int index : selectionOrder_) {
        painter.setPen(QPen(Qt::blue, px, Qt::DashLine));
        painter.drawRect(objects_.at(index).bounds());
        painter.fillRect(handleRect(index), Qt::blue);
    }
    if (layers_.size() > 1 && mouseMode_ == MouseMode::MoveLayers) {
        const ImageLayer& top = layers_.last();
        painter.setPen(QPen(Qt::cyan, px, Qt::DashLine));
        painter.drawRect(QRect(top.position, top.image.size()));
    }
    painter.setPen(dashed);
    switch (drag_) {
    case Drag::Rubber:
        painter.drawRect(spanned(dragStart_, dragLast_));
        break;
    case Drag::Lasso:
        painter.drawPolyline(dragPoints_);
        break;
    case Drag::Put: {
        VectorObject preview = newObjectStyle;
        if (objectMode_ == ObjectMode::PutPolyline)
            preview.points = dragPoints_;
        else
            preview.points = {dragStart_, dragLast_};
        preview.box = spanned(dragStart_, dragLast_);
        preview.kind = objectMode_ == ObjectMode::PutLine    ? VectorKind::Line
                       : objectMode_ == ObjectMode::PutArrow ? VectorKind::Arrow
                       : objectMode_ == ObjectMode::PutPolyline ? VectorKind::Polyline
                                                                : VectorKind::Box;
        preview.paint(painter);
        break;
    }
    default:
        break;
    }
    if (!polygon_.isEmpty())
        painter.drawPolyline(polygon_);
}

// ---- mouse -----------------------------------------------------------------------------------

void VectorView::mousePressEvent(QMouseEvent* event) {
    const QPointF at = toPicture(event->position().toPoint());
    emit mousePressed(at, event->button());
    if (event->button() == Qt::RightButton || layers_.isEmpty())
        return;
    if (event->button() != Qt::LeftButton)
        return;
    commitTextEditor();
    captured_ = true;
    dragStartViewport_ = event->position().toPoint();
    dragStart_ = dragLast_ = at;
    dragPoints_ = {at};
    if (objectMode_ != ObjectMode::None)
        pressForObjects(at, event);
    else
        pressForMouseMode(at, event);
}

void VectorView::pressForObjects(const QPointF& at, QMouseEvent* event) {
    if (objectMode_ != ObjectMode::Select) {
        drag_ = Drag::Put;
        return;
    }
    const QList<int> selected = selectionOrder_;
    for (int index : selected)
        if (onResizeHandle(index, at)) {
            drag_ = Drag::ResizeObject;
            dragIndex_ = index;
            return;
        }
    const int hit = objectAt(at);
    if (hit < 0) {
        unselectAll();
        drag_ = Drag::None;
        return;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
        selectObject(hit, !objects_.at(hit).selected);
    else if (!objects_.at(hit).selected) {
        unselectAll();
        selectObject(hit);
    }
    drag_ = Drag::MoveObjects;
}

void VectorView::pressForMouseMode(const QPointF& at, QMouseEvent*) {
    switch (mouseMode_) {
    case MouseMode::Scroll:
        drag_ = Drag::Scroll;
        scrollStart_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        break;
    case MouseMode::SelectRect:
        drag_ = Drag::Rubber;
        break;
    case MouseMode::SelectLasso:
        drag_ = Drag::Lasso;
        break;
    case MouseMode::SelectPolygon:
        polygon_ << at;
        viewport()->update();
        break;
    case MouseMode::SelectWand:
        setSelection(magicWandArea(image(), at.toPoint(), wandTolerance));
        break;
    case MouseMode::MoveLayers:
        for (int i = layerCount() - 1; i >= 1; --i)
            if (QRectF(layers_.at(i).position, layers_.at(i).image.size()).contains(at)) {
                drag_ = Drag::MoveLayer;
                dragIndex_ = i;
                layerStart_ = layers_.at(i).position;
                break;
            }
        break;
    case MouseMode::None:
        break;
    }
}

void VectorView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = toPicture(event->position().toPoint());
    const QPointF step = at - dragLast_;
    switch (drag_) {
    case Drag::Scroll: {
        const QPoint moved = event->position().toPoint() - dragStartViewport_;
        horizontalScrollBar()->setValue(scrollStart_.x() - moved.x());
        verticalScrollBar()->setValue(scrollStart_.y() - moved.y());
        break;
    }
    case Drag::Lasso:
    case Drag::Put:
        dragPoints_ << at;
        break;
    case Drag::MoveObjects:
        for (int index : selectionOrder_)
            objects_[index].translate(step);
        break;
    case Drag::ResizeObject: {
        QRectF bounds = objects_.at(dragIndex_).bounds();
        bounds.setBottomRight(at);
        if (bounds.width() >= 1 && bounds.height() >= 1)
            objects_[dragIndex_].resizeTo(bounds);
        break;
    }
    case Drag::MoveLayer:
        layers_[dragIndex_].position = layerStart_ + (at - dragStart_).toPoint();
        break;
    default:
        break;
    }
    dragLast_ = at;
    if (drag_ != Drag::None)
        viewport()->update();
    emit mouseMoved(at, event->buttons());
}

void VectorView::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = toPicture(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        finishDrag(at);
        captured_ = false;
    }
    emit mouseReleased(at, event->button());
}

void VectorView::finishDrag(const QPointF& at) {
    const Drag ended = drag_;
    drag_ = Drag::None;
    const bool dragged =
        (dragStartViewport_ - toViewport(at)).manhattanLength() >= MinDrag || dragPoints_.size() > 2;
    switch (ended) {
    case Drag::Rubber: {
        QPainterPath area;
        const QRectF box = spanned(dragStart_, at).intersected(QRectF(QPointF(0, 0), imageSize()));
        if (dragged && !box.isEmpty())
            area.addRect(box.toAlignedRect());
        setSelection(area);
        break;
    }
    case Drag::Lasso: {
        QPainterPath area;
        if (dragPoints_.size() > 2) {
            area.addPolygon(dragPoints_);
            area.closeSubpath();
        }
        setSelection(area);
        break;
    }
    case Drag::Put:
        if (dragged)
            putObject(dragStart_, at);
        break;
    default:
        break;
    }
    dragPoints_.clear();
    viewport()->update();
}

void VectorView::putObject(const QPointF& from, const QPointF& to) {
    VectorObject object = newObjectStyle;
    object.selected = false;
    object.box = spanned(from, to);
    switch (objectMode_) {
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
        object.points = dragPoints_;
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
    emit objectAboutToBeAdded();
    const int index = addObject(object);
    if (object.kind == VectorKind::Text)
        openTextEditor(index);
    emit objectAdded(index);
}

void VectorView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPointF at = toPicture(event->position().toPoint());
    if (mouseMode_ == MouseMode::SelectPolygon && objectMode_ == ObjectMode::None &&
        polygon_.size() > 2) {
        QPainterPath area;
        area.addPolygon(polygon_);
        area.closeSubpath();
        polygon_.clear();
        setSelection(area);
        return;
    }
    const int hit = objectAt(at);
    if (objectMode_ == ObjectMode::Select && hit >= 0 && objects_.at(hit).kind == VectorKind::Text)
        openTextEditor(hit);
}

// ---- in-place text -------------------------------------------------------------------------

void VectorView::openTextEditor(int index) {
    commitTextEditor();
    editedObject_ = index;
    const VectorObject& object = objects_.at(index);
    auto* editor = new QLineEdit(viewport());
    QFont font = object.font;
    font.setPointSizeF(std::max(1.0, font.pointSizeF() * zoom_ / 100.0));
    editor->setFont(font);
    editor->setFrame(false);
    editor->setText(object.text);
    editor->setGeometry(QRect(toViewport(object.box.topLeft()), toViewport(object.box.bottomRight())));
    editor->setMinimumHeight(editor->sizeHint().height());
    connect(editor, &QLineEdit::editingFinished, this, &VectorView::commitTextEditor);
    textEditor_ = editor;
    editor->show();
    editor->setFocus();
}

void VectorView::commitTextEditor() {
    if (!textEditor_)
        return;
    QLineEdit* editor = textEditor_;
    textEditor_ = nullptr;
    if (editedObject_ >= 0 && editedObject_ < objects_.size())
        objects_[editedObject_].text = editor->text();
    editedObject_ = -1;
    editor->hide();
    editor->deleteLater();
    setFocus();
    viewport()->update();
}

// ---- keys ------------------------------------------------------------------------------------

void VectorView::keyPressEvent(QKeyEvent* event) {
    event->ignore();
    emit keyPressed(event);
    if (!event->isAccepted())
        QAbstractScrollArea::keyPressEvent(event);
}

} // namespace imaging
