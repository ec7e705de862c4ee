#include "uSingleInstance.h"

#include <QEvent>
#include <QTimer>

SingleInstance::SingleInstance(const QString& instanceName, QObject* parent)
    : QObject(parent), claim_(instanceName) {
    connect(&claim_, &InstanceClaim::activationRequested, this, &SingleInstance::onRequest);
}

bool SingleInstance::claim() {
    return claim_.claim() != InstanceClaim::Result::OtherOwner;
}

void SingleInstance::release() {
    claim_.release();
}

void SingleInstance::setMainWindow(QWidget* window) {
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_)
        window_->installEventFilter(this);
    if (pending_)
        activateNowOrLater();
}

void SingleInstance::onRequest() {
    pending_ = true;
    emit activationRequested();
    activateNowOrLater();
}

void SingleInstance::activateNowOrLater() {
    if (!window_ || !window_->isVisible())
        return; // kept until the window is shown
    pending_ = false;
    bringToFront(window_);
}

bool SingleInstance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Show && pending_) {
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
