/*
 * Turns SIGTERM into a Qt signal emitted from the event loop. The handler writes a byte to one end
 * of a socket pair, and a notifier on the other end calls readSignal(). The pair is shared by the
 * whole process, so one object may exist at a time.
 */
#include "TerminationSignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write to a descriptor; the event loop reads the other end.
int signalPipe[2] = {-1, -1};

void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    ::fcntl(signalPipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::readSignal);
    // Installed last, when both ends and the notifier are ready for the handler's byte.
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TerminationSignal::~TerminationSignal() {
    if (!m_notifier)
        return;
    ::signal(SIGTERM, SIG_DFL);
    // The default action is back by now, so the handler no longer writes to descriptors about to
    // close.
    delete m_notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignal::readSignal() {
    char byte;
    // Drains all bytes, so signals that piled up cause one emission; the non-blocking mode ends
    // the loop.
    while (::read(signalPipe[1], &byte, 1) > 0) {
    }
    emit terminationRequested();
}
