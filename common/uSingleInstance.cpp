/*
 * Keeps a later start's request in a pending flag until a registered main window is visible, then
 * brings that window forward. The request, the registration of a window and the window's show
 * event all lead to the same check, so they may come in either order.
 */
#include "uSingleInstance.h"

#include <QEvent>
#include <QTimer>

SingleInstance::SingleInstance(const QString& instanceName, QObject* parent)
    : QObject(parent), m_claim(instanceName) {
    connect(&m_claim, &InstanceClaim::activationRequested, this, &SingleInstance::onRequest);
}

bool SingleInstance::claim() {
    return m_claim.claim() != InstanceClaim::Result::OtherOwner;
}

void SingleInstance::release() {
    m_claim.release();
}

void SingleInstance::setMainWindow(QWidget* window) {
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    if (m_pending)
        activateNowOrLater();
}

void SingleInstance::onRequest() {
    // Set before the signal goes out, so a slot already sees the request as pending.
    m_pending = true;
    emit activationRequested();
    activateNowOrLater();
}

void SingleInstance::activateNowOrLater() {
    if (!m_window || !m_window->isVisible())
        return; // kept until the window is shown
    m_pending = false;
    bringToFront(m_window);
}

bool SingleInstance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Show && m_pending) {
        // Let the window finish showing before it is raised.
        QTimer::singleShot(0, this, &SingleInstance::activateNowOrLater);
    }
    return QObject::eventFilter(watched, event);
}

void SingleInstance::bringToFront(QWidget* window) {
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}
