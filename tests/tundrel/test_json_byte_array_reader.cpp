/*
 * Holds the streaming reader of byte arrays written as JSON numbers to what a full parse by Qt
 * followed by a check of each element gives. Both sides produce the same Result type, and describe
 * turns it into text for comparison. Bodies come from a data file and from random damage to a
 * seed; deep nesting and an array of three million elements are tested on the streaming reader
 * alone.
 */
#include "JsonByteArrayReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

#include "RandomDamage.h"

using Verdict = JsonByteArrayReader::Verdict;

namespace {

// What a full parse by Qt's JSON reader followed by the element check makes of a body: the
// behaviour the streaming reader must keep.
JsonByteArrayReader::Result throughQt(const QByteArray& body) {
    JsonByteArrayReader::Result result;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        result.verdict = Verdict::NotJson;
        return result;
    }
    if (!document.isObject()) {
        result.verdict = Verdict::NotAnObject;
        return result;
    }
    const QJsonObject object = document.object();
    result.verdict = Verdict::Read;
    // An array under "file" is left out of the members, as its content goes into bytes; a "file"
    // of another type, such as a string, stays among them. Testing contains keeps an absent member
    // apart from a null one.
    for (const QString& key : {QStringLiteral("fileName"), QStringLiteral("file")}) {
        if (object.contains(key) && !(key == "file" && object.value(key).isArray()))
            result.members.insert(key, object.value(key));
    }
    if (object.value("file").isArray()) {
        QByteArray bytes;
        for (const QJsonValue& element : object.value("file").toArray()) {
            const double number = element.toDouble(-1);
            // 1.0 passes as 1, while 1.5 fails because int(1.5) is 1, and 256 fails on range. The
            // range tests come before the conversion, so a number too large for an int is never
            // converted.
            if (!element.isDouble() || number < 0 || number > 255 || number != int(number))
                result.verdict = Verdict::NotAByte;
            else
                bytes.append(char(int(number)));
        }
        // A bad element does not end the loop: [1,300,2] gives NotAByte together with the bytes 1
        // and 2. The streaming reader has to report those same bytes, since describe prints them
        // whatever the verdict.
        result.bytes = bytes;
    }
    return result;
}

JsonByteArrayReader::Result streamed(const QByteArray& body) {
    return JsonByteArrayReader::read(body, "file", {"fileName"});
}

// An empty array prints as nothing after "bytes" and an absent one as "none", so the two are told
// apart.
QString describe(const JsonByteArrayReader::Result& result) {
    return QString("verdict %1, members %2, bytes %3")
        .arg(int(result.verdict))
        .arg(QString::fromUtf8(QJsonDocument(result.members).toJson(QJsonDocument::Compact)))
        .arg(result.bytes ? QString::fromLatin1(result.bytes->toHex()) : QString("none"));
}

} // namespace

class TestJsonByteArrayReader : public QObject {
    Q_OBJECT
private slots:
    void readsLikeAFullParse_data() {
        QTest::addColumn<QByteArray>("body");
        QFile file(QStringLiteral(KX_TEST_SOURCE_DIR "/data/byte_array_bodies.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QByteArray> bodies{" \r\n\t{ \"file\" : [ 7 ,\n8\t] , \"fileName\" : \"b\" } \n"};
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.startsWith('#'))
                bodies << line;
        }
        for (const QByteArray& body : bodies)
            QTest::newRow(body.left(60).constData()) << body;
    }
    void readsLikeAFullParse() {
        QFETCH(QByteArray, body);
        const auto expected = throughQt(body);
        const auto got = streamed(body);
        QCOMPARE(describe(got), describe(expected));
    }

    // Mutated bodies: every verdict must still be the full parse's.
    void randomDamageIsJudgedLikeAFullParse() {
        // One more digit turns 255 into 2555, which is no byte, and a lost bracket makes the body
        // no JSON, so small edits reach different verdicts.
        const QByteArray seed = "{\"fileName\":\"x.jpg\",\"file\":[12,0,255, 7 ,1.0],\"k\":{\"a\":[true]}}";
        const QByteArray alphabet = "{}[],:\" 0123456789.-eE+tfnulx\\";
        QRandomGenerator random(24);
        for (int round = 0; round < 20000; ++round) {
            const QByteArray body = damaged(seed, alphabet, random);
            const QString expected = describe(throughQt(body));
            const QString got = describe(streamed(body));
            if (got != expected)
                QFAIL(qPrintable(QString("%1\n got %2\n qt  %3")
                                     .arg(QString::fromUtf8(body), got, expected)));
        }
    }

    void deepNestingIsRefusedWithoutACrash() {
        // One stack frame per bracket could exhaust the stack here, so the reader has to give up
        // at some depth even inside a member nobody asked for.
        const QByteArray body = "{\"fileName\":\"a\",\"x\":" + QByteArray(100000, '[') +
                                QByteArray(100000, ']') + ",\"file\":[1]}";
        QCOMPARE(streamed(body).verdict, Verdict::NotJson);
    }

    void millionsOfElementsBecomeBytes() {
        QByteArray body = "{\"fileName\":\"amp.bin\",\"file\":[";
        constexpr int count = 3'000'000;
        // The first element takes one byte, each later one two, and the ending two, which makes 2
        // * count + 1 in all; the reserve covers that without growing again.
        body.reserve(body.size() + 2 * count + 4);
        for (int i = 0; i < count; ++i)
            body.append(i ? ",0" : "0");
        body.append("]}");
        const auto got = streamed(body);
        QCOMPARE(got.verdict, Verdict::Read);
        QVERIFY(got.bytes);
        QCOMPARE(got.bytes->size(), count);
        // Together with the size this shows that every byte is zero, with none lost or altered.
        QCOMPARE(got.bytes->count('\0'), count);
        QCOMPARE(got.members.value("fileName").toString(), QString("amp.bin"));
    }
};

QTEST_GUILESS_MAIN(TestJsonByteArrayReader)
#include "test_json_byte_array_reader.moc"
