/*
 * Edits one picture held in imgItem, whose layer 0 is the picture itself; pasted pictures, copied
 * regions and the eraser's disc float above it as further layers, and drawings are objects that
 * stay editable until they are flattened. Most picture operations flatten first, save an undo
 * state and then replace the image. State records the armed tool and decides what the next
 * command, mouse press or key does. Region tools need two calls, one to arm the selection mode and
 * one to apply the change to the selected area. Manual thresholding also uses two hidden views,
 * one for the untouched source and one for the result so far.
 */
#include "uFraImageItem.h"

#include "ColorRef.h"
#include "ImageLayers.h"
#include "ImageTransforms.h"
#include "LanczosResampler.h"
#include "LocalThreshold.h"
#include "VectorObjectClipboard.h"
#include "uIniOptions.h"
#include "uRotateOptions.h"
#include "uWinPublic.h"
#include "MessageService.h"

#include <QApplication>
#include <QClipboard>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMimeData>
#include <QVBoxLayout>

#include <cmath>

using imaging::MouseMode;
using imaging::ObjectMode;
using imaging::VectorObject;
using imaging::VectorView;

namespace {

struct ToolSettings {
    imaging::WhiteningSettings whitening;
    int fontSize = 19;
    int lineWidth = 2;
    QColor penColor = Qt::red;
    bool fillRect = false;
};

// Options are read afresh on each call, so a changed option counts from the next command. Without
// IniOptions the defaults of the struct apply. Font size and line width are raised to at least 1.
ToolSettings toolSettings() {
    ToolSettings s;
    if (!IniOptions)
        return s;
    s.whitening.windowSize = IniOptions->ConstPiaoBai_WinSize;
    s.whitening.offset = IniOptions->ConstPiaoBai_Offset;
    s.fontSize = std::max(1, IniOptions->ConstFontSize);
    s.lineWidth = std::max(1, IniOptions->ConstLineWidth);
    s.penColor = colorFromColorRef(IniOptions->ConstPenColor);
    s.fillRect = IniOptions->ConstFillRect;
    return s;
}

// Relies on the order of TOTState: otText to otDraw_Rectangle are adjacent, while otDraw_Rect
// stands further down and needs its own test. A value inserted into that range would count as a
// drawing tool too.
bool isDrawingState(TOTState state) {
    return (state >= otText && state <= otDraw_Rectangle) || state == otDraw_Rect;
}

} // namespace

TfraImageItem::TfraImageItem(QWidget* AOwner) : QFrame(AOwner) {
    imgItem = new VectorView(this);
    imgItem->setBackground(Qt::black);
    imgItem->setMouseMode(MouseMode::Scroll);
    imgItem->setObjectMode(ObjectMode::None);
    // The two hidden views are never put in the layout; they only hold images for manual
    // thresholding.
    imgOriginal = new VectorView(this);
    imgOriginal->hide();
    imgTmp = new VectorView(this);
    imgTmp->hide();
    connect(imgItem, &VectorView::mousePressed, this,
            [this](const QPointF& at, Qt::MouseButton b) { imgItemMouseDown(at, b); });
    connect(imgItem, &VectorView::mouseMoved, this,
            [this](const QPointF& at, Qt::MouseButtons) { imgItemMouseMove(at); });
    connect(imgItem, &VectorView::mouseReleased, this,
            [this](const QPointF&, Qt::MouseButton b) { imgItemMouseUp(b); });
    connect(imgItem, &VectorView::keyPressed, this, &TfraImageItem::imgItemKeyPress);
    // The undo state must be taken before the object enters the view, or undo would keep it. Code
    // that adds objects itself, such as ObjPaste and ObjTextAdd, calls saveUndo on its own.
    connect(imgItem, &VectorView::objectAboutToBeAdded, this, [this] {
        if (isDrawingState(State))
            saveUndo();
    });
    connect(imgItem, &VectorView::objectAdded, this, [this] { imgItemNewObject(); });
    connect(imgItem, &VectorView::zoomStepped, this, [this](double z) { reportZoom(z); });
    InitImageItemLayout();
}

void TfraImageItem::InitImageItemLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(imgItem);
}

void TfraImageItem::LoadImage(const QImage& gr) {
    // Transparent parts of a picture show white, as on a page.
    QImage picture = gr;
    if (gr.hasAlphaChannel())
        picture = imaging::drawOver([&] {
            QImage white(gr.size(), QImage::Format_RGB32);
            white.fill(Qt::white);
            return white;
        }(), gr, QPoint(0, 0));
    imgItem->setImage(picture);
}

void TfraImageItem::ImgMergeAll(VectorView* iimg) {
    // The eraser's disc floats only; it never becomes part of the picture.
    if ((!iimg || iimg == imgItem) && eraserActive())
        ClearEraser();
    (iimg ? iimg : imgItem)->flatten();
}

void TfraImageItem::saveUndo() {
    imaging::ViewState state = imgItem->state();
    // The eraser's floating disc is no part of the picture.
    if (eraserActive())
        state.layers = state.layers.mid(0, 1);
    // Cutting the list to layer 0 is enough because SetEraserSize leaves no other layer beside the
    // disc. With the disc in the saved state, undo would bring it back as an ordinary floating
    // layer.
    imgItem->saveUndo(state);
}

// Carries the selection over the exchange of the image, so M_PiaoBai can work on the same region
// again with the next grey value. The picture must keep its size for the selection to fit.
void TfraImageItem::setPicture(const QImage& picture) {
    const QPainterPath selection = imgItem->selection();
    imgItem->setImage(picture);
    imgItem->setSelection(selection);
}

void TfraImageItem::reportZoom(double rate) {
    if (OnZoom)
        OnZoom(rate);
}

// ---- whitening and thresholds ----------------------------------------------------------------

void TfraImageItem::PiaoBai() {
    // Merging before saving means that undo returns to the merged picture, not to loose objects.
    ImgMergeAll();
    saveUndo();
    imgItem->setImage(imaging::whiten(imgItem->image(), toolSettings().whitening));
}

// Called twice for one change. PiaoBai_Sel, for example, first finds no selection and arms
// otSel_PiaoBai with SelectRect; after the user has drawn a rectangle, the second call whitens it.
// State stays armed afterwards.
void TfraImageItem::regionTool(TOTState state, MouseMode mode, const Apply& apply) {
    if (!imgItem->hasSelection()) {
        State = state;
        ImgMergeAll();
        imgItem->setObjectMode(ObjectMode::None);
        imgItem->setMouseMode(mode);
        return;
    }
    // A selection drawn for another tool is left alone, and the call has no effect.
    if (State != state)
        return;
    saveUndo();
    // The change reads the selection, so it must run before the selection is cleared.
    apply();
    imgItem->clearSelection();
}

void TfraImageItem::PiaoBai_Sel() {
    regionTool(otSel_PiaoBai, MouseMode::SelectRect, [this] {
        setPicture(imaging::whitenInside(imgItem->image(), imgItem->selectionBounds(),
                                         toolSettings().whitening));
    });
}

void TfraImageItem::PiaoBai_Sel_Inverse() {
    regionTool(otSelInverse_PiaoBai, MouseMode::SelectRect, [this] {
        setPicture(imaging::whitenOutside(imgItem->image(), imgItem->selectionBounds(),
                                          toolSettings().whitening));
        // Forgets the layer noted by Sel_Copy, so Sel_Paste asks for a new copy.
        hobj = -1;
    });
}

void TfraImageItem::Sel_Fill(int tag) {
    // Any tag other than 1 and 2 gives the lasso. All three modes share otSel_Fill, so a region
    // drawn in one mode can be filled by a call with another tag.
    const MouseMode mode = tag == 1   ? MouseMode::SelectPolygon
                           : tag == 2 ? MouseMode::SelectWand
                                      : MouseMode::SelectLasso;
    regionTool(otSel_Fill, mode,
               [this] { setPicture(imaging::fillWhite(imgItem->image(), imgItem->selection())); });
}

void TfraImageItem::Crop() {
    regionTool(otSel_Crop, MouseMode::SelectRect, [this] {
        // Uses setImage and not setPicture, because the old selection would not fit the
        // coordinates of the smaller picture.
        imgItem->setImage(imaging::cropImage(imgItem->image(), imgItem->selectionBounds()));
    });
}

// Starts a threshold session once; while State stays otM_PiaoBai, further calls return at once.
// The source is therefore captured a single time, and all grey values tried in the session share
// one undo state.
void TfraImageItem::beginManualThreshold() {
    if (State == otM_PiaoBai)
        return;
    ImgMergeAll();
    imgOriginal->setImage(imgItem->image());
    imgTmp->setImage(imgItem->image());
    saveUndo();
    State = otM_PiaoBai;
}

// Each result is computed from imgOriginal, never from the previous result. Trying 120 and then
// 180 on the whole picture gives the same as 180 alone, since a thresholded image has lost the
// greys needed for a new value.
void TfraImageItem::M_PiaoBai(int Gray) {
    beginManualThreshold();
    for (VectorView* view : {imgItem, imgOriginal, imgTmp})
        view->setZoom(100);
    reportZoom(100);
    if (!imgItem->hasSelection()) {
        const QImage result = imaging::thresholdManual(imgOriginal->image(), Gray);
        imgItem->setImage(result);
        // Keeps imgTmp in step, so a region treated later is laid over this result.
        imgTmp->setImage(result);
        return;
    }
    const QRect area = imgItem->selectionBounds();
    // The treated patch goes back to where it was cut out: an area starting at (40, 30) returns to
    // (40, 30). Regions treated earlier stay in imgTmp, so several can have different grey values.
    imgTmp->addLayer(imaging::thresholdManual(imgOriginal->image().copy(area), Gray),
                     area.topLeft());
    ImgMergeAll(imgTmp);
    setPicture(imgTmp->image());
}

void TfraImageItem::SetM_PiaoBai_Sel_State() {
    imgItem->setObjectMode(ObjectMode::None);
    imgItem->setMouseMode(MouseMode::SelectRect);
    // Shares otM_PiaoBai with the whole-picture threshold, so switching to a region during a
    // session keeps the captured source.
    beginManualThreshold();
}

// ---- eraser ----------------------------------------------------------------------------------

bool TfraImageItem::eraserActive() const { return m_eraserShown && imgItem->layerCount() > 1; }

void TfraImageItem::Eraser(int ew) {
    if (eraserActive())
        ClearEraser();
    // Drawings and pasted layers are merged first, so the eraser also works on them.
    ImgMergeAll();
    State = otEraser;
    imgItem->setObjectMode(ObjectMode::None);
    imgItem->setMouseMode(MouseMode::None);
    SetEraserSize(ew);
}

void TfraImageItem::SetEraserSize(int ew) {
    m_eraserWidth = std::max(1, ew);
    // Removes from the top so that the remaining indexes stay valid. The disc then becomes layer
    // 1, the index the mouse handlers use. Other floating layers are dropped unmerged, so merge
    // them beforehand, as Eraser does.
    while (imgItem->layerCount() > 1)
        imgItem->removeLayer(imgItem->layerCount() - 1);
    // Centres the disc on the picture's origin until the mouse moves; a width of 20 starts at
    // (-10, -10).
    imgItem->addLayer(imaging::eraserDisc(m_eraserWidth), QPoint(-m_eraserWidth / 2, -m_eraserWidth / 2));
    m_eraserShown = true;
    imgItem->viewport()->setCursor(Qt::BlankCursor);
}

void TfraImageItem::ClearEraser() {
    // Removes layer 1 only if it is the sole layer above the picture. The flag and the cursor are
    // reset in either case.
    if (m_eraserShown && imgItem->layerCount() == 2)
        imgItem->removeLayer(1);
    m_eraserShown = false;
    imgItem->viewport()->unsetCursor();
}

// Needs the disc at layer 1, so callers check eraserActive first.
void TfraImageItem::moveEraser(const QPointF& at) {
    const QImage& disc = imgItem->layer(1).image;
    // Rounds down, also for positions left of or above the picture, where a cast alone would round
    // towards zero. With a disc 5 wide, x = 10.7 gives 10 - 2 = 8, so the disc covers columns 8 to
    // 12.
    const QPoint corner(int(std::floor(at.x())) - disc.width() / 2,
                        int(std::floor(at.y())) - disc.height() / 2);
    imgItem->setLayerPosition(1, corner);
    // While the button is held, each move stamps the disc into the picture itself; otherwise only
    // the floating disc follows the mouse.
    if (imgItem->mouseCaptured())
        imgItem->drawIntoImage(disc, corner);
}

// ---- drawing tools ---------------------------------------------------------------------------

void TfraImageItem::armVectorTool(TOTState state, ObjectMode mode, bool alwaysUnselect,
                                  bool keepMouseMode) {
    if (eraserActive())
        ClearEraser();
    // Calling the same tool again keeps the selected objects, unless the tool asks for a clean
    // start, as the white rectangle and the text box do.
    if (State != state || alwaysUnselect)
        imgItem->unselectAll();
    if (State != state) {
        // A pasted picture becomes part of the picture now; that is a change of its own.
        if (imgItem->layerCount() > 1)
            saveUndo();
        imgItem->mergeLayers();
        State = state;
    }
    // Draw_Line alone keeps the mouse mode that was set before; the other tools return to
    // scrolling.
    if (!keepMouseMode)
        imgItem->setMouseMode(MouseMode::Scroll);
    imgItem->setObjectMode(mode);
}

void TfraImageItem::Draw_Line() {
    armVectorTool(otDraw_Line, ObjectMode::PutLine, false, true);
    // newObjectStyle is shared by all drawing tools and keeps its values between them, so each
    // tool sets what it depends on. The colour comes from the PenColor field, the width from the
    // options.
    VectorObject& style = imgItem->newObjectStyle;
    style.hasPen = true;
    style.penColor = PenColor;
    style.penWidth = toolSettings().lineWidth;
}

void TfraImageItem::Draw_Arrow() {
    armVectorTool(otDraw_Arrow, ObjectMode::PutArrow, false, false);
    VectorObject& style = imgItem->newObjectStyle;
    style.hasPen = true;
    style.penColor = PenColor;
    style.penWidth = toolSettings().lineWidth;
    style.hasBrush = true;
    style.brushColor = PenColor;
}

void TfraImageItem::Draw_PolyLine() {
    armVectorTool(otDraw_Polyline, ObjectMode::PutPolyline, false, false);
    VectorObject& style = imgItem->newObjectStyle;
    style.hasPen = true;
    style.penColor = PenColor;
    style.penWidth = toolSettings().lineWidth;
    // Without this the polyline would inherit the brush of a tool used before, such as the arrow.
    style.hasBrush = false;
}

void TfraImageItem::Draw_Rect() {
    armVectorTool(otDraw_Rect, ObjectMode::PutBox, false, false);
    VectorObject& style = imgItem->newObjectStyle;
    style.hasPen = true;
    // Border colour and width are fixed here; PenColor and the line width option do not apply. The
    // option only chooses a black or a white filling.
    style.penColor = Qt::black;
    style.penWidth = 2;
    style.hasBrush = true;
    style.brushColor = toolSettings().fillRect ? Qt::black : Qt::white;
}

void TfraImageItem::Draw_Rectangle() {
    armVectorTool(otDraw_Rectangle, ObjectMode::PutBox, true, false);
    VectorObject& style = imgItem->newObjectStyle;
    // White without a border, so the box covers what lies beneath it without leaving a frame.
    style.hasPen = false;
    style.hasBrush = true;
    style.brushColor = Qt::white;
}

void TfraImageItem::Draw_Text() {
    armVectorTool(otText, ObjectMode::PutText, true, false);
    VectorObject& style = imgItem->newObjectStyle;
    style.hasPen = false;
    style.hasBrush = true;
    style.brushColor = Qt::white;
    style.font = imaging::textBoxFont(toolSettings().fontSize);
}

void TfraImageItem::imgItemNewObject() {
    // One text box per command; the state stays, so the next command arms it again.
    if (State == otText)
        imgItem->setObjectMode(ObjectMode::Select);
}

// ---- objects ---------------------------------------------------------------------------------

void TfraImageItem::Obj_Sel() { imgItem->setObjectMode(ObjectMode::Select); }

void TfraImageItem::Obj_Del() {
    QList<int> selected = imgItem->selectedObjects();
    // An empty selection returns before the question is asked.
    if (selected.isEmpty() || AskYesNo(QStringLiteral("确定要删除当前所选吗？")) != IDYES)
        return;
    saveUndo();
    std::sort(selected.begin(), selected.end());
    // Deletes from the highest index down, because each removal shifts the objects behind it. For
    // 1, 3 and 4 the order is 4, 3, 1; going upwards, removing 1 would turn 3 into 2.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        imgItem->removeObject(*it);
}

// Saves one undo state for the whole batch, and none when nothing is selected. Each object is
// copied, changed and written back at its own index, so the indexes stay valid throughout the
// loop.
void TfraImageItem::applyToSelectedObjects(const std::function<void(VectorObject&)>& change) {
    const QList<int> selected = imgItem->selectedObjects();
    if (selected.isEmpty())
        return;
    saveUndo();
    for (int index : selected) {
        VectorObject object = imgItem->objects().at(index);
        change(object);
        imgItem->setObject(index, object);
    }
}

void TfraImageItem::ChangeFont() {
    const int size = toolSettings().fontSize;
    applyToSelectedObjects([size](VectorObject& o) { o.font = imaging::textBoxFont(size); });
}

void TfraImageItem::ChangeLineColor() {
    // Takes the colour from the options, whereas newly drawn lines use the PenColor field.
    const QColor colour = toolSettings().penColor;
    applyToSelectedObjects([colour](VectorObject& o) { o.penColor = colour; });
}

void TfraImageItem::ChangeLineWidth() {
    const int width = toolSettings().lineWidth;
    applyToSelectedObjects([width](VectorObject& o) { o.penWidth = width; });
}

void TfraImageItem::FillObj(bool Fill) {
    applyToSelectedObjects([Fill](VectorObject& o) {
        o.hasBrush = true;
        o.brushColor = Fill ? Qt::black : Qt::white;
    });
}

// Selected objects come first and are copied as objects, so they stay editable when pasted; next
// comes the selected region, and last the whole picture.
void TfraImageItem::ObjCopy() {
    auto* mime = new QMimeData;
    const QList<int> selected = imgItem->selectedObjects();
    if (!selected.isEmpty()) {
        QList<VectorObject> objects;
        for (int index : selected)
            objects << imgItem->objects().at(index);
        imaging::VectorObjectClipboard::put(mime, objects);
    } else if (imgItem->hasSelection()) {
        mime->setImageData(imgItem->flattened().copy(imgItem->selectionBounds()));
    } else {
        mime->setImageData(imgItem->flattened());
    }
    // The clipboard takes ownership of the mime data. ClearAll has to come last, since it drops
    // the selections that decide what is copied.
    QApplication::clipboard()->setMimeData(mime);
    ClearAll();
}

void TfraImageItem::ObjPaste() {
    const auto objects =
        imaging::VectorObjectClipboard::take(QApplication::clipboard()->mimeData());
    if (objects && !objects->isEmpty()) {
        imgItem->unselectAll();
        saveUndo();
        for (VectorObject object : *objects) {
            // Shifts the copy so that it does not hide its source: a box at (30, 30) arrives at
            // (80, 80).
            object.translate(QPointF(50, 50));
            object.selected = true;
            imgItem->addObject(object);
        }
    }
    Obj_Sel();
}

// The picture stays a movable layer until a later command merges it. A null picture is ignored
// without leaving an undo state.
void TfraImageItem::PastePic(const QImage& picture) {
    if (picture.isNull())
        return;
    saveUndo();
    imgItem->addLayer(picture, QPoint(0, 0));
    imgItem->setObjectMode(ObjectMode::None);
    imgItem->setMouseMode(MouseMode::MoveLayers);
}

void TfraImageItem::ObjTextAdd(int fs, const QString& txt) {
    // ClearAll takes State out of the drawing states, so the objectAboutToBeAdded handler saves no
    // second undo state for this text.
    ClearAll();
    imgItem->mergeLayers();
    saveUndo();
    VectorObject text;
    text.kind = imaging::VectorKind::Text;
    // The box leaves 16 above the font size for its height; size 19 gives 35.
    text.box = QRectF(30, 30, 200, fs + 16);
    text.text = txt;
    text.hasPen = false;
    text.hasBrush = true;
    text.brushColor = Qt::white;
    text.font = imaging::textBoxFont(fs);
    imgItem->addObject(text);
    Obj_Sel();
}

void TfraImageItem::SelRegion() {
    ClearAll();
    ImgMergeAll();
    // Must follow ClearAll, which sets the mouse mode back to scrolling.
    imgItem->setMouseMode(MouseMode::SelectRect);
}

void TfraImageItem::Sel_Copy() {
    if (!imgItem->hasSelection()) {
        ShowWarning(QStringLiteral("请使用自由选取等工具选取一部分先！"));
        return;
    }
    const QRect area = imgItem->selectionBounds();
    // The copy lies exactly over its source, so nothing seems to change until Sel_Paste lets the
    // user move it.
    hobj = imgItem->addLayer(imgItem->image().copy(area), area.topLeft());
}

void TfraImageItem::Sel_Paste() {
    // Layer 0 is the picture, so a copied layer has index 1 or higher. If the layers were
    // flattened since the copy, the index is out of range and the user is asked to copy again.
    if (hobj < 1 || hobj >= imgItem->layerCount()) {
        hobj = -1;
        ShowInfo(QStringLiteral("请拷贝先!"));
        return;
    }
    imgItem->clearSelection();
    imgItem->setObjectMode(ObjectMode::None);
    imgItem->setMouseMode(MouseMode::MoveLayers);
    hobj = -1;
}

void TfraImageItem::SaveAs() {
    const QString path = MessageService::instance().getSaveFileName(
        QStringLiteral("另存图片"), QString(),
        QStringLiteral("PNG 图片 (*.png);;JPEG 图片 (*.jpg *.jpeg);;BMP 图片 (*.bmp)"));
    if (path.isEmpty())
        return;
    // QImageWriter chooses the format from the suffix of the path.
    QImageWriter writer(path);
    if (!writer.write(imgItem->flattened()))
        ShowError(QStringLiteral("图片没有保存：%1（%2）").arg(writer.errorString(), path));
}

// ---- undo, zoom, rotation and filters --------------------------------------------------------

void TfraImageItem::Undo() {
    const bool eraser = eraserActive();
    // Saved states hold no disc, so it is taken off before the step and put back afterwards with
    // the remembered width.
    if (eraser)
        ClearEraser();
    imgItem->undo();
    if (eraser)
        SetEraserSize(m_eraserWidth);
}

void TfraImageItem::Redo() {
    const bool eraser = eraserActive();
    if (eraser)
        ClearEraser();
    imgItem->redo();
    if (eraser)
        SetEraserSize(m_eraserWidth);
}

void TfraImageItem::zoom(double rate) {
    imgItem->setZoom(rate);
    // Reports the zoom the view now has, which need not equal the requested rate.
    reportZoom(imgItem->zoom());
}

void TfraImageItem::Rotate() {
    ImgMergeAll();
    TfrmRotateOptions dialog(this);
    dialog.setPicture(imgItem->image());
    // Cancelling or choosing 0 degrees saves no undo state, though the picture stays merged.
    if (dialog.exec() != QDialog::Accepted || dialog.RotateDegree() == 0)
        return;
    saveUndo();
    imgItem->setImage(
        imaging::rotateImage(imgItem->image(), dialog.RotateDegree(), imgItem->background()));
}

bool TfraImageItem::resizeImage(int z, QString* error) {
    ImgMergeAll();
    const QSize size = imgItem->imageSize();
    // percentSize refuses what could not be read back; the sides themselves are rounded.
    if (!imaging::percentSize(size, z).isValid()) {
        if (error)
            *error = z <= 0 ? QStringLiteral("缩放比例必须大于 0%，现在是 %1%。").arg(z)
                            : QStringLiteral("图片放大到 %1% 后太大，无法处理。").arg(z);
        return false;
    }
    // For 101 x 1 pixels at 25 %, the sides come to 25.25 and 0.25, which round to 25 and 0; the
    // lower limit turns the 0 into 1.
    const QSize target(std::max(1, int(std::lround(size.width() * z / 100.0))),
                       std::max(1, int(std::lround(size.height() * z / 100.0))));
    // A percentage that rounds to the same size, such as 100, neither resamples nor adds an undo
    // state.
    if (target != size) {
        saveUndo();
        imgItem->setImage(imaging::resampleLanczos3(imgItem->image(), target));
    }
    zoom(100);
    return true;
}

void TfraImageItem::BoldFont() {
    // Saved before merging, unlike in PiaoBai, so undo also gives back the loose objects.
    saveUndo();
    ImgMergeAll();
    const QImage bold = imaging::boldFontResample(imgItem->image());
    if (!bold.isNull())
        imgItem->setImage(bold);
}

// Merges and saves once when the adjustment begins, so a slider that sends many values leaves a
// single undo state. Changing from brightness to contrast starts a new one.
void TfraImageItem::beginAdjustment(TOTState state) {
    if (State == state)
        return;
    ImgMergeAll();
    saveUndo();
    State = state;
}

void TfraImageItem::ChangeBrightness(int Value) {
    beginAdjustment(otChange_Brightness);
    imgItem->setBrightness(Value);
}

void TfraImageItem::ChangeContrast(int Value) {
    beginAdjustment(otChange_Contrast);
    imgItem->setContrast(Value);
}

void TfraImageItem::ClearAll() {
    if (eraserActive())
        ClearEraser();
    // Finishes an open text box before the selection and modes are reset.
    imgItem->commitTextEditor();
    imgItem->unselectAll();
    imgItem->clearSelection();
    imgItem->setObjectMode(ObjectMode::None);
    imgItem->setMouseMode(MouseMode::Scroll);
    imgItem->viewport()->unsetCursor();
    // A threshold session survives, so choosing a region between two grey values does not make the
    // altered picture the new source.
    if (State != otM_PiaoBai)
        State = otNone;
}

// ---- mouse and keys --------------------------------------------------------------------------

void TfraImageItem::imgItemMouseDown(const QPointF& at, Qt::MouseButton button) {
    if (button == Qt::RightButton) {
        ClearAll();
        return;
    }
    if (button == Qt::LeftButton && eraserActive()) {
        // Saved once per press, so a whole stroke is undone in one step.
        saveUndo();
        // The view holds the mouse only after this press; a click alone erases too.
        moveEraser(at);
        imgItem->drawIntoImage(imgItem->layer(1).image, imgItem->layer(1).position);
        return;
    }
    // Releasing the button switches to Select but leaves State, so the next press arms the
    // polyline again.
    if (State == otDraw_Polyline)
        Draw_PolyLine();
}

void TfraImageItem::imgItemMouseMove(const QPointF& at) {
    if (State == otEraser && eraserActive())
        moveEraser(at);
}

void TfraImageItem::imgItemMouseUp(Qt::MouseButton button) {
    if (State == otDraw_Polyline && button != Qt::RightButton)
        imgItem->setObjectMode(ObjectMode::Select);
}

void TfraImageItem::imgItemKeyPress(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        // This is the applying call of the crop tool; a selection made for another tool ignores
        // Enter.
        if (imgItem->hasSelection() && State == otSel_Crop)
            Crop();
        break;
    case Qt::Key_Escape:
        event->accept();
        // Only the selection goes; the armed tool stays, so another region can be drawn at once.
        imgItem->clearSelection();
        break;
    default:
        break;
    }
}
