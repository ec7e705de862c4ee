#pragma once

#include "PartPicture.h"
#include "VectorObject.h"
#include "VectorView.h"

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QString>

#include <functional>

// The tool a picture item has armed.
enum TOTState {
    otNone,
    otSel_PiaoBai,
    otSelInverse_PiaoBai,
    otSel_Crop,
    otSel_Fill,
    otEraser,
    otText,
    otDraw_Line,
    otDraw_Arrow,
    otDraw_Polyline,
    otDraw_Rectangle,
    otM_PiaoBai,
    otM_PiaoBai_Sel, // never set
    otDraw_Rect,
    otChange_Brightness,
    otChange_Contrast
};

using TZoomEvent = std::function<void(double zoom)>;

// One picture of a question part under edit: whitening, thresholds, masks, eraser, drawings,
// crop, rotation, brightness and contrast, clipboard, undo and zoom. It keeps what the picture
// editor needs to put the picture back in its place: item number, name, tag and placement.
class TfraImageItem : public QFrame {
    Q_OBJECT
public:
    explicit TfraImageItem(QWidget* AOwner = nullptr);

    void InitImageItemLayout();
    void LoadImage(const QImage& gr);
    // Flattens `iimg`, or imgItem when none is given.
    void ImgMergeAll(imaging::VectorView* iimg = nullptr);

    // Operations of the picture editor's tools.
    void PiaoBai();
    void PiaoBai_Sel();
    void PiaoBai_Sel_Inverse();
    void M_PiaoBai(int Gray);
    void SetM_PiaoBai_Sel_State();
    void Draw_Rectangle();
    void Eraser(int ew);
    void ClearEraser();
    void SetEraserSize(int ew);
    bool eraserActive() const;
    void Crop();
    void Draw_Line();
    void Draw_Arrow();
    void Draw_PolyLine();
    void Draw_Rect();
    void Draw_Text();
    void Obj_Sel();
    void Obj_Del();
    void SelRegion();
    void ObjCopy();
    void ObjPaste();
    void PastePic(const QImage& picture);
    void ObjTextAdd(int fs, const QString& txt);
    void Undo();
    void Redo();
    void zoom(double rate);
    void Rotate();
    void BoldFont();
    void ChangeBrightness(int Value);
    void ChangeContrast(int Value);
    void ChangeFont();
    void ChangeLineColor();
    void ChangeLineWidth();
    void ClearAll();
    // Flattens and resamples the picture by z percent (each side round(side * z / 100), at
    // least 1 pixel) with the Lanczos-3 filter, then shows it at 100 %. False, with a message
    // for the user in `error`, when z is not positive or the result would be too large.
    bool resizeImage(int z, QString* error = nullptr);
    // Not called by the notebook's commands.
    void Sel_Copy();
    void Sel_Paste();
    void Sel_Fill(int tag);
    void FillObj(bool Fill);
    void SaveAs();

    // Properties
    int hobj = -1;
    TZoomEvent OnZoom;
    QString PicName;
    QString RvTag;
    TOTState State = otNone;
    PictureVAlign RvVAlign = PictureVAlign::Baseline;
    int RveTag = 0;
    QColor PenColor = Qt::red;
    int ItemNo = 0;

    imaging::VectorView* imgItem;
    imaging::VectorView* imgOriginal;
    imaging::VectorView* imgTmp;

private:
    using Apply = std::function<void()>;
    void armVectorTool(TOTState state, imaging::ObjectMode mode, bool alwaysUnselect,
                       bool keepMouseMode);
    void regionTool(TOTState state, imaging::MouseMode mode, const Apply& apply);
    void beginManualThreshold();
    void beginAdjustment(TOTState state);
    void setPicture(const QImage& picture);
    void applyToSelectedObjects(const std::function<void(imaging::VectorObject&)>& change);
    void saveUndo();
    void reportZoom(double rate);
    void imgItemMouseDown(const QPointF& at, Qt::MouseButton button);
    void imgItemMouseMove(const QPointF& at);
    void imgItemMouseUp(Qt::MouseButton button);
    void imgItemKeyPress(QKeyEvent* event);
    void imgItemNewObject();
    void moveEraser(const QPointF& at);

    int m_eraserWidth = 3;
    bool m_eraserShown = false; // layer 1 is the eraser's disc
};
