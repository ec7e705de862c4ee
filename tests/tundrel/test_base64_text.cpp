/*
 * Checks the Base64 decoder from three sides: texts with known bytes, texts it must refuse, and a
 * round trip through Qt's encoder. QtTest pairs each test with the _data slot of the same name and
 * runs it once per row. A refusal is an empty optional, which is distinct from the empty array
 * that an empty text decodes to.
 */
#include "Base64Text.h"

#include <QRandomGenerator>
#include <QtTest>

class TestBase64Text : public QObject {
    Q_OBJECT
private slots:
    void decodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << "" << QByteArray();
        // '/' is 63 and 'w' is 48, so the byte is 63 * 4 + 48 / 16 = 255.
        QTest::newRow("one byte padded") << "/w==" << QByteArray("\xFF", 1);
        QTest::newRow("two bytes padded") << "AAE=" << QByteArray("\x00\x01", 2);
        QTest::newRow("three bytes") << "AAEC" << QByteArray("\x00\x01\x02", 3);
        QTest::newRow("unpadded") << "AAE" << QByteArray("\x00\x01", 2);
        QTest::newRow("line breaks of an encoder") << "aGVs\r\nbG8g\nd29y bGQ=\n"
                                                   << QByteArray("hello world");
    }
    void decodes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const auto decoded = Base64Text::decode(text);
        QVERIFY(decoded);
        QCOMPARE(*decoded, bytes);
    }

    void refuses_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("outside the alphabet") << "AA*C";
        QTest::newRow("URL alphabet") << "AA-_";
        QTest::newRow("Chinese") << QStringLiteral("AA错C");
        QTest::newRow("padding inside") << "AA==AAEC";
        QTest::newRow("too much padding") << "A===";
        // The fifth character starts a new group and brings only six bits, too few for a byte.
        QTest::newRow("single character group") << "AAECA";
        QTest::newRow("padding of a full group") << "AAEC=";
        QTest::newRow("half padded") << "AA=";
    }
    void refuses() {
        QFETCH(QString, text);
        QVERIFY(!Base64Text::decode(text));
    }

    void agreesWithQtOnRandomBytes() {
        QRandomGenerator generator(11);
        // Sizes 0 to 299 meet each remainder of three, so no, one and two padding signs all occur.
        for (int size = 0; size < 300; ++size) {
            QByteArray bytes(size, Qt::Uninitialized);
            for (char& b : bytes)
                b = char(generator.bounded(256));
            const auto decoded = Base64Text::decode(QString::fromLatin1(bytes.toBase64()));
            QVERIFY(decoded);
            QCOMPARE(*decoded, bytes);
        }
    }
};

QTEST_GUILESS_MAIN(TestBase64Text)
#include "test_base64_text.moc"
