/*
 * Shows a small notice in the lower right corner of the primary screen without activating it. The
 * popup function builds the window, sizes it, places it and shows it, in that order. A click and
 * the timer both end in close(), which also deletes the object, so a caller must not count on the
 * returned pointer for long.
 */
#include "AlertWindow.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

AlertWindow::AlertWindow(Kind kind, const QString& text, int timeoutMs, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    // A stylesheet background on a QWidget subclass is painted only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("AlertWindow"));
    setWindowTitle(kind == Kind::Warning ? QStringLiteral("警告") : QStringLiteral("提示"));
    setStyleSheet(QStringLiteral("#AlertWindow { background: #fffbe6; border: 1px solid #c9a227; }"
                                 "#AlertTitle { font-weight: bold; }"));
    m_title = new QLabel(windowTitle(), this);
    m_title->setObjectName(QStringLiteral("AlertTitle"));
    m_text = new QLabel(text, this);
    m_text->setWordWrap(true);
    // Keeps markup in a message from being interpreted.
    m_text->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_text, 1);
    setMinimumWidth(320);
    setMaximumWidth(420);
    // With zero or less the notice stays until it is clicked or its parent goes.
    if (timeoutMs > 0)
        QTimer::singleShot(timeoutMs, this, &QWidget::close);
}

AlertWindow* AlertWindow::popup(Kind kind, const QString& text, int timeoutMs) {
    // Over a modal window (the full-screen capture, a dialog) the notice belongs to it, so the
    // window manager keeps it above that window instead of beneath.
    auto* window = new AlertWindow(kind, text, timeoutMs, QApplication::activeModalWidget());
    // The placing reads width() and height(), so the size must be settled first.
    window->adjustSize();
    window->placeInCorner();
    window->show();
    return window;
}

QString AlertWindow::title() const {
    return m_title->text();
}

QString AlertWindow::text() const {
    return m_text->text();
}

void AlertWindow::mousePressEvent(QMouseEvent*) {
    close();
}

void AlertWindow::placeInCorner() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // On an area of 1920 by 1040 at the origin, a notice of 320 by 80 goes to x = 1919 - 320 - 16
    // = 1583 and y = 1039 - 80 - 16 = 943.
    move(area.right() - width() - 16, area.bottom() - height() - 16);
}
