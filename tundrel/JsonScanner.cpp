#include "JsonScanner.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

JsonScanner::JsonScanner(const char* begin, const char* end) : p_(begin), end_(end) {
    if (end_ - p_ >= 3 && QByteArrayView(p_, 3) == QByteArrayView("\xEF\xBB\xBF"))
        p_ += 3;
}

std::optional<QJsonValue> JsonScanner::valueOf(const char* begin, const char* end) {
    const QByteArray wrapped = '[' + QByteArray(begin, end - begin) + ']';
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array().at(0);
}

JsonScanner::Document JsonScanner::documentKind() {
    if (peek('{'))
        return Document::Object;
    const bool array = peek('[') && skipValue() && atEnd();
    return array ? Document::Array : Document::NotJson;
}

bool JsonScanner::atEnd() {
    skipSpace();
    return p_ == end_;
}

bool JsonScanner::take(char c) {
    skipSpace();
    if (p_ == end_ || *p_ != c)
        return false;
    ++p_;
    return true;
}

bool JsonScanner::peek(char c) {
    skipSpace();
    return p_ != end_ && *p_ == c;
}

bool JsonScanner::peekNumber() {
    skipSpace();
    return p_ != end_ && !QByteArrayView("\"[{tfn").contains(*p_);
}

bool JsonScanner::skipValue(int depth) {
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

// A string as Qt's JSON reader takes it: control characters pass, an unknown escape stands for
// its character, \u needs four hex digits, and text beyond ASCII must be valid UTF-8.
bool JsonScanner::skipString() {
    skipSpace();
    if (p_ == end_ || *p_ != '"')
        return false;
    const char* start = p_;
    bool beyondAscii = false;
    for (++p_;; ++p_) {
        p_ = plainRunEnd(p_, end_);
        if (p_ == end_)
            return false;
        if (*p_ == '"') {
            ++p_;
            return !beyondAscii || valueOf(start, p_).has_value();
        }
        if (*p_ == '\\') {
            if (!skipEscape())
                return false;
        } else {
            beyondAscii = true;
        }
    }
}

std::optional<QString> JsonScanner::memberName() {
    const char* start = p_;
    if (!skipString())
        return std::nullopt;
    const std::optional<QJsonValue> name = valueOf(start, p_);
    if (!name || !take(':'))
        return std::nullopt;
    return name->toString();
}

const char* JsonScanner::plainRunEnd(const char* p, const char* end) {
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    while (end - p >= 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        const quint64 quote = word ^ (ones * '"');
        const quint64 backslash = word ^ (ones * '\\');
        // A byte is zero in `quote` or `backslash` where the word has that character.
        const quint64 special = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | word;
        if (special & highs)
            break;
        p += 8;
    }
    while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    return p;
}

// The grammar is that of Qt's JSON reader: digits may be missing around the point ("1.", ".5"),
// and a number too large for a double is refused.
std::optional<double> JsonScanner::number() {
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

void JsonScanner::skipDigits() {
    while (p_ != end_ && isDigit(*p_))
        ++p_;
}

void JsonScanner::skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
        ++p_;
}

bool JsonScanner::skipWord(const char* word) {
    for (const char* w = word; *w; ++w, ++p_) {
        if (p_ == end_ || *p_ != *w)
            return false;
    }
    return true;
}

bool JsonScanner::skipEscape() {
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

bool JsonScanner::skipContainer(char close, int depth, bool object) {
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
