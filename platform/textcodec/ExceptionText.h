#pragma once

#include <QString>

#include <exception>

// The text of an exception for the user. The program's own exceptions (DatabaseError,
// RestError) carry their Chinese message as UTF-8, and so does what the standard library says.
inline QString exceptionText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}
