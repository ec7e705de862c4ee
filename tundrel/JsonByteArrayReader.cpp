/*
 * Walks the request body once with a JsonScanner, turning the elements of one named array into
 * bytes as they pass and building JSON values only for the members asked for. read() settles
 * bodies that are no object and hands the others to readObject(), which calls readBytes() for the
 * array. A fault in the syntax ends the walk at once, while an element that is no byte is only
 * remembered, because the text after it still decides whether the body is JSON.
 */
#include "JsonByteArrayReader.h"

#include "JsonScanner.h"

#include <QStringList>

namespace {

// The range is tested first, since converting a double that does not fit an int is undefined. 1e2
// passes as 100; 3.5 fails because the int is 3.
bool isByte(double number) {
    return number >= 0 && number <= 255 && number == int(number);
}

using Verdict = JsonByteArrayReader::Verdict;

// The array's elements into bytes. False when the text is not JSON; `byteFault` is set for an
// element that is JSON but not a byte.
bool readBytes(JsonScanner& scanner, QByteArray& bytes, bool& byteFault) {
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

JsonByteArrayReader::Result readObject(JsonScanner& scanner, qsizetype size, const QString& arrayName,
                                       const QStringList& keep);

} // namespace

JsonByteArrayReader::Result JsonByteArrayReader::read(const QByteArray& body,
                                                      const QString& arrayName,
                                                      const QStringList& keep) {
    JsonScanner scanner(body.constData(), body.constData() + body.size());
    switch (scanner.documentKind()) {
    case JsonScanner::Document::Array:
        return {Verdict::NotAnObject, {}, {}};
    case JsonScanner::Document::NotJson:
        return {Verdict::NotJson, {}, {}};
    case JsonScanner::Document::Object:
        break;
    }
    Result result = readObject(scanner, body.size(), arrayName, keep);
    // A failed walk may have filled members or bytes already, so an empty result replaces it.
    if (result.verdict == Verdict::NotJson)
        return {Verdict::NotJson, {}, {}};
    return result;
}

namespace {

JsonByteArrayReader::Result readObject(JsonScanner& scanner, qsizetype size, const QString& arrayName,
                                       const QStringList& keep) {
    JsonByteArrayReader::Result result;
    scanner.take('{');
    bool byteFault = false;
    if (!scanner.take('}')) {
        do {
            const std::optional<QString> name = scanner.memberName();
            if (!name)
                return result;
            const QString& key = *name;
            if (key == arrayName && scanner.peek('[')) {
                QByteArray bytes;
                bytes.reserve(size / 2 + 1); // an element takes at least two characters
                byteFault = false; // the later member stands, its faults with it
                if (!readBytes(scanner, bytes, byteFault))
                    return result;
                result.bytes = std::move(bytes);
                // An earlier member of this name that was no array left its value here; only one
                // of `bytes` and `members` may hold the name.
                result.members.remove(key);
                // In a do-while this jumps to the condition, so the comma is still taken.
                continue;
            }
            const char* valueStart = scanner.position();
            if (!scanner.skipValue(1))
                return result;
            if (key == arrayName || keep.contains(key)) {
                const std::optional<QJsonValue> value = JsonScanner::valueOf(valueStart, scanner.position());
                if (!value)
                    return result;
                result.members.insert(key, *value);
                if (key == arrayName) {
                    result.bytes.reset(); // the later member stands, as in a JSON object
                    byteFault = false;
                }
            }
        } while (scanner.take(','));
        if (!scanner.take('}'))
            return result;
    }
    // The verdict is still NotJson here, as in each early return above; text after the closing
    // brace leaves it so.
    if (!scanner.atEnd())
        return result;
    result.verdict = byteFault ? Verdict::NotAByte : Verdict::Read;
    return result;
}

} // namespace
