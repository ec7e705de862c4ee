/*
 * Lets the user cut a rectangle out of a frozen picture of the screen. Init supplies the picture,
 * the selection view turns mouse drags into a rectangle and signals each change, and the window
 * answers by placing or hiding its tool panel. Selections are kept in view coordinates and
 * converted to picture pixels only when read. While visible, the window grabs the keyboard, and
 * each path that hides it or opens the file dialog has to release that grab.
 */
#include "uCapture.h"

#include "MessageService.h"
#include "uWinPublic.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QWindow>

namespace {

constexpr int kPanelWidth = 220;
constexpr int kPanelHeight = 25;
constexpr int kLeftMargin = 18;

// The save dialog's picture types; the first one is preselected.
const char* const kSaveFilters = "PNG 图片 (*.png);;JPEG 图片 (*.jpg *.jpeg);;BMP 图片 (*.bmp)";

QPushButton* toolButton(const char* name, const QString& caption, int width, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedWidth(width);
    // Enter must not finish a capture the user did not confirm.
    button->setAutoDefault(false);
    // Clicking a button leaves the focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// "*.png" of a filter such as "PNG 图片 (*.png)".
QString firstSuffixOf(const QString& filter) {
    const int star = filter.indexOf(QLatin1String("*."));
    if (star < 0)
        return {};
    // The suffix ends at a blank or a closing bracket, so "JPEG 图片 (*.jpg *.jpeg)" gives "jpg",
    // the first of its two patterns. Without either character the rest of the text is taken.
    const int end = filter.indexOf(QRegularExpression(QStringLiteral("[ )]")), star);
    return filter.mid(star + 2, end < 0 ? -1 : end - star - 2);
}

} // namespace

// With a 220 x 25 panel on a screen 1080 high, the cursor at (100, 1070) is too far left and too
// low: x becomes 238 and y becomes 1055, so the panel's top left corner lands at (18, 1055).
QPoint captureToolPanelPos(QPoint cursor, QSize panel, int screenHeight) {
    int x = cursor.x();
    int y = cursor.y();
    if (x < panel.width())
        x = panel.width() + kLeftMargin;
    if (screenHeight < panel.height() + y)
        y = screenHeight - panel.height();
    return {x - panel.width(), y};
}

// --- The selection view ----------------------------------------------------------------------

CaptureSelectionView::CaptureSelectionView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("img1"));
    setCursor(Qt::CrossCursor);
    // Qt may skip erasing the background because paintEvent covers the whole view, with black or
    // with the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CaptureSelectionView::setPicture(const QPixmap& picture) {
    m_picture = picture;
    clearSelection();
}

void CaptureSelectionView::clearPicture() {
    m_picture = QPixmap();
    clearSelection();
}

// No selectionChanged is emitted here, so an owner that shows something for the selection must
// hide it itself, as TfrmCapture::Init does.
void CaptureSelectionView::clearSelection() {
    m_anchor = m_corner = QPoint();
    m_dragging = false;
    update();
}

QRect CaptureSelectionView::viewSelection() const {
    // A click without a drag selects nothing; a drag takes both end points.
    if (m_anchor == m_corner)
        return {};
    // The span is the same whichever way the user drags: (10, 10) to (5, 20) gives left 5, top 10,
    // width 6 and height 11. Clipping is needed because a drag goes on reporting positions outside
    // the view.
    return QRect::span(m_anchor, m_corner).intersected(rect());
}

QRect CaptureSelectionView::selection() const {
    const QRect view = viewSelection();
    if (m_picture.isNull() || view.isEmpty())
        return {};
    // The picture fills the view; the selection is taken at the picture's own resolution (a
    // screen with a device pixel ratio of 2 has twice the pixels of the view).
    const double sx = double(m_picture.width()) / width();
    const double sy = double(m_picture.height()) / height();
    // The far edges are scaled as the position just after the last pixel, then stepped back by
    // one. At a factor of 2, view columns 10 to 19 become picture columns 20 to 39; scaling 19
    // directly would give 38 and lose a column.
    const QRect pixels(
        QPoint(qRound(view.left() * sx), qRound(view.top() * sy)),
        QPoint(qRound((view.right() + 1) * sx) - 1, qRound((view.bottom() + 1) * sy) - 1));
    return pixels.intersected(m_picture.rect());
}

void CaptureSelectionView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawPixmap(rect(), m_picture);
    const QRect chosen = viewSelection();
    if (chosen.isEmpty())
        return;
    // Shade what lies outside the selection and frame the selection itself.
    QRegion outside(rect());
    outside -= chosen;
    painter.setClipRegion(outside);
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
    painter.setClipping(false);
    painter.setPen(QPen(QColor(0, 160, 255), 1));
    // A one pixel pen draws the right and bottom lines one pixel beyond the rectangle's size, so
    // shrinking it keeps the frame inside the selection.
    painter.drawRect(chosen.adjusted(0, 0, -1, -1));
}

void CaptureSelectionView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        emit rightButtonPressed();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Equal end points mean no selection, so a new press drops the old rectangle at once.
    m_anchor = m_corner = event->position().toPoint();
    m_dragging = true;
    update();
}

void CaptureSelectionView::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging)
        dragTo(event->position().toPoint());
}

void CaptureSelectionView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    // The release point may differ from the last reported move, so it is taken in before the drag
    // ends.
    dragTo(event->position().toPoint());
    m_dragging = false;
}

void CaptureSelectionView::dragTo(QPoint point) {
    // An unchanged point emits nothing, so a plain click does not send selectionChanged.
    if (point == m_corner)
        return;
    m_corner = point;
    update();
    emit selectionChanged(point);
}

void CaptureSelectionView::wheelEvent(QWheelEvent* event) {
    event->accept(); // the frozen picture neither scrolls nor zooms
}

// --- The capture window ----------------------------------------------------------------------

TfrmCapture::TfrmCapture(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmCapture"));
    setModal(true);
    img1 = new CaptureSelectionView(this);

    pnlTool = new QWidget(this);
    pnlTool->setObjectName(QStringLiteral("pnlTool"));
    pnlTool->setFixedSize(kPanelWidth, kPanelHeight);
    pnlTool->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(pnlTool);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    btnSaveAs = toolButton("btnSaveAs", QStringLiteral("另存为"), 73, pnlTool);
    btnCancel = toolButton("btnCancel", QStringLiteral("取消"), 75, pnlTool);
    btnOK = toolButton("btnOK", QStringLiteral("完成"), 75, pnlTool);
    for (QPushButton* button : {btnSaveAs, btnCancel, btnOK}) {
        button->setFixedHeight(kPanelHeight);
        row->addWidget(button);
    }
    pnlTool->hide();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());

    connect(img1, &CaptureSelectionView::selectionChanged, this,
            &TfrmCapture::img1SelectionChanged);
    connect(img1, &CaptureSelectionView::rightButtonPressed, this, &QDialog::reject);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSaveAs, &QPushButton::clicked, this, &TfrmCapture::btnSaveAsClick);

    // The window sees every key before its controls.
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(img1), pnlTool,
                            static_cast<QWidget*>(btnSaveAs), static_cast<QWidget*>(btnCancel),
                            static_cast<QWidget*>(btnOK)})
        widget->installEventFilter(this);
}

TfrmCapture::~TfrmCapture() {
    // When the QDialog destructor hides a window that is still open, this class's hideEvent is no
    // longer called, so the grab is released here.
    releaseKeyboard();
}

void TfrmCapture::Init() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Call this before the window is shown, or it would appear in its own picture. Without a
    // screen the pixmap is null, the view stays black and nothing can be selected.
    Init(screen ? screen->grabWindow(0) : QPixmap());
}

void TfrmCapture::Init(const QPixmap& screen) {
    img1->setPicture(screen);
    pnlTool->hide();
}

QImage TfrmCapture::selectedImage() const {
    const QRect chosen = img1->selection();
    if (chosen.isEmpty())
        return {};
    QImage image = img1->picture().copy(chosen).toImage();
    // The copy can carry the screen's pixel ratio; resetting it makes one image pixel count as one
    // unit wherever the image is drawn.
    image.setDevicePixelRatio(1.0);
    return image;
}

void TfrmCapture::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The view fills the window, so a larger window stretches the picture; the panel is raised to
    // stay above it.
    img1->setGeometry(rect());
    pnlTool->raise();
}

void TfrmCapture::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    activateWindow();
    // Without the keyboard the window could not see Esc while another window keeps the focus.
    grabKeyboard();
}

void TfrmCapture::hideEvent(QHideEvent* event) {
    // A grab that outlived the window would keep keys from the program's other windows.
    releaseKeyboard();
    QDialog::hideEvent(event);
}

bool TfrmCapture::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape)
        reject();
    else if (!key->isAutoRepeat()) // a hot key still held from starting this capture
        emit keyPressedAside(key->nativeScanCode(), key->nativeModifiers());
    // Every key press is consumed, so QDialog's own handling of Enter never closes the window.
    return true;
}

void TfrmCapture::img1SelectionChanged(QPoint cursor) {
    // A drag that returns to its starting point has no selection left, so the panel goes away
    // again.
    if (!img1->hasSelection()) {
        pnlTool->hide();
        return;
    }
    const QPoint screenPos = img1->mapTo(this, cursor);
    // The window's height stands in for the screen height, since the constructor gives the window
    // the screen's geometry.
    pnlTool->move(captureToolPanelPos(screenPos, pnlTool->size(), height()));
    pnlTool->show();
    pnlTool->raise();
}

void TfrmCapture::btnSaveAsClick() {
    if (!img1->hasSelection())
        return;
    QString selectedFilter;
    releaseKeyboard(); // the file dialog needs the keyboard
    const QString fileName = MessageService::instance().getSaveFileName(
        QStringLiteral("另存为"), QString(), QString::fromUtf8(kSaveFilters), &selectedFilter);
    // A window hidden in the meantime has already had its hideEvent, and nothing would release a
    // new grab until it is shown and hidden again.
    if (isVisible())
        grabKeyboard();
    // An empty name skips saving and closes the window just as a successful save does.
    if (!fileName.isEmpty() && !saveSelection(fileName, selectedFilter))
        return; // the error was shown; the user may try another file
    reject();
}

bool TfrmCapture::saveSelection(const QString& fileName, const QString& selectedFilter) {
    QString target = fileName;
    if (QFileInfo(target).suffix().isEmpty()) {
        // "shot" saved with the PNG filter becomes "shot.png"; with no filter reported, the first
        // suffix in the list, also png, is used.
        const QString suffix = firstSuffixOf(
            selectedFilter.isEmpty() ? QString::fromUtf8(kSaveFilters) : selectedFilter);
        target += QLatin1Char('.') + suffix;
    }
    // The picture format follows the file name and not the filter, so "a.bmp" is written as BMP
    // even with PNG chosen.
    const QByteArray format = QFileInfo(target).suffix().toLower().toLatin1();
    // QSaveFile replaces the target only on commit, so a failed save leaves an existing file as it
    // was.
    QSaveFile file(target);
    QString problem;
    if (!file.open(QIODevice::WriteOnly))
        problem = file.errorString();
    else if (!selectedImage().save(&file, format.constData()))
        problem = QStringLiteral("不支持这种图片格式：%1").arg(QString::fromLatin1(format));
    else if (!file.commit())
        problem = file.errorString();
    if (problem.isEmpty())
        return true;
    file.cancelWriting();
    ShowError(QStringLiteral("无法保存图片文件 %1：\n%2").arg(target, problem));
    return false;
}
