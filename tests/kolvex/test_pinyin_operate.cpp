/*
 * Checks two text conversions: passwords to Base64 and back, and Chinese names to the first
 * letters of their pinyin. The password tests pin the exact encoded text as well as the round
 * trip, so text that is already encoded stays readable. The initials are tested in three layers:
 * the lookup of one two-byte code, the walk over a GBK byte string, and the wrapper that takes a
 * QString and gives ASCII. Functions ending in _data fill the rows that the test of the same name
 * then runs through one by one.
 */
#include "LegacyTextCodec.h"
#include "uPinYinOperate.h"

#include <QtTest>

class TestPinYinOperate : public QObject {
    Q_OBJECT
private slots:
    void passwordRoundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("ascii") << "test";
        QTest::newRow("chinese") << "错题本密码：张三2015";
        QTest::newRow("symbols") << "a+b/c=d\r\n\t\"'";
        QTest::newRow("long") << QString(300, QChar(0x4E2D));
    }
    void passwordRoundTrip() {
        QFETCH(QString, text);
        QCOMPARE(DecodePassword(EncodePassword(text)), text);
    }

    void passwordTextIsBase64InLinesOf76() {
        QCOMPARE(EncodePassword(""), QString());
        QCOMPARE(EncodePassword("test"), QString("dGVzdA=="));
        // The three UTF-8 bytes E5 BC A0 give four characters without padding, so the text is
        // encoded as UTF-8, not as GBK.
        QCOMPARE(EncodePassword("张"), QString("5byg"));
        const QString one = EncodePassword(QString(57, 'a')); // 57 bytes: exactly one line
        QCOMPARE(one.size(), 76);
        QVERIFY(!one.contains('\n'));
        // 58 bytes make 80 characters: 76 on the first line, then the break, then the last 4.
        const QString two = EncodePassword(QString(58, 'a'));
        QCOMPARE(two.indexOf("\r\n"), 76);
        QCOMPARE(two.count("\r\n"), 1);
        QVERIFY(!two.endsWith("\n"));
        QCOMPARE(EncodePassword(QString(114, 'a')).count("\r\n"), 1); // 152 characters, no tail
    }

    void decodingSkipsLineBreaks() {
        // The break falls between "dGVz" (tes) and "dA==" (t); in the next check one also follows
        // the padding.
        QCOMPARE(DecodePassword("dGVz\r\ndA=="), QString("test"));
        QCOMPARE(DecodePassword("dGVz\ndA==\r\n"), QString("test"));
    }

    void initialOfOneCode_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("initial");
        // Pairs such as B0C4/B0C5 and B4ED/B4EE sit on both sides of a change of letter. B2CE
        // gives S between two codes that give C. Zero means no initial, while a blank is the entry
        // of a character without a letter.
        const QList<QPair<int, char>> cases = {
            {0xB0A1, 'A'}, {0xB0C4, 'A'}, {0xB0C5, 'B'}, {0xB2CD, 'C'}, {0xB2CE, 'S'},
            {0xB2CF, 'C'}, {0xB4ED, 'C'}, {0xB4EE, 'D'}, {0xC5B6, 'O'}, {0xD7FE, 'Z'},
            {0xD8A1, 'C'}, {0xD8FE, 'G'}, {0xE2BB, ' '}, {0xECEA, ' '}, {0xF2AE, ' '},
            {0xF7A1, 'A'}, {0xF7FE, 'Z'}, {0xAFA1, 0},   {0xA1A4, 0},   {0xF8A1, 0},
            {0x86B4, 0},   {0xD840, 0},   {0xD8FF, 0},   {0xB140, 'B'}, {0xB040, 0},
            {0xB2FF, 0}};
        for (const auto& [code, initial] : cases)
            QTest::newRow(qPrintable(QString::number(code, 16).toUpper())) << code << int(initial);
    }
    void initialOfOneCode() {
        QFETCH(int, code);
        QFETCH(int, initial);
        // The high byte is the lead and the low byte the trail, so B0A1 is passed as B0 and A1.
        // Compared as int, a failure prints numbers even for the zero result.
        QCOMPARE(int(GetPinYinInitial(uchar(code >> 8), uchar(code & 0xFF))), initial);
    }

    void initialsOfTexts_data() {
        QTest::addColumn<QByteArray>("gbk");
        QTest::addColumn<QByteArray>("initials");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("张三A1") << LegacyTextCodec::toGbk("张三A1") << QByteArray("ZSA1");
        QTest::newRow("参加") << LegacyTextCodec::toGbk("参加") << QByteArray("SJ");
        // A lead byte at the end has no trail to form a character with, so it is copied as it is.
        QTest::newRow("single byte B0") << QByteArray("\xB0") << QByteArray("\xB0");
        QTest::newRow("letter then B0") << QByteArray("x\xB0") << QByteArray("x\xB0");
        QTest::newRow("case and blanks kept") << LegacyTextCodec::toGbk("Li 李 a") << QByteArray("Li L a");
        QTest::newRow("three blank entries")
            << QByteArray("\xE2\xBB\xEC\xEA\xF2\xAE") << QByteArray("   ");
        // Characters of the GBK extension (lead bytes 81 to A0) give no initial and leave the
        // characters after them in step.
        QTest::newRow("张喆三") << LegacyTextCodec::toGbk("张喆三") << QByteArray("ZS");
        QTest::newRow("王堃") << LegacyTextCodec::toGbk("王堃") << QByteArray("W");
        // 86 B4 must be skipped as a pair. A step of one byte would read B4 D5 as a character and
        // lose 张.
        QTest::newRow("lead 86 before 张") << QByteArray("\x86\xB4\xD5\xC5") << QByteArray("Z");
        // The trail 41 is also the ASCII letter A; it belongs to the pair and must not show up in
        // the result.
        QTest::newRow("lead 9F before ascii") << QByteArray("\x9F\x41Z") << QByteArray("Z");
        QTest::newRow("李·明") << LegacyTextCodec::toGbk("李·明") << QByteArray("LM");
        QTest::newRow("punctuation") << LegacyTextCodec::toGbk("（张）") << QByteArray("Z");
        QTest::newRow("level 2") << LegacyTextCodec::toGbk("鑫淼焱") << QByteArray("XMY");
    }
    void initialsOfTexts() {
        QFETCH(QByteArray, gbk);
        QFETCH(QByteArray, initials);
        QCOMPARE(GetPinYinInitials(gbk), initials);
    }

    // Every character of both levels has a letter (A to Z but never I, U or V, which start no
    // reading), except the three radicals without one; a slip in the table shows here.
    void everyCharacterHasALetter() {
        // 72 lead bytes times 94 trail bytes, less the 5 codes skipped below, makes 6763
        // characters.
        int blanks = 0;
        for (int lead = 0xB0; lead <= 0xF7; ++lead) {
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                if (lead == 0xD7 && trail >= 0xFA)
                    continue; // unassigned codes at the end of level 1
                const char c = GetPinYinInitial(uchar(lead), uchar(trail));
                if (c == ' ') {
                    ++blanks;
                    continue;
                }
                QVERIFY2(
                    c >= 'A' && c <= 'Z' && c != 'I' && c != 'U' && c != 'V',
                    qPrintable(
                        QString("%1%2 gives %3").arg(lead, 0, 16).arg(trail, 0, 16).arg(int(c))));
            }
        }
        // These are E2BB, ECEA and F2AE, the blank rows of initialOfOneCode.
        QCOMPARE(blanks, 3);
    }

    void storedInitialsAreAscii_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("张三") << "张三"
                              << "ZS";
        QTest::newRow("张喆三") << "张喆三"
                                << "ZS";
        // The emoji is two UTF-16 units but yields a single question mark.
        QTest::newRow("emoji") << "王😀五"
                               << "W?W";
        QTest::newRow("euro, a single GBK byte") << "李€"
                                                 << "L";
        // The euro's single byte must not take the first byte of 李 as its trail, or the L would be
        // lost.
        QTest::newRow("euro first") << "€李"
                                    << "L";
        QTest::newRow("empty") << ""
                               << "";
    }
    void storedInitialsAreAscii() {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        const QString result = pinYinInitialsOf(name);
        QCOMPARE(result, initials);
        for (QChar c : result)
            QVERIFY(c.unicode() < 0x80);
    }
};

QTEST_GUILESS_MAIN(TestPinYinOperate)
#include "test_pinyin_operate.moc"
