#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

// A JSON scanner over a request body's bytes that checks values without building them, for
// bodies too large to be parsed into JSON values. What it accepts is what Qt's JSON reader
// accepts, which the upload methods followed so far; small pieces (names, kept members) are
// still read by Qt's reader itself.
class JsonScanner {
public:
    // Nesting deeper than this is refused as not JSON (as the JSON parser of Qt does) instead of
    // exhausting the stack.
    static constexpr int kMaxDepth = 1024;

    // A UTF-8 byte-order mark at the very start is skipped, as Qt's reader skips it.
    JsonScanner(const char* begin, const char* end);

    // What a whole body is when it does not start an object: an array (valid JSON, but no
    // request) or not JSON at all.
    enum class Document { Object, Array, NotJson };
    Document documentKind();

    bool atEnd();
    bool take(char c);
    bool peek(char c);
    // Whether the next value is read as a number (anything that starts no other kind of value).
    bool peekNumber();
    const char* position() const { return m_p; }
    void skipSpace();

    // Skips one JSON value; false when it is not valid JSON.
    bool skipValue(int depth = 0);
    // Skips one string; false when it is not valid JSON.
    bool skipString();
    // An object member's name and the colon after it; empty when they are not valid JSON.
    std::optional<QString> memberName();
    // A number's value; empty when the text there is no number.
    std::optional<double> number();

    // Where a run of plain string text ends: the first quote, backslash or byte beyond ASCII at
    // or after `p`, or `end`. Pictures are megabytes of such text, so it goes eight bytes a step.
    static const char* plainRunEnd(const char* p, const char* end);

    // One small piece of JSON text (a name or a member's value) as a JSON value.
    static std::optional<QJsonValue> valueOf(const char* begin, const char* end);

private:
    void skipDigits();
    bool skipWord(const char* word);
    bool skipEscape();
    bool skipContainer(char close, int depth, bool object);

    const char* m_p;
    const char* m_end;
};
