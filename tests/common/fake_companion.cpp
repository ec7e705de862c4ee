// A stand-in for a companion program: logs its start and every command it receives into the file
// named by KX_FAKE_COMPANION_LOG, then ends after the first command (or on its own after a while,
// so a test never leaves it running).
#include "CommandChannel.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

namespace {
void logLine(const QString& line) {
    QFile log(qEnvironmentVariable("KX_FAKE_COMPANION_LOG"));
    if (log.open(QIODevice::Append))
        log.write((line + '\n').toUtf8());
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    logLine(QString("started %1 args %2").arg(QCoreApplication::applicationPid()).arg(argc - 1));
    QTimer::singleShot(qEnvironmentVariableIntValue("KX_FAKE_COMPANION_LIFE_MS"), &app,
                       &QCoreApplication::quit);
    if (qEnvironmentVariableIsSet("KX_FAKE_COMPANION_SILENT"))
        return app.exec();
    CommandReceiver receiver(qEnvironmentVariable("KX_FAKE_COMPANION_CLASS"),
                             qEnvironmentVariable("KX_FAKE_COMPANION_CAPTION"));
    QObject::connect(&receiver, &CommandReceiver::commandReceived, &app, [&](const QString& text) {
        logLine("command " + text);
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    if (!receiver.listen())
        return 1;
    return app.exec();
}
