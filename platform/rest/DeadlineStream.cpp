/*
 * Wraps a connected socket in poll-guarded reads and writes whose time allowance depends on the
 * phase of the request. A request begins with waitForRequest, which starts the header clock;
 * startBody then switches to the body clock. Reads are served from an internal buffer, and the
 * deadline is consulted only when that buffer is empty and the socket must be waited on.
 */
#include "DeadlineStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    // For an address family other than IPv4 or IPv6 the text is empty and the port keeps the
    // caller's value.
    ip = text;
}

} // namespace

DeadlineStream::DeadlineStream(socket_t socket, const Bounds& bounds)
    : m_socket(socket), m_bounds(bounds), m_phaseStart(Clock::now()), m_buffer(64 * 1024) {}

bool DeadlineStream::waitForRequest(int ms) {
    // Bytes left over from the previous read may already hold the next request, and poll would not
    // report them, so the buffer is checked first.
    if (m_bufferStart == m_bufferEnd && !waitFor(POLLIN, ms))
        return false;
    m_inBody = false;
    m_bodyBytes = 0;
    m_phaseStart = Clock::now();
    return true;
}

void DeadlineStream::startBody() {
    m_inBody = true;
    m_bodyBytes = 0;
    m_phaseStart = Clock::now();
}

DeadlineStream::Clock::time_point DeadlineStream::deadline() const {
    if (!m_inBody)
        return m_phaseStart + std::chrono::milliseconds(m_bounds.headerMs);
    // The allowance grows with the bytes delivered. With the default bounds, 163840 body bytes add
    // 10000 ms to the 5000 ms of grace, so the deadline lies 15 s after startBody.
    const long long allowedMs =
        m_bounds.bodyGraceMs + m_bodyBytes * 1000 / std::max(1LL, m_bounds.minBodyBytesPerSecond);
    return m_phaseStart + std::chrono::milliseconds(allowedMs);
}

int DeadlineStream::readWaitMs() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline() - Clock::now()).count();
    // A deadline already passed gives 0, which is_readable treats as failure without polling.
    return int(std::clamp<long long>(left, 0, m_bounds.stallMs));
}

bool DeadlineStream::waitFor(short events, int ms) const {
    pollfd watched{m_socket, events, 0};
    int ready;
    do {
        ready = ::poll(&watched, 1, ms);
    } while (ready < 0 && errno == EINTR);
    // Errors and hang-ups also make poll return a positive count; the recv or send that follows
    // reports them.
    return ready > 0;
}

bool DeadlineStream::is_readable() const {
    if (m_bufferStart < m_bufferEnd)
        return true;
    const int wait = readWaitMs();
    return wait > 0 && waitFor(POLLIN, wait);
}

bool DeadlineStream::is_writable() const {
    return waitFor(POLLOUT, m_bounds.writeMs);
}

ssize_t DeadlineStream::read(char* ptr, size_t size) {
    if (m_bufferStart == m_bufferEnd) {
        if (!is_readable())
            return -1;
        ssize_t got;
        do {
            got = ::recv(m_socket, m_buffer.data(), m_buffer.size(), 0);
        } while (got < 0 && errno == EINTR);
        // Zero means the peer closed its side and is passed on as end of stream, distinct from the
        // -1 of a timeout or error.
        if (got <= 0)
            return got;
        m_bufferStart = 0;
        m_bufferEnd = size_t(got);
    }
    const size_t taken = std::min(size, m_bufferEnd - m_bufferStart);
    std::memcpy(ptr, m_buffer.data() + m_bufferStart, taken);
    m_bufferStart += taken;
    // Counted when handed to the caller, not when received: body bytes that arrived in the same
    // recv as the headers still count towards the body's rate.
    if (m_inBody)
        m_bodyBytes += (long long)taken;
    return ssize_t(taken);
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
    if (!is_writable())
        return -1;
    ssize_t sent;
    do {
        // May send fewer bytes than asked, and the caller gets that count. MSG_NOSIGNAL turns a
        // write to a closed connection into an error instead of a SIGPIPE that could end the
        // process.
        sent = ::send(m_socket, ptr, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}
