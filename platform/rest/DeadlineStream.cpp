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
    ip = text;
}

} // namespace

DeadlineStream::DeadlineStream(socket_t socket, const Bounds& bounds)
    : socket_(socket), bounds_(bounds), phaseStart_(Clock::now()), buffer_(64 * 1024) {}

bool DeadlineStream::waitForRequest(int ms) {
    if (bufferStart_ == bufferEnd_ && !waitFor(POLLIN, ms))
        return false;
    inBody_ = false;
    bodyBytes_ = 0;
    phaseStart_ = Clock::now();
    return true;
}

void DeadlineStream::startBody() {
    inBody_ = true;
    bodyBytes_ = 0;
    phaseStart_ = Clock::now();
}

DeadlineStream::Clock::time_point DeadlineStream::deadline() const {
    if (!inBody_)
        return phaseStart_ + std::chrono::milliseconds(bounds_.headerMs);
    const long long allowedMs =
        bounds_.bodyGraceMs + bodyBytes_ * 1000 / std::max(1LL, bounds_.minBodyBytesPerSecond);
    return phaseStart_ + std::chrono::milliseconds(allowedMs);
}

int DeadlineStream::readWaitMs() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline() - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, bounds_.stallMs));
}

bool DeadlineStream::waitFor(short events, int ms) const {
    pollfd watched{socket_, events, 0};
    int ready;
    do {
        ready = ::poll(&watched, 1, ms);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool DeadlineStream::is_readable() const {
    if (bufferStart_ < bufferEnd_)
        return true;
    const int wait = readWaitMs();
    return wait > 0 && waitFor(POLLIN, wait);
}

bool DeadlineStream::is_writable() const {
    return waitFor(POLLOUT, bounds_.writeMs);
}

ssize_t DeadlineStream::read(char* ptr, size_t size) {
    if (bufferStart_ == bufferEnd_) {
        if (!is_readable())
            return -1;
        ssize_t got;
        do {
            got = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
        } while (got < 0 && errno == EINTR);
        if (got <= 0)
            return got;
        bufferStart_ = 0;
        bufferEnd_ = size_t(got);
    }
    const size_t taken = std::min(size, bufferEnd_ - bufferStart_);
    std::memcpy(ptr, buffer_.data() + bufferStart_, taken);
    bufferStart_ += taken;
    if (inBody_)
        bodyBytes_ += (long long)taken;
    return ssize_t(taken);
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
    if (!is_writable())
        return -1;
    ssize_t sent;
    do {
        sent = ::send(socket_, ptr, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}
