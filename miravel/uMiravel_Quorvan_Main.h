#pragma once

#include <QByteArray>
#include <QMainWindow>

class AutoHidePanel;
class CommandReceiver;
class PictureView;
class QAction;
class QPrinter;
class QSlider;
class QStackedWidget;
class ThumbnailStrip;

enum class TImageState { isNormal, isRotate };

// The viewer's one window: the picture, the thumbnails of its folder and the toolbar. It takes
// commands from the notebook and the upload server: a picture's full path, or "Close".
class TfrmMiravel_Quorvan_Main : public QMainWindow {
    Q_OBJECT
public:
    static QString windowClass() { return QStringLiteral("TfrmMiravel_Quorvan_Main"); }
    static QString caption() { return QStringLiteral("Quorvan错题本看图工具"); }

    explicit TfrmMiravel_Quorvan_Main(QWidget* parent = nullptr);
    ~TfrmMiravel_Quorvan_Main() override;

    // Starts taking commands; false when the command socket cannot be opened.
    bool listenForCommands();
    // A command as it arrived: "Close" (exactly) closes, the absolute path of an existing file
    // shows that picture; anything else is ignored. Every command maximizes the window first.
    void MyMessage(const QString& command);

    void OpenImageFile(const QString& path);
    void EndRotateMode();
    void LoadSelectedThumbnail();
    // Prints the picture in the view fitted to the page; false when the view is empty.
    bool printTo(QPrinter& printer) const;

    QString currentFile() const { return curFN; }
    QString lastCommand() const { return rtxt; }
    PictureView* pictureView() const { return imgMain; }
    ThumbnailStrip* thumbnailStrip() const { return imgFMViewMain; }
    AutoHidePanel* thumbnailPanel() const { return dockPnlLeft; }

private slots:
    void actOpenExecute();
    void imgFMViewMainImageSelect(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Initlayout();
    QWidget* createToolbar(QWidget* parent);
    QAction* createAction(const char* name, int tag, const QString& caption, const char* icon);
    void ResetTool();

    void openFromDialog();
    void printPreview();
    void stepThumbnail(int step);
    void rotateQuarter(bool counterClockwise);
    void rotateCustom();
    // Loads `path` into the view at the present zoom; the current file changes only on success.
    bool loadPicture(const QString& path);
    // Writes the picture in the view over the current file; reports a failure to the user.
    bool writeBack();
    bool savePicture(const QImage& picture, const QString& path, const QByteArray& format);
    void showZoom(int percent);

    QString curFN;
    QString rtxt;
    TImageState imgState = TImageState::isNormal;
    // The format the current file was read in, kept when it is rewritten.
    QByteArray curFormat;
    // The view holds changes not yet written to the current file.
    bool modified = false;

    QWidget* siteMain = nullptr;
    AutoHidePanel* dockPnlLeft = nullptr;
    ThumbnailStrip* imgFMViewMain = nullptr;
    QStackedWidget* pcImages = nullptr;
    PictureView* imgMain = nullptr;
    QWidget* pnlToolC = nullptr;
    QWidget* pnlToolMain = nullptr;
    QSlider* zoomBarMain = nullptr;
    QAction* actRotateCustom = nullptr;
    QAction* actNext = nullptr;
    QList<QAction*> actlstMain;
    CommandReceiver* receiver = nullptr;
};
