#include "GuardedHttpServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

// The connection being served on this worker thread: the routing hook tells it when the
// headers are in.
thread_local DeadlineStream* servedStream = nullptr;

constexpr int kStopCheckMs = 100;

} // namespace

GuardedHttpServer::GuardedHttpServer(const Limits& limits, std::string refusalBody)
    : m_limits(limits), m_refusalBody(std::move(refusalBody)) {
    set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        if (servedStream)
            servedStream->startBody();
        return HandlerResponse::Unhandled;
    });
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    // An answer is written as its headers and then its body: held back until the client has
    // acknowledged the headers, the body would wait for the client's delayed acknowledgement
    // (some 40 ms) on every request.
    int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    DeadlineStream stream(sock, m_limits.bounds);
    std::string address;
    int port = 0;
    stream.get_remote_ip_and_port(address, port);
    if (admit(address)) {
        serve(stream);
        leave(address);
    } else {
        refuse(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

void GuardedHttpServer::serve(DeadlineStream& stream) {
    servedStream = &stream;
    for (int count = m_limits.requestsPerConnection; count > 0 && svr_sock_ != INVALID_SOCKET;
         --count) {
        // Waits in short steps so that a stopping server is not held up by an idle client.
        bool arrived = false;
        for (int waited = 0;
             !arrived && waited < m_limits.keepAliveMs && svr_sock_ != INVALID_SOCKET;
             waited += kStopCheckMs)
            arrived = stream.waitForRequest(std::min(kStopCheckMs, m_limits.keepAliveMs - waited));
        if (!arrived)
            break;
        bool closed = false;
        if (!process_request(stream, count == 1, closed, nullptr) || closed)
            break;
    }
    servedStream = nullptr;
}

bool GuardedHttpServer::admit(const std::string& address) {
    std::lock_guard<std::mutex> locker(m_lock);
    int& held = m_connections[address];
    if (held >= m_limits.connectionsPerAddress)
        return false;
    ++held;
    return true;
}

void GuardedHttpServer::leave(const std::string& address) {
    std::lock_guard<std::mutex> locker(m_lock);
    const auto it = m_connections.find(address);
    if (it != m_connections.end() && --it->second <= 0)
        m_connections.erase(it);
}

void GuardedHttpServer::refuse(socket_t sock) const {
    const std::string answer = "HTTP/1.1 503 Service Unavailable\r\n"
                               "Content-Type: application/json; charset=utf-8\r\n"
                               "Content-Length: " +
                               std::to_string(m_refusalBody.size()) +
                               "\r\nConnection: close\r\n\r\n" + m_refusalBody;
    // Never waits for a client that does not read: the answer is small enough for any buffer.
    (void)!::send(sock, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}
