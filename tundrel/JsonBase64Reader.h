#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class JsonScanner;

// Reads a JSON object whose members carry pictures as Base64 text straight from the request's
// text: the body is checked as JSON once, each member named in `wanted` is kept as the place of
// its text in the body, and a Base64 member is decoded from there into bytes. A picture then
// costs its bytes, instead of a JSON value of its text and a UTF-16 copy of that besides.
//
// The verdicts, types and values are those of a full parse by Qt's JSON reader: a later member
// of the same name stands, and a body that is not JSON is NotJson whatever its members hold.
class JsonBase64Reader {
public:
    enum class Verdict {
        Read,        // `object` holds the wanted members
        NotJson,     // the body is not valid JSON
        NotAnObject  // valid JSON, but not an object
    };

    // An object of the body, its wanted members as places in the body's text (which must
    // outlive it).
    class Object {
    public:
        // Undefined for a member that is not there.
        QJsonValue::Type type(const QString& name) const;
        // The member as a JSON value, for the small ones (a name, a flag).
        QJsonValue value(const QString& name) const;
        // A string member's text as Base64 (strict, as Base64Text), its JSON escapes read on the
        // way; empty when it is not valid Base64 or not a string.
        std::optional<QByteArray> base64(const QString& name) const;
        // Visits the elements of an array member in order: an object element as such, any other
        // element as nullptr. Nothing when the member is no array.
        void forEachElement(const QString& name,
                            const std::function<void(const Object*)>& visit) const;

    private:
        friend class JsonBase64Reader;
        struct Member {
            QString name;
            const char* begin; // the value's first character
            const char* end;   // just after its last
        };
        const Member* find(const QString& name) const;

        QStringList m_wanted;
        QList<Member> m_members;
    };

    struct Result {
        Verdict verdict = Verdict::NotJson;
        Object object;
    };

    // `wanted`: the members kept, in this object and in the objects of its arrays.
    static Result read(const QByteArray& body, const QStringList& wanted);

private:
    // Reads the object at the scanner into `object`; false when it is not valid JSON.
    static bool readObject(JsonScanner& scanner, int depth, Object* object);
};
