// Another local user's program that listens first under names the tests' programs use. Started by
// the tests under a second uid (see StrangerListener.h).
//   socket_squatter <path>...
// A path ending in "/" is a folder it creates, open to everybody; any other path is a socket it
// listens on (open to everybody too). It prints "listening" once all are in place, answers every
// connection with the four zero bytes of an acknowledgement, prints "received <n>" for every n
// bytes that reach it, and ends when its standard input closes (or after a minute).
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

int listenAt(const char* path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path, 0777) != 0 || ::listen(fd, 16) != 0) {
        std::perror(path);
        return -1;
    }
    return fd;
}

// Everything already sent to it, also on connections not yet accepted, so that a stop right after
// a sender has returned still counts every byte that sender wrote.
void drain(const std::vector<pollfd>& watched, size_t listeners) {
    std::vector<int> clients;
    for (size_t i = 1; i < watched.size(); ++i) {
        if (i > listeners) {
            clients.push_back(watched[i].fd);
            continue;
        }
        for (int client; (client = ::accept4(watched[i].fd, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;)
            clients.push_back(client);
    }
    for (const int client : clients) {
        char buffer[4096];
        for (ssize_t got; (got = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            std::printf("received %zd\n", got);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN); // a caller that hangs up early is no reason to end
    std::vector<pollfd> watched{{STDIN_FILENO, POLLIN, 0}};
    size_t listeners = 0;
    for (int i = 1; i < argc; ++i) {
        const size_t length = std::strlen(argv[i]);
        if (length > 0 && argv[i][length - 1] == '/') {
            if (::mkdir(argv[i], 0777) != 0 || ::chmod(argv[i], 0777) != 0) {
                std::perror(argv[i]);
                return 2;
            }
            continue;
        }
        const int fd = listenAt(argv[i]);
        if (fd < 0)
            return 2;
        watched.push_back({fd, POLLIN, 0});
        ++listeners;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    const time_t end = std::time(nullptr) + 60;
    while (std::time(nullptr) < end) {
        if (::poll(watched.data(), watched.size(), 1000) <= 0)
            continue;
        for (size_t i = 0; i < watched.size(); ++i) {
            if (!(watched[i].revents & (POLLIN | POLLHUP)))
                continue;
            if (i == 0) {
                char buffer[64];
                if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
                    drain(watched, listeners);
                    return 0;
                }
            } else if (i <= listeners) {
                const int client = ::accept4(watched[i].fd, nullptr, nullptr, SOCK_NONBLOCK);
                if (client >= 0) {
                    const char acknowledgement[4] = {0, 0, 0, 0};
                    (void)!::write(client, acknowledgement, sizeof acknowledgement);
                    watched.push_back({client, POLLIN, 0});
                }
            } else {
                char buffer[4096];
                const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    std::printf("received %zd\n", got);
                    std::fflush(stdout);
                } else {
                    ::close(watched[i].fd);
                    watched.erase(watched.begin() + long(i));
                    --i;
                }
            }
        }
    }
    return 0;
}
