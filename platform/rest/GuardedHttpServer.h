#pragma once

#include "DeadlineStream.h"

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>

// The HTTP library's server with the handling of each connection in our hands: every request is
// read through a DeadlineStream, and one client address holds a bounded number of connections
// (one more is answered 503 with `refusalBody` and closed at once). Together with a pool larger
// than the connections one address may hold, a few slow or hostile clients never keep the
// others waiting.
class GuardedHttpServer : public httplib::Server {
public:
    struct Limits {
        DeadlineStream::Bounds bounds;
        int connectionsPerAddress = 8;
        int keepAliveMs = 5000;        // for the next request on an open connection
        int requestsPerConnection = 100;
    };

    GuardedHttpServer(const Limits& limits, std::string refusalBody);

private:
    bool process_and_close_socket(socket_t sock) override;
    void serve(DeadlineStream& stream);
    bool admit(const std::string& address);
    void leave(const std::string& address);
    void refuse(socket_t sock) const;

    Limits m_limits;
    std::string m_refusalBody;
    std::mutex m_lock;
    std::map<std::string, int> m_connections;
};
