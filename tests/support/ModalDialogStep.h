#pragma once

// Acting on a modal dialog from a test while the code under test waits in the dialog's own
// event loop.

#include <QApplication>
#include <QObject>
#include <QTimer>

#include <functional>

// Runs `step` on the next modal dialog of type T once it is up (looked for every 20 ms while
// `owner` lives), then rejects the dialog if the step left it open, so that a failed check
// inside the step never leaves the test blocked.
template <typename T> void actOnModalDialog(QObject* owner, std::function<void(T*)> step) {
    auto* poll = new QTimer(owner);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step = std::move(step)] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        step(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start();
}
