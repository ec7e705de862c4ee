#pragma once

// A raw TCP client of a loopback server that sends its request as slowly as it likes, from a
// loopback address of its own choice (every 127.x.y.z is this machine), so that tests can play
// several phones of different addresses.

#include <QByteArray>
#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class SlowClient {
public:
    SlowClient(const char* source, int port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source, &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(port));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        m_connected = m_fd >= 0 &&
                      ::bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                      ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~SlowClient() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SlowClient(const SlowClient&) = delete;
    SlowClient& operator=(const SlowClient&) = delete;

    bool isConnected() const { return m_connected; }

    // False once the server has ended the connection.
    bool send(const QByteArray& bytes) {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }

    // Tells the server that nothing more will come, keeping the connection open for its answer.
    bool finishSending() { return ::shutdown(m_fd, SHUT_WR) == 0; }

    // Whether the server has answered or ended the connection, looked at without waiting.
    bool heardFromServer() const {
        pollfd watched{m_fd, POLLIN, 0};
        return ::poll(&watched, 1, 0) > 0;
    }

    // Reads until the server ends the connection, for at most `ms`; true when it did. What it
    // answered meanwhile goes into `answer`.
    bool waitUntilClosed(int ms, QByteArray* answer = nullptr) {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            pollfd watched{m_fd, POLLIN, 0};
            if (::poll(&watched, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return true;
            if (answer)
                answer->append(buffer, qsizetype(got));
        }
        return false;
    }

private:
    int m_fd;
    bool m_connected = false;
};
