#include "JsonByteArrayReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cmath>

namespace {

// Nesting deeper than this is refused as not JSON (as the JSON parser of Qt does) instead of
// exhausting the stack.
constexpr int MaxDepth = 1024;

// One small piece of the body (a name or a kept member's value) as a JSON value.
std::optional<QJsonValue> valueOf(const char* begin, const char* end) {
    const QByteArray wrapped = '[' + QByteArray(begin, end - begin) + ']';
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array().at(0);
}

bool isJsonText(const char* begin, const char* end) {
    return valueOf(begin, end).has_value();
}

// A JSON scanner over the body's bytes that checks values without building them.
class Scanner {
public:
    Scanner(const char* begin, const char* end) : p_(begin), end_(end) {}

    bool atEnd() {
        skipSpace();
        return p_ == end_;
    }
    bool take(char c) {
        skipSpace();
        if (p_ == end_ || *p_ != c)
            return false;
        ++p_;
        return true;
    }
    bool peek(char c) {
        skipSpace();
        return p_ != end_ && *p_ == c;
    }
    // Whether the next value is read as a number (anything that starts no other kind of value).
    bool peekNumber() {
        skipSpace();
        return p_ != end_ && !QByteArrayView("\"[{tfn").contains(*p_);
    }
    const char* position() const { return p_; }

    // Skips one JSON value; false when it is not valid JSON.
    bool skipValue(int depth = 0) {
        skipSpace();
        if (p_ == end_ || depth > MaxDepth)
            return false;
        switch (*p_) {
        case '{':
            return skipContainer('}', depth, true);
        case '[':
            return skipContainer(']', depth, false);
        case '"':
            return skipString();
        case 't':
            return skipWord("true");
        case 'f':
            return skipWord("false");
        case 'n':
            return skipWord("null");
        default:
            return number().has_value();
        }
    }

    // A string as Qt's JSON reader takes it: control characters pass, an unknown escape stands
    // for its character, \u needs four hex digits, and text beyond ASCII must be valid UTF-8.
    bool skipString() {
        skipSpace();
        if (p_ == end_ || *p_ != '"')
            return false;
        const char* start = p_;
        bool beyondAscii = false;
        for (++p_; p_ != end_; ++p_) {
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return !beyondAscii || isJsonText(start, p_);
            }
            beyondAscii = beyondAscii || c >= 0x80;
            if (c == '\\' && !skipEscape())
                return false;
        }
        return false;
    }

    // A number's value; empty when the text there is no number. The grammar is that of Qt's
    // JSON reader, which the methods followed so far: digits may be missing around the point
    // ("1.", ".5"), and a number too large for a double is refused.
    std::optional<double> number() {
        skipSpace();
        const char* start = p_;
        if (p_ != end_ && *p_ == '-')
            ++p_;
        const char* digits = p_;
        if (p_ != end_ && *p_ == '0')
            ++p_;
        else
            skipDigits();
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            skipDigits();
            integral = false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            skipDigits();
            integral = false;
        }
        // The common case, a byte written as up to three digits, without a conversion.
        if (integral && digits == start && p_ > start && p_ - start <= 3) {
            int value = 0;
            for (const char* d = start; d != p_; ++d)
                value = value * 10 + (*d - '0');
            return value;
        }
        bool ok = false;
        const double value = QByteArray::fromRawData(start, p_ - start).toDouble(&ok);
        if (!ok || std::isinf(value))
            return std::nullopt;
        return value;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    void skipDigits() {
        while (p_ != end_ && isDigit(*p_))
            ++p_;
    }
    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }
    bool skipWord(const char* word) {
        for (const char* w = word; *w; ++w, ++p_) {
            if (p_ == end_ || *p_ != *w)
                return false;
        }
        return true;
    }
    bool skipEscape() {
        if (++p_ == end_)
            return false;
        if (*p_ != 'u')
            return true;
        for (int i = 0; i < 4; ++i) {
            if (++p_ == end_ || !std::isxdigit(static_cast<unsigned char>(*p_)))
                return false;
        }
        return true;
    }
    bool skipContainer(char close, int depth, bool object) {
        ++p_;
        if (take(close))
            return true;
        do {
            if (object && !(skipString() && take(':')))
                return false;
            if (!skipValue(depth + 1))
                return false;
        } while (take(','));
        return take(close);
    }

    const char* p_;
    const char* end_;
};

bool isByte(double number) {
    return number >= 0 && number <= 255 && number == int(number);
}

using Verdict = JsonByteArrayReader::Verdict;

// The array's elements into bytes. False when the text is not JSON; `byteFault` is set for an
// element that is JSON but not a byte.
bool readBytes(Scanner& scanner, QByteArray& bytes, bool& byteFault) {
    scanner.take('[');
    if (scanner.take(']'))
        return true;
    do {
        if (scanner.peekNumber()) {
            const std::optional<double> number = scanner.number();
            if (!number)
                return false;
            if (isByte(*number))
                bytes.append(char(int(*number)));
            else
                byteFault = true;
        } else {
            if (!scanner.skipValue(1))
                return false;
            byteFault = true;
        }
    } while (scanner.take(','));
    return scanner.take(']');
}

JsonByteArrayReader::Result readObject(Scanner& scanner, qsizetype size, const QString& arrayName,
                                       const QStringList& keep);

} // namespace

JsonByteArrayReader::Result JsonByteArrayReader::read(const QByteArray& body,
                                                      const QString& arrayName,
                                                      const QStringList& keep) {
    Scanner scanner(body.constData(), body.constData() + body.size());
    // A JSON document is an object or an array; an array is valid JSON but no request.
    if (!scanner.peek('{')) {
        const bool array = scanner.peek('[') && scanner.skipValue() && scanner.atEnd();
        return {array ? Verdict::NotAnObject : Verdict::NotJson, {}, {}};
    }
    Result result = readObject(scanner, body.size(), arrayName, keep);
    if (result.verdict == Verdict::NotJson)
        return {Verdict::NotJson, {}, {}};
    return result;
}

namespace {

JsonByteArrayReader::Result readObject(Scanner& scanner, qsizetype size, const QString& arrayName,
                                       const QStringList& keep) {
    JsonByteArrayReader::Result result;
    scanner.take('{');
    bool byteFault = false;
    if (!scanner.take('}')) {
        do {
            const char* nameStart = scanner.position();
            if (!scanner.skipString())
                return result;
            const std::optional<QJsonValue> name = valueOf(nameStart, scanner.position());
            if (!name || !scanner.take(':'))
                return result;
            const QString key = name->toString();
            if (key == arrayName && scanner.peek('[')) {
                QByteArray bytes;
                bytes.reserve(size / 2 + 1); // an element takes at least two characters
                if (!readBytes(scanner, bytes, byteFault))
                    return result;
                result.bytes = std::move(bytes);
                result.members.remove(key);
                continue;
            }
            const char* valueStart = scanner.position();
            if (!scanner.skipValue(1))
                return result;
            if (key == arrayName || keep.contains(key)) {
                const std::optional<QJsonValue> value = valueOf(valueStart, scanner.position());
                if (!value)
                    return result;
                result.members.insert(key, *value);
                if (key == arrayName)
                    result.bytes.reset(); // the later member stands, as in a JSON object
            }
        } while (scanner.take(','));
        if (!scanner.take('}'))
            return result;
    }
    if (!scanner.atEnd())
        return result;
    result.verdict = byteFault ? Verdict::NotAByte : Verdict::Read;
    return result;
}

} // namespace
