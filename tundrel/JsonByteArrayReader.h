#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Reads a JSON object whose member `arrayName` is an array of byte numbers straight from the
// request's text: digits, signs, points, commas and white space become one byte an element,
// without a JSON value per element, so that a body of millions of elements costs about half its
// size again instead of tens of times its size. Every other member is checked as JSON; only the
// members named in `keep` are returned as values.
//
// The verdicts are those of a full JSON parse followed by the element check: a body that is not
// JSON at all is NotJson even when an element before the fault was out of range.
class JsonByteArrayReader {
public:
    enum class Verdict {
        Read,          // `members` and, when the member was an array, `bytes`
        NotJson,       // the body is not valid JSON
        NotAnObject,   // valid JSON, but not an object
        NotAByte       // an element of the array is not a number from 0 to 255 (integral)
    };
    struct Result {
        Verdict verdict = Verdict::NotJson;
        QJsonObject members;              // the kept members (also `arrayName` when not an array)
        std::optional<QByteArray> bytes;  // the array's bytes, when it was an array
    };

    static Result read(const QByteArray& body, const QString& arrayName, const QStringList& keep);
};
