/*
 * Delivers a text command to a companion program and starts that program when no receiver is
 * found. The first attempt settles the outcome unless it reports NoReceiver; then the program is
 * launched if still absent, polled until present, and sent the text a second time.
 */
#include "uSendText.h"

#include "CommandChannel.h"
#include "ProgramFolder.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QProcess>
#include <QThread>

namespace {

using Result = CommandSender::Result;

// Serialises starting a companion: two upload threads that both find the viewer missing must
// not start two viewers.
QMutex startLock;

Result sendOnce(const QString& name, const QString& text, const CompanionWaits& waits) {
    return CommandSender::send(name, text, {waits.connectMs, waits.acknowledgeMs});
}

bool waitForReceiver(const QString& name, const CompanionWaits& waits) {
    const QDeadlineTimer deadline(waits.startMs);
    while (!deadline.hasExpired()) {
        // The probe never gets more than the time left: with connectMs 500 and 100 ms remaining,
        // it is given 100.
        if (CommandSender::isPresent(name, qMin<qint64>(waits.connectMs, deadline.remainingTime())))
            return true;
        // At least 1 ms, so a zero or negative pollMs neither spins nor converts to a huge
        // unsigned sleep.
        QThread::msleep(qMax(1, waits.pollMs));
    }
    return false;
}

} // namespace

Companion viewerCompanion() {
    return {QStringLiteral("TfrmMiravel_Quorvan_Main"), QStringLiteral("Quorvan错题本看图工具"),
            QStringLiteral("Miravel")};
}

Companion uploadServerCompanion() {
    return {QStringLiteral("TfrmTundrelMain"), {}, QStringLiteral("Tundrel")};
}

bool sendToCompanion(const Companion& companion, const QString& text, const CompanionWaits& waits) {
    const QString name = CommandChannel::serverName(companion.windowClass, companion.caption);
    Result result = sendOnce(name, text, waits);
    if (result != Result::NoReceiver)
        return result == Result::Delivered;
    // At exit a companion that is not running stays not running.
    if (text.compare(QLatin1String("Close"), Qt::CaseInsensitive) == 0)
        return false;
    {
        // Held until the new program is present, so a thread queued here finds it on its own check
        // and skips the launch.
        QMutexLocker locker(&startLock);
        if (!CommandSender::isPresent(name, waits.connectMs)) {
            if (!QProcess::startDetached(ProgramFolder::file(companion.program), {},
                                         ProgramFolder::path()))
                return false;
            if (!waitForReceiver(name, waits))
                return false;
        }
    }
    // Sent after the lock is released, so waiting for an acknowledgement does not delay other
    // threads' starts.
    return sendOnce(name, text, waits) == Result::Delivered;
}

void SendText(const QString& text) {
    sendToCompanion(viewerCompanion(), text);
}

void SendText2Svr(const QString& text) {
    sendToCompanion(uploadServerCompanion(), text);
}
