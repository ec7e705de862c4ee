/*
 * Runs the viewer's main window: a picture view, an auto-hiding thumbnail strip and a centred
 * toolbar. Pictures arrive from the open dialog, from commands of other programs, or from the
 * strip, and they all end in loadPicture, which sets curFN, curFormat and modified together.
 * Toolbar actions share one slot that tells them apart by tag. Rotations are saved to the file at
 * once through savePicture, which also refreshes the thumbnail. IniOptions must point to a live
 * object while the window is in use, since opening a picture writes the current file and folder to
 * it.
 */
#include "uMiravel_Quorvan_Main.h"

#include "AutoHidePanel.h"
#include "CommandChannel.h"
#include "ImageTransforms.h"
#include "MessageService.h"
#include "PictureFile.h"
#include "PictureView.h"
#include "ThumbnailModel.h"
#include "ThumbnailStrip.h"
#include "uIniOptions.h"
#include "uRotateOptions.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Kept in each action's data; actOpenExecute switches on it to find the command.
enum Tag { TagOpen, TagPrint, TagPrior, TagNext, TagRotate1, TagRotate2, TagRotateCustom };

constexpr int kThumbnailPanelWidth = 205;
constexpr int kToolContainerHeight = 52;
const QSize kToolbarSize(537, 49);
const QSize kButtonSize(48, 33);
const QSize kGlyphSize(32, 32);

// The dark look of the viewer.
const char* const kSkin = R"(
QMainWindow, #siteMain, #pnlToolC, #pnlToolMain { background: #1f1f1f; }
#autoHideTab { background: #2d2d2d; border-right: 1px solid #454545; }
#autoHideTab QLabel, #autoHideTitle QLabel { color: #e8e8e8; }
#autoHidePanel { background: #2d2d2d; border: 1px solid #454545; }
#autoHideTitle { background: #3c3c3c; }
#autoHideButton { color: #e8e8e8; }
QToolButton { border: 1px solid transparent; border-radius: 3px; }
QToolButton:hover { background: #3f4f66; border-color: #6f8fb8; }
QToolButton:pressed { background: #2f3f56; }
QToolTip { color: #1f1f1f; background: #f4f4f4; }
)";

// Clears the minimized flag and adds the maximized one while leaving other state flags as they
// are, then brings the window to the front.
void maximizeAndRaise(QWidget* window) {
    if (!window->isMaximized() || window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) |
                               Qt::WindowMaximized);
    window->show();
    window->raise();
    window->activateWindow();
}

// The events the zoom bar must not react to. Paint, resize and the like are left out, so the bar
// still draws itself.
bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        return true;
    default:
        return false;
    }
}

// The picture fitted to the page, centred.
bool printPicture(QPrinter& printer, const QImage& picture) {
    // Guards the scaling below as well, which has no meaningful ratio for an empty picture.
    if (picture.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect page = painter.viewport();
    QSize size = picture.size();
    // Small pictures are enlarged too: 1000 by 500 on a page of 4800 by 6800 becomes 4800 by 2400.
    size.scale(page.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(), size);
    target.moveCenter(page.center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    return painter.end();
}

// Builds the dialog's filter from the suffixes PictureFile can read, so a suffix added there shows
// up here too. With bmp and png the first entry would hold "*.bmp *.png"; the second admits any
// file.
QString pictureFilter() {
    QStringList patterns;
    for (const QString& suffix : PictureFile::readableSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    return QStringLiteral("图片文件 (%1);;所有文件 (*)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

TfrmMiravel_Quorvan_Main::TfrmMiravel_Quorvan_Main(QWidget* parent) : QMainWindow(parent) {
    // Has to come before Initlayout, whose actions take their icons from the :/miravel resource
    // path.
    Q_INIT_RESOURCE(miravel);
    curFN.clear();
    imgState = TImageState::isNormal;
    Initlayout();
}

TfrmMiravel_Quorvan_Main::~TfrmMiravel_Quorvan_Main() = default;

// Can be called again after a failure: the receiver is created and connected once, so a retry only
// tries to listen again and commands are not delivered twice. Returns whether the window is
// listening.
bool TfrmMiravel_Quorvan_Main::listenForCommands() {
    if (!receiver) {
        receiver = new CommandReceiver(windowClass(), caption(), this);
        connect(receiver, &CommandReceiver::commandReceived, this,
                &TfrmMiravel_Quorvan_Main::MyMessage);
    }
    return receiver->isListening() || receiver->listen();
}

// Builds the widget tree once, from the constructor. The slots, ResetTool and eventFilter use the
// member pointers set here without checking them, so a widget they rely on must exist before its
// signals or events are connected.
void TfrmMiravel_Quorvan_Main::Initlayout() {
    setObjectName(QStringLiteral("frmMiravel_Quorvan_Main"));
    setWindowTitle(caption());
    // The size the window returns to from maximized, and keeps where nothing maximizes it.
    resize(screen()->availableSize() * 4 / 5);
    setWindowState(Qt::WindowMaximized);
    setStyleSheet(QString::fromLatin1(kSkin));

    auto* client = new QWidget(this);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);

    siteMain = new QWidget(client);
    siteMain->setObjectName(QStringLiteral("siteMain"));
    auto* siteLayout = new QHBoxLayout(siteMain);
    siteLayout->setContentsMargins(0, 0, 0, 0);
    siteLayout->setSpacing(0);
    dockPnlLeft = new AutoHidePanel(QStringLiteral("缩略导航图"), kThumbnailPanelWidth, siteMain);
    imgFMViewMain = new ThumbnailStrip;
    imgFMViewMain->setObjectName(QStringLiteral("imgFMViewMain"));
    dockPnlLeft->setContent(imgFMViewMain);
    pcImages = new QStackedWidget(siteMain);
    pcImages->setObjectName(QStringLiteral("pcImages"));
    imgMain = new PictureView;
    imgMain->setObjectName(QStringLiteral("imgMain"));
    auto* tsMain = new QWidget;
    tsMain->setObjectName(QStringLiteral("tsMain"));
    auto* pageLayout = new QVBoxLayout(tsMain);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(imgMain);
    pcImages->addWidget(tsMain);
    siteLayout->addWidget(dockPnlLeft);
    siteLayout->addWidget(pcImages, 1);

    pnlToolC = new QWidget(client);
    pnlToolC->setObjectName(QStringLiteral("pnlToolC"));
    pnlToolC->setFixedHeight(kToolContainerHeight);
    pnlToolMain = createToolbar(pnlToolC);
    // Installed after createToolbar, because the filter moves pnlToolMain whenever this panel is
    // resized or painted.
    pnlToolC->installEventFilter(this);

    clientLayout->addWidget(siteMain, 1);
    clientLayout->addWidget(pnlToolC);
    setCentralWidget(client);

    connect(imgMain, &PictureView::zoomChanged, this, &TfrmMiravel_Quorvan_Main::showZoom);
    connect(imgFMViewMain, &ThumbnailStrip::thumbnailChosen, this,
            &TfrmMiravel_Quorvan_Main::imgFMViewMainImageSelect);
    // Lets eventFilter see mouse presses over the picture itself.
    imgMain->viewport()->installEventFilter(this);
}

// Makes one command of the window. The object name must start with a three-letter prefix, which
// createToolbar replaces to name the button, and the tag must have a case in actOpenExecute, where
// every action made here ends up.
QAction* TfrmMiravel_Quorvan_Main::createAction(const char* name, int tag, const QString& caption,
                                                const char* icon) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setData(tag);
    action->setIcon(QIcon(QStringLiteral(":/miravel/icons/%1.svg").arg(QString::fromLatin1(icon))));
    // The buttons show only their glyphs; the caption becomes the hint.
    action->setToolTip(action->text());
    action->setStatusTip(action->text());
    action->setText(QString());
    connect(action, &QAction::triggered, this, &TfrmMiravel_Quorvan_Main::actOpenExecute);
    addAction(action);
    actlstMain << action;
    return action;
}

// Lays out seven buttons of 48 pixels, 336 in all, and gives the zoom bar the remaining 201 of the
// 537. Buttons appear in the order in which they are added.
QWidget* TfrmMiravel_Quorvan_Main::createToolbar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("pnlToolMain"));
    bar->setFixedSize(kToolbarSize);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto addButton = [bar, layout](QAction* action) {
        auto* button = new QToolButton(bar);
        button->setDefaultAction(action);
        // Turns "actOpen" into "btnOpen".
        button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
        button->setFixedSize(kButtonSize);
        button->setIconSize(kGlyphSize);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // A click on a button leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        return button;
    };
    addButton(createAction("actOpen", TagOpen, QStringLiteral("打开"), "open"));
    addButton(createAction("actPrint", TagPrint, QStringLiteral("打印"), "print"));
    addButton(createAction("actPrior", TagPrior, QStringLiteral("上一张"), "prior"));
    actNext = createAction("actNext", TagNext, QStringLiteral("下一张"), "next");
    addButton(actNext);
    // Space steps on only in a window the user sees.
    connect(new QShortcut(Qt::Key_Space, this), &QShortcut::activated, this, [this] {
        if (!isMinimized())
            actNext->trigger();
    });
    addButton(createAction("actRotate1", TagRotate1, QStringLiteral("逆旋转90"), "rotate-ccw"));
    addButton(createAction("actRotate2", TagRotate2, QStringLiteral("顺旋转90"), "rotate-cw"));

    zoomBarMain = new QSlider(Qt::Horizontal, bar);
    zoomBarMain->setObjectName(QStringLiteral("zoomBarMain"));
    // The range comes first: a new slider ends at 99, so a value of 100 set before it would be cut
    // to 99.
    zoomBarMain->setRange(PictureView::kMinZoomPercent, PictureView::kMaxZoomPercent);
    zoomBarMain->setValue(100);
    // The bar only shows the zoom; the wheel over the picture changes it.
    zoomBarMain->setFocusPolicy(Qt::NoFocus);
    // eventFilter swallows the user's input on the bar, while setValue from showZoom still moves
    // it.
    zoomBarMain->installEventFilter(this);
    layout->addWidget(zoomBarMain, 1);

    actRotateCustom =
        createAction("actRotateCustom", TagRotateCustom, QStringLiteral("自由旋转"), "rotate-free");
    addButton(actRotateCustom)->installEventFilter(this);
    return bar;
}

// Centres the fixed-size bar by hand, as no layout manages it inside pnlToolC. A panel 1920 wide
// puts it at 691; one 400 wide gives -137 / 2 = -68.
void TfrmMiravel_Quorvan_Main::ResetTool() {
    // Truncated toward zero, so a window narrower than the bar pushes it past the left edge.
    const int left = (pnlToolC->width() - pnlToolMain->width()) / 2;
    pnlToolMain->move(left, (pnlToolC->height() - pnlToolMain->height()) / 2);
}

void TfrmMiravel_Quorvan_Main::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ResetTool();
}

// Returning true stops an event, which happens here only for user input on the zoom bar; the rest
// is passed on after any extra work.
bool TfrmMiravel_Quorvan_Main::eventFilter(QObject* watched, QEvent* event) {
    if (watched == zoomBarMain && isUserInput(event->type()))
        return true;
    // Moving the bar to the place it already has does nothing, so calling this from a paint does
    // not set off further paints.
    if (watched == pnlToolC && (event->type() == QEvent::Resize || event->type() == QEvent::Paint))
        ResetTool();
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        EndRotateMode();
    return QMainWindow::eventFilter(watched, event);
}

// Handles one command from another program. The window comes to the front before the text is
// examined, so even a command that is then ignored, such as a relative path, raises it.
void TfrmMiravel_Quorvan_Main::MyMessage(const QString& command) {
    maximizeAndRaise(this);
    rtxt = command;
    if (command == QLatin1String("Close")) {
        close();
        return;
    }
    // Commands come from other programs: only the full path of an existing file is shown.
    const QFileInfo file(command);
    if (file.isAbsolute() && file.isFile())
        OpenImageFile(command);
}

// Shows a picture and makes its folder the strip's content. The strip is filled even when the
// picture is already in the folder it shows. An empty path or one that is not a file changes
// nothing.
void TfrmMiravel_Quorvan_Main::OpenImageFile(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // Painting is held back so that the user does not see the strip select its last row and then
    // jump to the right one. No return may be added between here and the matching call at the end,
    // or the area would stay frozen.
    siteMain->setUpdatesEnabled(false);
    if (loadPicture(path))
        imgMain->fitToView();
    // A picture that cannot be read still brings its folder into the strip, so the user can
    // step on from it; the empty view says why and is never written over the file.
    IniOptions->QuestionCurImageFile = path;
    IniOptions->QuestionCurImageDir = QFileInfo(path).absolutePath();
    imgFMViewMain->fill(IniOptions->QuestionCurImageDir);
    // Paths are compared as text with the absolute paths of the listing. A file that is not
    // listed, for instance because of its suffix, gives -1 and leaves the last thumbnail selected.
    const int row = imgFMViewMain->thumbnails()->rowOfPath(path);
    if (row >= 0)
        imgFMViewMain->selectRow(row);
    siteMain->setUpdatesEnabled(true);
}

// Reads the file before touching the view and returns whether it could be shown. The name and
// format change together, so writeBack saves in the format the file was read in. Fitting the zoom
// is left to the caller; OpenImageFile does so, the strip and the step buttons do not.
bool TfrmMiravel_Quorvan_Main::loadPicture(const QString& path) {
    QByteArray format;
    const QImage picture = PictureFile::load(path, &format);
    if (picture.isNull()) {
        // Like a failed load in any viewer: the old picture goes, the current file stays.
        imgMain->showMessage(QStringLiteral("无法显示“%1”：它不是图片，或图片已损坏。")
                                 .arg(QFileInfo(path).fileName()));
        modified = false;
        return false;
    }
    imgMain->setPicture(picture);
    curFN = path;
    curFormat = format;
    modified = false;
    return true;
}

// Saves the shown picture over its own file. When saving fails, modified keeps its value, so
// choosing another thumbnail tries once more.
bool TfrmMiravel_Quorvan_Main::writeBack() {
    // Never write an empty view: it no longer holds the current file's picture.
    if (imgMain->isEmpty() || curFN.isEmpty())
        return false;
    if (!savePicture(imgMain->picture(), curFN, curFormat))
        return false;
    modified = false;
    return true;
}

// The common way to disk for writeBack and rotateCustom. Success has the thumbnail made again,
// failure is shown to the user; modified is left to the caller, since the saved file need not be
// the current one.
bool TfrmMiravel_Quorvan_Main::savePicture(const QImage& picture, const QString& path,
                                           const QByteArray& format) {
    QString reason;
    if (PictureFile::save(picture, path, format, &reason)) {
        imgFMViewMain->thumbnails()->refresh(path);
        return true;
    }
    // Both values go into one arg call, so a "%2" inside the path is not taken for the place of
    // the reason.
    MessageService::instance().showError(QStringLiteral("图片没有保存：%1\n%2").arg(path, reason));
    return false;
}

void TfrmMiravel_Quorvan_Main::EndRotateMode() {
    if (imgState != TImageState::isRotate)
        return;
    imgMain->viewport()->setCursor(Qt::OpenHandCursor);
    imgMain->viewport()->update();
    imgState = TImageState::isNormal;
}

// The slot of every action. It works only when called through an action's signal, since the
// command is the sender's tag.
void TfrmMiravel_Quorvan_Main::actOpenExecute() {
    const auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const int tag = action->data().toInt();
    EndRotateMode();
    // These commands replace the picture, so the view is emptied first; stepThumbnail then loads a
    // picture even when the selection cannot move.
    if (tag == TagOpen || tag == TagPrior || tag == TagNext)
        imgMain->clear();
    switch (tag) {
    case TagOpen:
        openFromDialog();
        break;
    case TagPrint:
        printPreview();
        break;
    case TagPrior:
        stepThumbnail(-1);
        break;
    case TagNext:
        stepThumbnail(+1);
        break;
    case TagRotate1:
        rotateQuarter(true);
        break;
    case TagRotate2:
        rotateQuarter(false);
        break;
    case TagRotateCustom:
        rotateCustom();
        break;
    }
}

void TfrmMiravel_Quorvan_Main::openFromDialog() {
    OpenImageFile(MessageService::instance().getOpenFileName(
        QStringLiteral("打开"), IniOptions->QuestionCurImageDir, pictureFilter()));
}

void TfrmMiravel_Quorvan_Main::printPreview() {
    if (imgMain->isEmpty())
        return;
    // Declared before the preview, which holds a pointer to it and must be destroyed first.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(IniOptions->QuestionCurImageDir);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("打印预览"));
    // A command may show another picture while the preview is open; the one previewed prints.
    const QImage picture = imgMain->picture();
    // The preview can ask for its pages more than once, so the handler keeps its own QImage; the
    // copy shares the pixels and costs little.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [picture](QPrinter* target) { printPicture(*target, picture); });
    preview.exec();
}

// Prints the shown picture without a preview; false when there is nothing to print or the printer
// cannot be started.
bool TfrmMiravel_Quorvan_Main::printTo(QPrinter& printer) const {
    return printPicture(printer, imgMain->picture());
}

// Moves the selection by one row and loads what is then selected. On row 4 of 5, a step of +1
// gives 5, which is out of range, so row 4 stays and is loaded again into the view that
// actOpenExecute has emptied.
void TfrmMiravel_Quorvan_Main::stepThumbnail(int step) {
    const int row = imgFMViewMain->selectedRow();
    const int target = row + step;
    // The check on row matters for +1: with nothing selected, -1 + 1 would pass as row 0.
    if (row >= 0 && target >= 0 && target < imgFMViewMain->thumbnails()->rowCount())
        imgFMViewMain->selectRow(target);
    LoadSelectedThumbnail();
}

// Needed after selectRow, which does not emit thumbnailChosen. With no selection the row is -1,
// pathAt gives an empty path and nothing is loaded.
void TfrmMiravel_Quorvan_Main::LoadSelectedThumbnail() {
    const QString path = imgFMViewMain->thumbnails()->pathAt(imgFMViewMain->selectedRow());
    if (!path.isEmpty() && QFileInfo(path).isFile())
        loadPicture(path);
}

// Runs when the user picks a thumbnail. Writing back has to come first, because loadPicture
// replaces the picture and resets modified. A current file that has since been deleted is not
// created again.
void TfrmMiravel_Quorvan_Main::imgFMViewMainImageSelect(int index) {
    // Only changes not yet in the file are written back: rewriting an unchanged picture would
    // cost quality and metadata every time a thumbnail is clicked.
    if (modified && QFileInfo(curFN).isFile())
        writeBack();
    const QString path = imgFMViewMain->thumbnails()->pathAt(index);
    if (QFileInfo(path).isFile())
        loadPicture(path);
}

// Turns the shown picture and saves it straight away; 1000 by 600 becomes 600 by 1000.
void TfrmMiravel_Quorvan_Main::rotateQuarter(bool counterClockwise) {
    if (imgMain->isEmpty())
        return;
    // A clockwise quarter turn is three counter-clockwise ones.
    imgMain->setPicture(imaging::rotateImage(imgMain->picture(), counterClockwise ? 90 : 270));
    // Set before saving, so that it remains set if writeBack fails.
    modified = true;
    writeBack();
}

// Turns by an angle chosen in a dialog. It works on the picture read afresh from the file, not on
// the one in the view, and does nothing when the file is gone or the dialog is not accepted.
void TfrmMiravel_Quorvan_Main::rotateCustom() {
    if (!QFileInfo(curFN).isFile())
        return;
    TfrmRotateOptions dialog(this);
    dialog.setFileName(curFN);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A command may have shown another picture while the dialog was open: the file turned is
    // the one the user saw in the dialog.
    const QString target = dialog.fileName();
    QByteArray format;
    const QImage picture = PictureFile::load(target, &format);
    if (picture.isNull())
        return;
    const QImage turned = imaging::rotateImage(picture, dialog.RotateDegree());
    const bool saved = savePicture(turned, target, format);
    // The view and its state follow only if the turned file is still the current one; otherwise
    // the file is saved and the picture now shown stays untouched. After a failed save the turned
    // picture stays in view and counts as modified.
    if (target == curFN) {
        imgMain->setPicture(turned);
        curFormat = format;
        modified = !saved;
    }
}

// A zoom outside the bar's range puts the handle at the nearer end.
void TfrmMiravel_Quorvan_Main::showZoom(int percent) {
    zoomBarMain->setValue(std::clamp(percent, zoomBarMain->minimum(), zoomBarMain->maximum()));
}
