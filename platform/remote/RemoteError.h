#pragma once

#include <QString>
#include <stdexcept>

// A failure of the data service as the user is told of it (a Chinese text): refused logins,
// unreachable or silent servers, damaged answers, errors the server reports for a request.
class RemoteError : public std::runtime_error {
public:
    enum Kind { Network, Refused, Protocol, Server };
    explicit RemoteError(const QString& message, Kind kind = Network)
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind) {}
    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }

private:
    QString m_message;
    Kind m_kind;
};
