/*
 * Checks the codec that tells UTF-8, UTF-16 and GBK bytes apart by content. One settings text is
 * turned into many byte forms, some damaged, and each row names the encoding and the text that
 * decode must give back. The smaller tests call fromUtf8, fromGbk and toGbk directly with fixed
 * bytes, which pins down the count of dropped bytes and the GBK output that the table rows build
 * on.
 */
#include "LegacyTextCodec.h"

#include <QtTest>

// Settings files and label files come from Windows in any of three encodings; a few damaged
// bytes must never make the whole file read as another encoding.
class TestLegacyTextCodec : public QObject {
    Q_OBJECT

    // A settings file as the notebook ships it, with Chinese on most lines.
    static QString settingsText() {
        // The character 教 must occur just once here: a row below breaks its first occurrence in
        // the bytes but replaces every occurrence in the expected text.
        return QStringLiteral("[System]\r\nCaption=Quorvan错题本（教师版）\r\n"
                              "[Const]\r\nNianJi=一年级,二年级,三年级,初一,初二,高三\r\n"
                              "XueQi=上学期,下学期\r\nXueKe=语文,数学,英语,物理\r\n");
    }

private slots:
    void decodesByContent_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("text");
        const QString text = settingsText();
        const QByteArray gbk = LegacyTextCodec::toGbk(text);
        QTest::newRow("clean UTF-8") << text.toUtf8() << int(LegacyTextCodec::Encoding::Utf8) << text;
        QTest::newRow("UTF-8 with a stray 0xFF")
            << text.toUtf8() + "; note\xFF\r\n" << int(LegacyTextCodec::Encoding::Utf8)
            << text + "; note\r\n";
        QByteArray damagedUtf8 = text.toUtf8();
        // The three bytes are 教 in UTF-8. With the middle one overwritten, the lead byte and the
        // last byte no longer belong to a character and are dropped, while the x between them
        // survives as a letter.
        const qsizetype inChar = damagedUtf8.indexOf("\xE6\x95\x99"); // 教
        damagedUtf8[inChar + 1] = 'x'; // a broken sequence in the middle
        QString lostOne = text;
        lostOne.replace(QStringLiteral("教"), QStringLiteral("x"));
        QTest::newRow("UTF-8 with a broken character")
            << damagedUtf8 << int(LegacyTextCodec::Encoding::Utf8) << lostOne;
        QTest::newRow("UTF-8 with its mark")
            << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << int(LegacyTextCodec::Encoding::Utf8)
            << text;
        QTest::newRow("real GBK") << gbk << int(LegacyTextCodec::Encoding::Gbk) << text;
        QTest::newRow("GBK with a stray 0xFF")
            << gbk + "; note\xFF\r\n" << int(LegacyTextCodec::Encoding::Gbk) << text + "; note\r\n";
        // Each of the two characters takes two GBK bytes, so three bytes hold 化 and half of 学; the
        // half is dropped.
        QTest::newRow("GBK cut inside a character")
            << gbk + LegacyTextCodec::toGbk(QStringLiteral("化学")).left(3)
            << int(LegacyTextCodec::Encoding::Gbk) << text + QStringLiteral("化");
        QTest::newRow("UTF-8 cut inside a character")
            << text.toUtf8() + QStringLiteral("化").toUtf8().left(2)
            << int(LegacyTextCodec::Encoding::Utf8) << text;
        // Both arrays start with their byte order mark, then take each code unit in their own
        // order: "[" (0x005B) becomes 5B 00 in le and 00 5B in be.
        QByteArray le("\xFF\xFE");
        QByteArray be("\xFE\xFF");
        for (QChar c : text) {
            const char16_t u = c.unicode();
            le += char(u & 0xFF);
            le += char(u >> 8);
            be += char(u >> 8);
            be += char(u & 0xFF);
        }
        QTest::newRow("UTF-16 LE with its mark") << le << int(LegacyTextCodec::Encoding::Utf16) << text;
        QTest::newRow("UTF-16 BE with its mark") << be << int(LegacyTextCodec::Encoding::Utf16) << text;
        QTest::newRow("empty") << QByteArray() << int(LegacyTextCodec::Encoding::Utf8) << QString();
    }
    void decodesByContent() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(QString, text);
        // Starts at a value that most rows do not expect, so a decode that left it unset would
        // fail them.
        LegacyTextCodec::Encoding used = LegacyTextCodec::Encoding::Utf16;
        QCOMPARE(LegacyTextCodec::decode(bytes, &used), text);
        QCOMPARE(int(used), encoding);
    }

    void countsTheBytesItDrops() {
        qsizetype bad = -1;
        // The literal is split because b is a hex digit and would be read as part of the \xFE
        // escape. FF, FE and the unfinished C3 make three dropped bytes.
        QCOMPARE(LegacyTextCodec::fromUtf8("a\xFF\xFE" "b\xC3", &bad), QStringLiteral("ab"));
        QCOMPARE(bad, 3);
        QCOMPARE(LegacyTextCodec::fromUtf8("\xC0\xAF", &bad), QString()); // overlong "/"
        QCOMPARE(bad, 2);
        QCOMPARE(LegacyTextCodec::fromUtf8("\xED\xA0\x80", &bad), QString()); // a surrogate
        QCOMPARE(bad, 3);
        QCOMPARE(LegacyTextCodec::fromGbk("\xD5\xC5\xFF\xC8\xFD", &bad), QStringLiteral("张三"));
        QCOMPARE(bad, 1);
    }

    void writesGbk() {
        QCOMPARE(LegacyTextCodec::toGbk(QStringLiteral("张三")), QByteArray("\xD5\xC5\xC8\xFD"));
        // The lead byte 0x86 lies below the GB2312 range, so this character needs the wider GBK
        // table.
        QCOMPARE(LegacyTextCodec::toGbk(QStringLiteral("喆")), QByteArray("\x86\xB4"));
        QCOMPARE(LegacyTextCodec::toGbk(QStringLiteral("A1 ")), QByteArray("A1 "));
        QCOMPARE(LegacyTextCodec::toGbk(QString()), QByteArray());
        // The emoji is two UTF-16 code units but must give a single question mark.
        QCOMPARE(LegacyTextCodec::toGbk(QStringLiteral("a😀b")), QByteArray("a?b"));
    }
};

QTEST_APPLESS_MAIN(TestLegacyTextCodec)
#include "test_legacy_text_codec.moc"
