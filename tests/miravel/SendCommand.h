#pragma once

#include "CommandChannel.h"
#include "uMiravel_Quorvan_Main.h"

#include <QElapsedTimer>
#include <QtConcurrent>
#include <QtTest>

// Sends a command to the viewer as the companions do, from another thread, while this thread
// keeps its event loop running for a receiver that may live in it.
inline CommandSender::Result sendToViewer(const QString& text) {
    const QString name = CommandChannel::serverName(TfrmMiravel_Quorvan_Main::windowClass(),
                                                    TfrmMiravel_Quorvan_Main::caption());
    QFuture<CommandSender::Result> sent =
        QtConcurrent::run([name, text] { return CommandSender::send(name, text); });
    QElapsedTimer waited;
    waited.start();
    while (!sent.isFinished() && waited.elapsed() < 15000)
        QTest::qWait(5);
    return sent.isFinished() ? sent.result() : CommandSender::Result::NotAcknowledged;
}
