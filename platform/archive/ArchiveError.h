#pragma once

#include <QString>
#include <stdexcept>

// A failure to write or read an archive, with a text the user can act on (the archive's name and
// what was wrong with it).
class ArchiveError : public std::runtime_error {
public:
    explicit ArchiveError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
