#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

// Strict Base64 as the phone app sends it: the standard alphabet, "=" padding at the end only
// (or none), line breaks and blanks between the characters skipped as some encoders insert them.
// Anything else makes the text invalid instead of decoding into garbage. Reads the JSON string's
// UTF-16 text directly, since pictures are several megabytes of it.
class Base64Text {
public:
    static std::optional<QByteArray> decode(QStringView text);
};
