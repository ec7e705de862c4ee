#pragma once

#include "ImageLayers.h"
#include "VectorObject.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointer>

class QLineEdit;

namespace imaging {

// What dragging the mouse does on the picture, when no vector interaction is on.
enum class MouseMode { None, Scroll, SelectRect, SelectLasso, SelectPolygon, SelectWand, MoveLayers };

// The vector interaction: putting one kind of object, or picking, moving and resizing objects.
enum class ObjectMode { None, Select, PutLine, PutArrow, PutPolyline, PutBox, PutText };

// Everything an undo step restores.
struct ViewState {
    QList<ImageLayer> layers;
    QList<VectorObject> objects;
    int brightness = 0;
    int contrast = 0;
};

// A view over a picture under edit: the picture (layer 0) with layers above it, vector objects
// above the layers, a selection, zoom and an undo list. The pixels change only when the owner
// asks (flatten, the layer operations) or through the mouse modes that put, move or select.
class VectorView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 5;
    static constexpr double kMaxZoom = 800;
    static constexpr int kUndoLimit = 5;

    explicit VectorView(QWidget* parent = nullptr);

    // The picture: replaces every layer by one, drops objects, selection and adjustments. The
    // undo list stays.
    void setImage(const QImage& image);
    QImage image() const { return m_layers.isEmpty() ? QImage() : m_layers.first().image; }
    QSize imageSize() const { return image().size(); }

    // Layers; layer 0 is the picture and always sits at (0, 0).
    int layerCount() const { return int(m_layers.size()); }
    const ImageLayer& layer(int index) const { return m_layers.at(index); }
    int addLayer(const QImage& image, const QPoint& position);
    void removeLayer(int index);
    void setLayerPosition(int index, const QPoint& position);
    // Draws `piece` (with its alpha) into the picture itself.
    void drawIntoImage(const QImage& piece, const QPoint& position);
    // Merges the layers into the picture; the objects stay editable.
    void mergeLayers();
    // Makes everything that floats part of the picture: objects drawn in (colour kept), the
    // brightness and contrast baked in, selection dropped, layers merged, objects removed.
    void flatten();
    // The picture as flatten() would make it, without changing the view.
    QImage flattened() const;

    QColor background() const { return m_background; }
    void setBackground(const QColor& colour);

    // Display-time adjustments of the picture, baked in by flatten().
    int brightness() const { return m_brightness; }
    void setBrightness(int value);
    int contrast() const { return m_contrast; }
    void setContrast(int value);

    // Objects.
    const QList<VectorObject>& objects() const { return m_objects; }
    int addObject(const VectorObject& object);
    void setObject(int index, const VectorObject& object);
    void removeObject(int index);
    void removeAllObjects();
    QList<int> selectedObjects() const; // in the order they were selected
    void selectObject(int index, bool selected = true);
    void unselectAll();
    // The style of the next object the mouse puts (points, box and text are ignored).
    VectorObject newObjectStyle;

    // Selection, in picture coordinates.
    bool hasSelection() const { return !m_selection.isEmpty(); }
    QPainterPath selection() const { return m_selection; }
    QRect selectionBounds() const;
    void setSelection(const QPainterPath& area);
    void clearSelection();
    int wandTolerance = 16;

    MouseMode mouseMode() const { return m_mouseMode; }
    void setMouseMode(MouseMode mode);
    ObjectMode objectMode() const { return m_objectMode; }
    void setObjectMode(ObjectMode mode);

    // Zoom in percent, bounded to kMinZoom..kMaxZoom.
    double zoom() const { return m_zoom; }
    void setZoom(double percent);

    // Undo: at most kUndoLimit steps; a new step clears the redo list.
    void saveUndo() { saveUndo(state()); }
    void saveUndo(const ViewState& state);
    bool undo();
    bool redo();
    int undoCount() const { return int(m_undo.size()); }
    int redoCount() const { return int(m_redo.size()); }
    ViewState state() const;
    void restore(const ViewState& state);

    // A mouse button is held on the picture.
    bool mouseCaptured() const { return m_captured; }
    // The in-place editor of a text box while one is open.
    QLineEdit* textEditor() const { return m_textEditor; }
    void commitTextEditor();

    QPointF toPicture(const QPoint& viewportPos) const;
    QPoint toViewport(const QPointF& picturePos) const;

signals:
    // A wheel step, told before the new zoom is applied.
    void zoomStepped(double newZoom);
    // The mouse is about to put a new object / has put object `index`.
    void objectAboutToBeAdded();
    void objectAdded(int index);
    void mousePressed(const QPointF& picturePos, Qt::MouseButton button);
    void mouseMoved(const QPointF& picturePos, Qt::MouseButtons buttons);
    void mouseReleased(const QPointF& picturePos, Qt::MouseButton button);
    void keyPressed(QKeyEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();
    QImage adjustedPicture() const;
    void invalidateAdjusted();
    void pressForObjects(const QPointF& at, QMouseEvent* event);
    void pressForMouseMode(const QPointF& at, QMouseEvent* event);
    void finishDrag(const QPointF& at);
    void putObject(const QPointF& from, const QPointF& to);
    void openTextEditor(int index);
    int objectAt(const QPointF& at) const;
    bool onResizeHandle(int index, const QPointF& at) const;
    QRectF handleRect(int index) const;
    void paintOverlay(QPainter& painter) const;

    QList<ImageLayer> m_layers;
    QList<VectorObject> m_objects;
    QList<int> m_selectionOrder;
    QPainterPath m_selection;
    QColor m_background = Qt::black;
    int m_brightness = 0;
    int m_contrast = 0;
    mutable QImage m_adjusted;
    MouseMode m_mouseMode = MouseMode::Scroll;
    ObjectMode m_objectMode = ObjectMode::None;
    double m_zoom = 100;
    QList<ViewState> m_undo;
    QList<ViewState> m_redo;

    // The drag under way.
    enum class Drag { None, Scroll, Rubber, Lasso, Put, MoveObjects, ResizeObject, MoveLayer };
    Drag m_drag = Drag::None;
    bool m_captured = false;
    QPoint m_dragStartViewport;
    QPointF m_dragStart;
    QPointF m_dragLast;
    QPolygonF m_dragPoints;
    QPolygonF m_polygon; // the polygon selection being clicked
    int m_dragIndex = -1;
    QPoint m_scrollStart;
    QPoint m_layerStart;
    QPointer<QLineEdit> m_textEditor;
    int m_editedObject = -1;
};

} // namespace imaging
