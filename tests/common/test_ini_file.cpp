/*
 * Writes small files byte for byte into a temporary folder, loads them through IniFile and
 * compares both the values found and the bytes that save() leaves behind. The files of all tests
 * share one folder, so each test uses file names of its own. Values are checked as optionals where
 * a missing key must be told from an empty one.
 */
#include "IniFile.h"

#include <QtTest>

// The ini engine on its own: what it keeps of a file, how it finds names, which encodings it
// reads and that a failed write leaves the old file alone.
class TestIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A failed check in here ends only this helper, not the test that called it; the test is still
    // marked as failed.
    void writeBytes(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // A file that cannot be opened gives empty bytes, the same as an empty file.
    QByteArray readBytes(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void missingFileIsEmpty() {
        IniFile ini(path("missing.ini"));
        // A missing file is no error: load() succeeds and leaves no sections, which is what a
        // first start needs.
        QVERIFY(ini.load());
        QVERIFY(ini.sectionNames().isEmpty());
        QVERIFY(!ini.value("System", "Skin").has_value());
        QCOMPARE(ini.readString("System", "Skin", "dflt"), QString("dflt"));
    }

    void namesIgnoreCaseAndFirstKeyWins() {
        // Two rules in one file: the blanks around the first SKIN and its value are dropped and
        // the later skin=b loses, while TileTitle stands in a second [System] that lookups do not
        // reach.
        writeBytes("case.ini", "[system]\nSKIN = a.skinres \nskin=b\n[System]\nTileTitle=x\n");
        IniFile ini(path("case.ini"));
        QVERIFY(ini.load());
        QCOMPARE(ini.value("System", "Skin"), std::optional<QString>("a.skinres"));
        // Like the profile functions, the first section of a name is the one that counts.
        QVERIFY(!ini.value("SYSTEM", "TileTitle").has_value());
    }

    void valuesAreLiteral_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("value");
        // Outer quotes belong to the value. Were they stripped, this list would lose the quote
        // that opens its first item and the one that closes its last.
        QTest::newRow("enclosing quotes kept")
            << QByteArray("K=\"初 1\",小2,\"高 3\"") << "\"初 1\",小2,\"高 3\"";
        QTest::newRow("equals sign inside") << QByteArray("K=a=b") << "a=b";
        QTest::newRow("semicolon inside") << QByteArray("K=a;b") << "a;b";
        QTest::newRow("empty") << QByteArray("K=") << "";
        QTest::newRow("crlf line end") << QByteArray("K=v\r") << "v";
    }
    void valuesAreLiteral() {
        QFETCH(QByteArray, line);
        QFETCH(QString, value);
        writeBytes("literal.ini", "[S]\n" + line + "\n");
        IniFile ini(path("literal.ini"));
        QVERIFY(ini.load());
        QCOMPARE(ini.value("S", "K"), std::optional<QString>(value));
    }

    void colonKeysKeepTheirColon() {
        writeBytes("colon.ini", "[ImportWord]\nCurQuestionFile:=/a.docx\n");
        IniFile ini(path("colon.ini"));
        QVERIFY(ini.load());
        QCOMPARE(ini.value("ImportWord", "CurQuestionFile:"), std::optional<QString>("/a.docx"));
        QVERIFY(!ini.value("ImportWord", "CurQuestionFile").has_value());
        // The name passed in already ends in a colon, so the written line has := in it. The new
        // key joins the existing section after its last key.
        ini.writeString("ImportWord", "CurAnswerFile:", "/b.docx");
        QVERIFY(ini.save());
        QCOMPARE(readBytes("colon.ini"),
                 QByteArray("[ImportWord]\nCurQuestionFile:=/a.docx\nCurAnswerFile:=/b.docx\n"));
    }

    void writingKeepsOtherLinesAndOrder() {
        // The blank line before [Tail] shows where an added key goes: A lands after Z, the
        // section's last key, and not after the blank line. The unknown section New goes to the
        // end of the file.
        writeBytes("keep.ini", "; written by hand\n[Other]\nx=1\n\n[S]\n; note\nB=old\nZ=z\n\n"
                               "[Tail]\ny=2\n");
        IniFile ini(path("keep.ini"));
        QVERIFY(ini.load());
        ini.writeString("S", "B", "new");
        ini.writeString("S", "A", "added");
        ini.writeString("New", "K", "v");
        QVERIFY(ini.save());
        QCOMPARE(readBytes("keep.ini"),
                 QByteArray("; written by hand\n[Other]\nx=1\n\n[S]\n; note\nB=new\nZ=z\nA=added\n"
                            "\n[Tail]\ny=2\n[New]\nK=v\n"));
    }

    void lineBreaksNeverBecomeKeys() {
        IniFile ini(path("breaks.ini"));
        // Written as it is, this value would add a [Backup] section with a key of its own. Each
        // break character becomes one blank, so the lone line feed gives one blank and the CR LF
        // pair gives two.
        ini.writeString("S", "K", "a\n[Backup]\r\nLastDate=x");
        QVERIFY(ini.save());
        IniFile back(path("breaks.ini"));
        QVERIFY(back.load());
        QCOMPARE(back.sectionNames(), QStringList{"S"});
        QCOMPARE(back.keyNames("S"), QStringList{"K"});
        QCOMPARE(back.value("S", "K"), std::optional<QString>("a [Backup]  LastDate=x"));
    }

    void encodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        const QString text = QStringLiteral("[Const]\r\nCurNianJi=小5\r\nCurXueKe=物理\r\n");
        QStringEncoder le(QStringEncoder::Utf16LE);
        QStringEncoder be(QStringEncoder::Utf16BE);
        // The encoder writes no byte order mark by default, so the mark is put in front by hand.
        QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE") + QByteArray(le.encode(text))
                                      << int(IniFile::Encoding::Utf16);
        QTest::newRow("utf-16be bom") << QByteArray("\xFE\xFF") + QByteArray(be.encode(text))
                                      << int(IniFile::Encoding::Utf16);
        QTest::newRow("utf-8") << text.toUtf8() << int(IniFile::Encoding::Utf8);
        QTest::newRow("utf-8 bom")
            << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << int(IniFile::Encoding::Utf8);
        // 小5 and 物理 in code page 936, as a Chinese Windows writes them.
        QTest::newRow("gbk") << QByteArray("[Const]\r\nCurNianJi=\xD0\xA1"
                                           "5\r\n"
                                           "CurXueKe=\xCE\xEF\xC0\xED\r\n")
                             << int(IniFile::Encoding::Gbk);
    }
    void encodings() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        writeBytes("enc.ini", bytes);
        IniFile ini(path("enc.ini"));
        QVERIFY(ini.load());
        QCOMPARE(int(ini.sourceEncoding()), encoding);
        QCOMPARE(ini.value("Const", "CurNianJi"), std::optional<QString>("小5"));
        QCOMPARE(ini.value("Const", "CurXueKe"), std::optional<QString>("物理"));
        // Whatever it was read from, it is written back as UTF-8.
        QVERIFY(ini.save());
        // The byte order mark and the carriage returns are gone as well: the file is written with
        // plain line feeds.
        QCOMPARE(readBytes("enc.ini"), QString("[Const]\nCurNianJi=小5\nCurXueKe=物理\n").toUtf8());
    }

    void damagedGbkStillLoads() {
        // 小物理 in GBK, then a lead byte followed by a byte no GBK character has, and a byte
        // that starts nothing.
        writeBytes("bad.ini", "[S]\nA=\xD0\xA1\xCE\xEF\xC0\xED\x81\x20x\nB=ok\xFF\n");
        IniFile ini(path("bad.ini"));
        QVERIFY(ini.load());
        QCOMPARE(int(ini.sourceEncoding()), int(IniFile::Encoding::Gbk));
        // Only the text before the damage is compared exactly. What stands in for the bad bytes is
        // left open; the x behind them and the ok of the next key must survive.
        QCOMPARE(ini.value("S", "A").value_or(QString()).left(3), QString("小物理"));
        QVERIFY(ini.value("S", "A").value_or(QString()).endsWith("x"));
        QVERIFY(ini.value("S", "B").value_or(QString()).startsWith("ok"));
    }

    void oversizedFileIsRefused() {
        // The section line, the key and the last line feed add 7 bytes to a value that alone fills
        // the limit, so the file is 7 bytes too large.
        writeBytes("big.ini", "[S]\nK=" + QByteArray(IniFile::kMaxFileSize, 'a') + "\n");
        IniFile ini(path("big.ini"));
        QVERIFY(!ini.load());
        QVERIFY(!ini.errorString().isEmpty());
        QVERIFY(ini.sectionNames().isEmpty());
    }

    void saveIntoMissingFolderFails() {
        writeBytes("plainfile", "x");
        // The path treats a plain file as a folder, so nothing can be created under it, whatever
        // rights the test runs with.
        IniFile ini(path("plainfile") + "/conf.ini");
        ini.writeString("S", "K", "v");
        QVERIFY(!ini.save());
        QVERIFY(!ini.errorString().isEmpty());
        QCOMPARE(readBytes("plainfile"), QByteArray("x"));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
