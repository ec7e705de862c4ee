/*
 * Checks JSON by moving a cursor over the bytes. skipValue() picks the rule by the first character
 * and recurses through skipContainer() for objects and arrays; strings and numbers have their own
 * walks, and valueOf() hands a small piece to Qt. The cursor m_p is the shared state: each step
 * starts where the last one stopped. After a failure it may stand in mid-token, so the caller has
 * to give up the scan.
 */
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

JsonScanner::JsonScanner(const char* begin, const char* end) : m_p(begin), m_end(end) {
    if (m_end - m_p >= 3 && QByteArrayView(m_p, 3) == QByteArrayView("\xEF\xBB\xBF"))
        m_p += 3;
}

// Qt's document reader wants an array or object at the top, so the piece is put in brackets and
// taken out as element 0. The range must be one value already skipped, since `1,2` would yield
// just 1.
std::optional<QJsonValue> JsonScanner::valueOf(const char* begin, const char* end) {
    const QByteArray wrapped = '[' + QByteArray(begin, end - begin) + ']';
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array().at(0);
}

// For an object only the opening brace is looked at, and the cursor stays on it for the caller. An
// array is walked to the end of the body, so `[1] x` is NotJson.
JsonScanner::Document JsonScanner::documentKind() {
    if (peek('{'))
        return Document::Object;
    const bool array = peek('[') && skipValue() && atEnd();
    return array ? Document::Array : Document::NotJson;
}

bool JsonScanner::atEnd() {
    skipSpace();
    return m_p == m_end;
}

bool JsonScanner::take(char c) {
    skipSpace();
    if (m_p == m_end || *m_p != c)
        return false;
    ++m_p;
    return true;
}

bool JsonScanner::peek(char c) {
    skipSpace();
    return m_p != m_end && *m_p == c;
}

bool JsonScanner::peekNumber() {
    skipSpace();
    return m_p != m_end && !QByteArrayView("\"[{tfn").contains(*m_p);
}

bool JsonScanner::skipValue(int depth) {
    skipSpace();
    if (m_p == m_end || depth > kMaxDepth)
        return false;
    switch (*m_p) {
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
    if (m_p == m_end || *m_p != '"')
        return false;
    const char* start = m_p;
    bool beyondAscii = false;
    for (++m_p;; ++m_p) {
        m_p = plainRunEnd(m_p, m_end);
        if (m_p == m_end)
            return false;
        if (*m_p == '"') {
            ++m_p;
            // Only a string with text beyond ASCII is copied for Qt to check; a long ASCII string
            // costs no copy.
            return !beyondAscii || valueOf(start, m_p).has_value();
        }
        if (*m_p == '\\') {
            // The cursor ends on the escape's last character and the loop steps past it, so an
            // escaped quote does not close the string.
            if (!skipEscape())
                return false;
        } else {
            beyondAscii = true;
        }
    }
}

std::optional<QString> JsonScanner::memberName() {
    const char* start = m_p;
    if (!skipString())
        return std::nullopt;
    const std::optional<QJsonValue> name = valueOf(start, m_p);
    if (!name || !take(':'))
        return std::nullopt;
    return name->toString();
}

const char* JsonScanner::plainRunEnd(const char* p, const char* end) {
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    // For a byte v taken alone, (v - 1) & ~v has its top bit set only when v is 0: a quote gives
    // 0x22 ^ 0x22 = 0 and then 0xFF, an 'A' gives 0x63 and then 0x62 & 0x9C = 0. A borrow can also
    // mark the byte above a match, but not a word without one, so the byte loop below finds the
    // exact place.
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
    const char* start = m_p;
    if (m_p != m_end && *m_p == '-')
        ++m_p;
    const char* digits = m_p;
    // A leading zero stands alone: of `012` just the 0 is read, and the container walk then fails
    // on the 1 where it wants a comma or bracket.
    if (m_p != m_end && *m_p == '0')
        ++m_p;
    else
        skipDigits();
    bool integral = true;
    if (m_p != m_end && *m_p == '.') {
        ++m_p;
        skipDigits();
        integral = false;
    }
    if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        skipDigits();
        integral = false;
    }
    // The common case, a byte written as up to three digits, without a conversion.
    if (integral && digits == start && m_p > start && m_p - start <= 3) {
        // `255` goes 2, 25, 255. Values up to 999 can come out, so the caller checks the range.
        int value = 0;
        for (const char* d = start; d != m_p; ++d)
            value = value * 10 + (*d - '0');
        return value;
    }
    // An empty run or a lone minus sign gets this far and is refused by the conversion.
    bool ok = false;
    const double value = QByteArray::fromRawData(start, m_p - start).toDouble(&ok);
    if (!ok || std::isinf(value))
        return std::nullopt;
    return value;
}

void JsonScanner::skipDigits() {
    while (m_p != m_end && isDigit(*m_p))
        ++m_p;
}

void JsonScanner::skipSpace() {
    while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
        ++m_p;
}

bool JsonScanner::skipWord(const char* word) {
    for (const char* w = word; *w; ++w, ++m_p) {
        if (m_p == m_end || *m_p != *w)
            return false;
    }
    return true;
}

bool JsonScanner::skipEscape() {
    if (++m_p == m_end)
        return false;
    if (*m_p != 'u')
        return true;
    for (int i = 0; i < 4; ++i) {
        if (++m_p == m_end || !std::isxdigit(static_cast<unsigned char>(*m_p)))
            return false;
    }
    return true;
}

bool JsonScanner::skipContainer(char close, int depth, bool object) {
    ++m_p;
    if (take(close))
        return true;
    // After a comma another member must follow: in `[1,]` the value walk meets the bracket, finds
    // no number and fails.
    do {
        if (object && !(skipString() && take(':')))
            return false;
        if (!skipValue(depth + 1))
            return false;
    } while (take(','));
    return take(close);
}
