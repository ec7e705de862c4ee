/*
 * Reads selected members of a JSON request body without building a document of the whole. One pass
 * checks the syntax and notes where each wanted value begins and ends; type, value, base64 and
 * forEachElement then work on those ranges when asked. The ranges point into the body's own
 * buffer, so the body must stay alive and unchanged while the object is in use.
 */
#include "JsonBase64Reader.h"

#include "Base64Text.h"
#include "JsonScanner.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 turns upper case into lower, so "F" and "f" both give 15. Other characters
    // aren't caught here, so the caller must pass a hex digit.
    return (c | 0x20) - 'a' + 10;
}

// The character an escape stands for, as Qt's JSON reader reads it; `p` is at the backslash and
// is left at the escape's last character. The body has been checked as JSON already.
char16_t escaped(const char*& p) {
    switch (*++p) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'u': {
        char16_t unit = 0;
        // Each digit moves the earlier ones up by four bits: 0041 ends as 0x41, "A".
        for (int i = 0; i < 4; ++i)
            unit = char16_t(unit << 4 | hexValue(*++p));
        return unit;
    }
    default: // '"', '\\', '/' and any other character stand for themselves
        return char16_t(static_cast<unsigned char>(*p));
    }
}

} // namespace

JsonBase64Reader::Result JsonBase64Reader::read(const QByteArray& body, const QStringList& wanted) {
    JsonScanner scanner(body.constData(), body.constData() + body.size());
    Result result;
    switch (scanner.documentKind()) {
    case JsonScanner::Document::Array:
        result.verdict = Verdict::NotAnObject;
        return result;
    case JsonScanner::Document::NotJson:
        return result;
    case JsonScanner::Document::Object:
        break;
    }
    result.object.m_wanted = wanted;
    // Text after the closing brace makes the read fail too. On failure the members gathered so far
    // are dropped, so no half-read object gets out.
    if (readObject(scanner, 1, &result.object) && scanner.atEnd())
        result.verdict = Verdict::Read;
    else
        result.object.m_members.clear();
    return result;
}

bool JsonBase64Reader::readObject(JsonScanner& scanner, int depth, Object* object) {
    scanner.take('{');
    if (scanner.take('}'))
        return true;
    do {
        const std::optional<QString> key = scanner.memberName();
        if (!key)
            return false;
        scanner.skipSpace();
        const char* valueStart = scanner.position();
        // Skipping also checks the value, so a fault inside an unwanted member still fails the
        // read.
        if (!scanner.skipValue(depth))
            return false;
        if (!object->m_wanted.contains(*key))
            continue;
        // For a repeated name the last value wins: {"a":1,"a":2} keeps one member, with 2.
        object->m_members.removeIf([&key](const Object::Member& m) { return m.name == *key; });
        object->m_members.append({*key, valueStart, scanner.position()});
    } while (scanner.take(','));
    return scanner.take('}');
}

const JsonBase64Reader::Object::Member* JsonBase64Reader::Object::find(const QString& name) const {
    for (const Member& member : m_members) {
        if (member.name == name)
            return &member;
    }
    return nullptr;
}

QJsonValue::Type JsonBase64Reader::Object::type(const QString& name) const {
    const Member* member = find(name);
    if (!member)
        return QJsonValue::Undefined;
    // The first character is enough to tell the type, because the range starts after any blanks
    // and the value has passed the syntax check. What remains for the default is a number.
    switch (*member->begin) {
    case '"': return QJsonValue::String;
    case '[': return QJsonValue::Array;
    case '{': return QJsonValue::Object;
    case 't':
    case 'f': return QJsonValue::Bool;
    case 'n': return QJsonValue::Null;
    default: return QJsonValue::Double;
    }
}

QJsonValue JsonBase64Reader::Object::value(const QString& name) const {
    const Member* member = find(name);
    if (!member)
        return QJsonValue(QJsonValue::Undefined);
    return JsonScanner::valueOf(member->begin, member->end).value_or(QJsonValue::Undefined);
}

std::optional<QByteArray> JsonBase64Reader::Object::base64(const QString& name) const {
    if (type(name) != QJsonValue::String)
        return std::nullopt;
    const Member* member = find(name);
    const char* last = member->end - 1; // the closing quote
    Base64Text::Decoder decoder(last - member->begin);
    for (const char* p = member->begin + 1;;) {
        const char* run = JsonScanner::plainRunEnd(p, last);
        if (!decoder.add(p, run))
            return std::nullopt;
        if (run == last)
            break;
        if (*run != '\\')
            return std::nullopt; // text beyond ASCII: valid JSON here, but never Base64
        // Escapes matter even in Base64, since an encoder may write "/" as "\/". The escape is
        // left at its last character, hence the step forward after the add.
        p = run;
        const char16_t unit = escaped(p);
        if (!decoder.add(unit))
            return std::nullopt;
        ++p;
    }
    return decoder.finish();
}

// Calls visit once per element, in order, with null for one that isn't an object. The pointer is
// valid only during the call, as the element is a local of the loop.
void JsonBase64Reader::Object::forEachElement(
    const QString& name, const std::function<void(const Object*)>& visit) const {
    if (type(name) != QJsonValue::Array)
        return;
    const Member* member = find(name);
    JsonScanner scanner(member->begin, member->end);
    scanner.take('[');
    if (scanner.take(']'))
        return;
    do {
        if (scanner.peek('{')) {
            Object element;
            element.m_wanted = m_wanted;
            // The result can be ignored, because the first pass has already checked this text as
            // part of the array.
            JsonBase64Reader::readObject(scanner, 2, &element);
            visit(&element);
        } else {
            scanner.skipValue(1);
            visit(nullptr);
        }
    } while (scanner.take(','));
}
