// A small program around the single-instance guard, started by the tests as real processes.
//   single_instance_probe <instance name> [start-at-msecs-since-epoch]
// Prints "second" and ends when another process holds the name; otherwise prints "first", then
// "activated <n>" for each request, and ends when its standard input closes.
#include "uSingleInstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <QThread>

#include <cstdio>
#include <unistd.h>

static void say(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    if (args.size() > 2) {
        const qint64 wait = args[2].toLongLong() - QDateTime::currentMSecsSinceEpoch();
        if (wait > 0)
            QThread::msleep(static_cast<unsigned long>(wait));
    }
    SingleInstance guard(args[1]);
    if (!guard.claim()) {
        say("second");
        return 0;
    }
    say("first");
    int count = 0;
    QObject::connect(&guard, &SingleInstance::activationRequested,
                     [&count] { say("activated " + QByteArray::number(++count)); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&app] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
