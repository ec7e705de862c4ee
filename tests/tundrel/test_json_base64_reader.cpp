/*
 * Holds the streaming JSON and Base64 reader to the results of a full parse by Qt. Each body goes
 * through both readers, and each result is flattened into one text of the same format, so that
 * comparing two strings compares verdicts, member types, small values and decoded bytes at once.
 * The bodies come from a data file, from literals, and from random damage to good seeds. Two
 * further tests check the streaming reader against known results: pictures of many sizes and very
 * deep nesting.
 */
#include "Base64Text.h"
#include "JsonBase64Reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

#include "RandomDamage.h"

using Verdict = JsonBase64Reader::Verdict;

namespace {

// Both describe functions walk the names in this order at every level, so the order of members in
// a body does not affect the comparison.
const QStringList wanted{"fileName", "file", "files"};

// One object as the upload methods see it: each wanted member's type, a small member's value,
// and a string member's Base64 verdict and bytes.
QString describeMember(QJsonValue::Type type, const QJsonValue& value,
                       const std::optional<QByteArray>& base64) {
    // For {"fileName":"b"} the parts are "fileName:3=["b"] not base64; " and then "file:128; " and
    // "files:128; ", where 3 is QJsonValue's String and 128 its Undefined. An absent member
    // therefore differs from a null one, whose type is 0.
    QString text = QString::number(int(type));
    // The value is wrapped in an array because a QJsonDocument holds only an array or an object at
    // its top. The cut at 80 characters shortens just this copy; the decoded bytes below are
    // written in full.
    if (type == QJsonValue::String || type == QJsonValue::Double || type == QJsonValue::Bool)
        text += "=" + QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).left(80);
    // An empty text gives " base64 " with no hex after it, which stays distinct from " not
    // base64".
    if (type == QJsonValue::String)
        text += base64 ? " base64 " + QString::fromLatin1(base64->toHex()) : QString(" not base64");
    return text;
}

// What the methods made of a body so far: a full parse by Qt's JSON reader, then each Base64
// text decoded from the string's UTF-16 copy.
QString throughQt(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return "not JSON";
    if (!document.isObject())
        return "not an object";
    // A std::function with a name, because the lambda calls itself for objects inside arrays.
    const std::function<QString(const QJsonObject&)> describe = [&](const QJsonObject& object) {
        QString text;
        for (const QString& name : wanted) {
            const QJsonValue value = object.value(name);
            const auto base64 = value.isString() ? Base64Text::decode(value.toString())
                                                 : std::optional<QByteArray>();
            text += name + ":" + describeMember(value.type(), value, base64) + "; ";
            if (value.isArray()) {
                // Elements that are not objects leave a "- ", so their number and place are
                // compared although their values are not.
                for (const QJsonValue& element : value.toArray())
                    text += element.isObject() ? "{" + describe(element.toObject()) + "} " : "- ";
            }
        }
        return text;
    };
    return describe(document.object());
}

QString streamed(const QByteArray& body) {
    const JsonBase64Reader::Result read = JsonBase64Reader::read(body, wanted);
    if (read.verdict == Verdict::NotJson)
        return "not JSON";
    if (read.verdict == Verdict::NotAnObject)
        return "not an object";
    const std::function<QString(const JsonBase64Reader::Object&)> describe =
        [&](const JsonBase64Reader::Object& object) {
            QString text;
            for (const QString& name : wanted) {
                const QJsonValue::Type type = object.type(name);
                // Values are asked for only where describeMember prints them; for an array, an
                // object or an absent member the type alone is compared.
                const QJsonValue value = type == QJsonValue::String || type == QJsonValue::Double ||
                                                 type == QJsonValue::Bool
                                             ? object.value(name)
                                             : QJsonValue();
                text += name + ":" + describeMember(type, value, object.base64(name)) + "; ";
                // This runs for every wanted name, array or not, while the Qt side walks arrays
                // only. The texts agree only if a member that is not an array yields no elements
                // here. A null element stands for one that is not an object.
                object.forEachElement(name, [&](const JsonBase64Reader::Object* element) {
                    text += element ? "{" + describe(*element) + "} " : "- ";
                });
            }
            return text;
        };
    return describe(read.object);
}

} // namespace

class TestJsonBase64Reader : public QObject {
    Q_OBJECT
private slots:
    void readsLikeAFullParse_data() {
        QTest::addColumn<QByteArray>("body");
        QFile file(QStringLiteral(KX_TEST_SOURCE_DIR "/data/base64_bodies.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // These bodies hold control characters, line breaks or broken UTF-8 and are spelled out
        // here, since the data file is split at its line breaks and gives one body per line.
        QList<QByteArray> bodies{
            " \r\n\t{ \"file\" : \"AAEC\"\t, \"fileName\" : \"b\" } \n",
            "\xEF\xBB\xBF{\"fileName\":\"bom.jpg\",\"file\":\"AAEC\"}",
            "{\"fileName\":\"a\",\"file\":\"AA\xC3\xA9\"}",        // é: valid JSON, not Base64
            "{\"fileName\":\"a\",\"file\":\"AA\xC3\"}",            // cut UTF-8: not JSON
            "{\"fileName\":\"a\",\"file\":\"AA\\\xC3\xA9\"}",      // escaped é: not JSON
            "{\"fileName\":\"a\",\"file\":\"AA\x01\"}",            // control character
            QByteArray("{\"fileName\":\"a\",\"file\":\"AA\0C\"}", 29), // NUL inside the text
            "{\"fileName\":\"a\",\"file\":\"AA\x7F\"}",
            "{\"fileName\":\"a\",\"file\":\"AA\nEC\"}",            // a raw line break
        };
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.startsWith('#'))
                bodies << line;
        }
        // The row name is hex because the bodies contain bytes that do not print.
        for (const QByteArray& body : bodies)
            QTest::newRow(body.left(60).toHex().constData()) << body;
    }
    void readsLikeAFullParse() {
        QFETCH(QByteArray, body);
        QCOMPARE(streamed(body), throughQt(body));
    }

    // Mutated bodies, around pictures with escapes and padding: every verdict, every member and
    // every decoded byte must still be the full parse's.
    void randomDamageIsJudgedLikeAFullParse() {
        // Raw string literals, so the backslash escapes reach the readers undecoded and damage can
        // also hit the middle of an escape.
        const QList<QByteArray> seeds{
            R"({"fileName":"x.jpg","file":"/9j/\/+A\u0041Q==","k":{"a":["AAEC"]}})",
            R"({"files":[{"fileName":"a","file":"AAE="},{"file":"A\nA\tE\rC","fileName":"b"},3]})",
        };
        const QByteArray alphabet = "{}[],:\" AQ=+/9\\nrtu0A\t";
        // A fixed seed gives the same bodies on every run, so a failing round can be repeated.
        QRandomGenerator random(24);
        for (int round = 0; round < 20000; ++round) {
            const QByteArray body = damaged(seeds.at(round % seeds.size()), alphabet, random);
            const QString expected = throughQt(body);
            const QString got = streamed(body);
            // Compared by hand rather than with QCOMPARE, so that the failure message can show the
            // damaged body as well.
            if (got != expected)
                QFAIL(qPrintable(QString("%1\n got %2\n qt  %3")
                                     .arg(QString::fromUtf8(body), got, expected)));
        }
    }

    // Every kind of picture text a phone's encoder may send, against the decoder of the text.
    void picturesOfEverySizeDecodeExactly() {
        QRandomGenerator random(7);
        for (int size = 0; size < 200; ++size) {
            QByteArray bytes(size, Qt::Uninitialized);
            for (char& b : bytes)
                b = char(random.bounded(256));
            QByteArray text = bytes.toBase64();
            if (size % 3 == 1)
                text.replace("/", "\\/"); // as Java's JSON writer escapes it
            // The two conditions overlap on purpose of coverage: size 2 only loses its one padding
            // sign, size 4 only has its slashes escaped, and size 7 gets both. Size 12 has no
            // padding to lose.
            if (size % 5 == 2)
                text.replace(QByteArray("="), QByteArray()); // an encoder without padding
            const QByteArray body = "{\"fileName\":\"p.jpg\",\"file\":\"" + text + "\"}";
            const auto read = JsonBase64Reader::read(body, wanted);
            QCOMPARE(read.verdict, Verdict::Read);
            const auto decoded = read.object.base64("file");
            QVERIFY2(decoded, text.constData());
            QCOMPARE(*decoded, bytes);
        }
    }

    void deepNestingIsRefusedWithoutACrash() {
        // The brackets balance, so depth is the only ground for refusal; Qt's parser has a nesting
        // limit too. The deep member is not a wanted one, which shows that skipped values are held
        // to a limit as well.
        const QByteArray body = "{\"fileName\":\"a\",\"x\":" + QByteArray(100000, '[') +
                                QByteArray(100000, ']') + ",\"file\":\"AAEC\"}";
        QCOMPARE(streamed(body), QString("not JSON"));
    }
};

QTEST_GUILESS_MAIN(TestJsonBase64Reader)
#include "test_json_base64_reader.moc"
