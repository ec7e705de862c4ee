#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <QRect>

class QPushButton;

// Where the capture window's tool panel goes for the cursor at `cursor` (screen pixels): its
// right edge at the cursor, moved right when that would put it off the left edge (left 18), and
// up so that it stays on a screen `screenHeight` high.
QPoint captureToolPanelPos(QPoint cursor, QSize panel, int screenHeight);

// The frozen picture of the screen, on which the user drags a rectangle.
class CaptureSelectionView : public QWidget {
    Q_OBJECT
public:
    explicit CaptureSelectionView(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    void clearPicture();
    const QPixmap& picture() const { return m_picture; }
    // The selection in pixels of the picture (at its full resolution); empty without one.
    QRect selection() const;
    bool hasSelection() const { return !selection().isEmpty(); }
    void clearSelection();

signals:
    // The selection changed; `cursor` is where the mouse is, in the view's coordinates.
    void selectionChanged(QPoint cursor);
    void rightButtonPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QRect viewSelection() const;
    void dragTo(QPoint point);

    QPixmap m_picture;
    QPoint m_anchor;
    QPoint m_corner;
    bool m_dragging = false;
};

// The full-screen capture window: a frozen picture of the primary screen, a rectangle dragged on
// it, and the tool panel "另存为", "取消", "完成". Only "完成" closes it with OK.
class TfrmCapture : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCapture(QWidget* parent = nullptr);
    ~TfrmCapture() override;

    // Takes the picture of the whole primary screen at this moment, removes any selection and
    // hides the tool panel.
    void Init();
    // The same with a picture given by the caller.
    void Init(const QPixmap& screen);

    // The selected rectangle of the frozen picture at full resolution; null without a selection.
    QImage selectedImage() const;

    CaptureSelectionView* img1;
    QWidget* pnlTool;
    QPushButton* btnSaveAs;
    QPushButton* btnCancel;
    QPushButton* btnOK;

signals:
    // A key the window did not use. While the window holds the keyboard the global hot keys
    // come here as ordinary presses; they are handed on so that they still answer.
    void keyPressedAside(quint32 nativeScanCode, quint32 nativeModifiers);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void img1SelectionChanged(QPoint cursor);
    void btnSaveAsClick();
    bool saveSelection(const QString& fileName, const QString& selectedFilter);
};
