/*
 * Drives TIniOptions through whole load and save cycles on one settings file in a temporary
 * program folder, and looks at the result from three sides: the members, the raw bytes and the
 * values as IniFile reads them. init() empties that folder before each test and points
 * KX_SECRET_DIR back at the first key folder. Passwords are the special case: they are sealed with
 * a key from that folder, so changing the folder plays the part of another user or of a key that
 * cannot be made.
 */
#include "CommaText.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "SecretProtector.h"
#include "uIniOptions.h"

#include <QDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Values of every kind that differ from the defaults, so a round trip shows that each key is
// read into the member it was written from.
QString changed(const QString& value, int index) {
    // The characters that have a meaning in an ini file (blank, equals sign, semicolon, brackets)
    // are put in on purpose. The index keeps the values apart, so two keys that are mixed up show:
    // "Office" at index 4 becomes 改4 =;[x]Off. An empty value gets a filler, so it changes too.
    return QStringLiteral("改%1 =;[x]%2").arg(index).arg(value.isEmpty() ? "空" : value.left(3));
}
int changed(int value, int index) {
    // The index again makes values differ between keys with the same default: 12 at index 5 gives
    // 36 + 1000 + 5 = 1041, and at index 6 it gives 1042.
    return value * 3 + 1000 + index;
}
// Without this overload a bool would go to the int version, whose non-zero result turns into true,
// and settings that are true by default would not change at all. The index is taken only so that
// all three can be called alike.
bool changed(bool value, int) {
    return !value;
}

// Keeps the file-size limit low for one scope, so a write runs out of room half-way.
struct FileSizeLimit {
    // Holds both the soft and the hard limit as they were, for the destructor to put back.
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit low = old;
        // Only the soft limit is lowered. The hard one stays, because a process without special
        // rights could not raise it again afterwards. The limit holds for the whole process, so
        // the scope should contain nothing but the write under test.
        low.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &low);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

} // namespace

class TestIniOptions : public QObject {
    Q_OBJECT

    QTemporaryDir m_appDir;
    // Not emptied between tests, unlike the program folder, so a key made by one test is there for
    // the next.
    QTemporaryDir m_secretDir;
    // Stands for the key folder of another user: what was sealed with the first folder's key
    // cannot be opened from here.
    QTemporaryDir m_otherSecretDir;

    QString iniPath() const { return m_appDir.filePath("conf_sv5.ini"); }

    void writeFile(const QByteArray& bytes) {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QByteArray readFile() const {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reads the file past TIniOptions, so a test sees the stored form, such as a sealed password,
    // and not the member's value. A missing key gives a marker text that no test expects, which
    // keeps it apart from an empty value.
    QString storedValue(const QString& section, const QString& key) const {
        IniFile ini(iniPath());
        ini.load();
        return ini.value(section, key).value_or("<missing>");
    }
    void useSecretDir(const QTemporaryDir& dir) {
        qputenv("KX_SECRET_DIR", QFile::encodeName(dir.path()));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_appDir.isValid() && m_secretDir.isValid() && m_otherSecretDir.isValid());
        // Set before any options are loaded, because defaults such as BackupDestDir are taken from
        // the program folder.
        ProgramFolder::overridePath(m_appDir.path());
    }
    // Qt Test calls this before every test function and every data row, so each starts without a
    // settings file.
    void init() {
        QDir app(m_appDir.path());
        for (const QString& name : app.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            QFileInfo(app.filePath(name)).isDir() ? QDir(app.filePath(name)).removeRecursively()
                                                  : QFile::remove(app.filePath(name));
        // Some tests point the variable elsewhere, and a failed check may leave them early;
        // setting it here keeps that from reaching the next test.
        useSecretDir(m_secretDir);
    }

    void newObjectIsEmpty() {
        TIniOptions options;
        QVERIFY(options.SystemSkin.isEmpty());
        QCOMPARE(options.SystemWindowState, 0);
        QCOMPARE(options.BackupAutoBackup, false);
        QVERIFY(options.DSServerConPassword.isEmpty());
        // Without an ini object nothing is read, and nothing breaks on writing.
        options.LoadSettings(nullptr);
        options.SaveSettings(nullptr);
        QVERIFY(options.SystemSkin.isEmpty());
    }

    // Loading with no file present succeeds, fills in the defaults and creates nothing; the file
    // appears only with the save.
    void firstStartGivesDefaultsAndWritesEveryKey() {
        TIniOptions options;
        QVERIFY(options.LoadFromFile(iniPath()));
        QCOMPARE(options.SystemSkin, QString("Metropolis.skinres"));
        QCOMPARE(options.SystemWindowState, 12);
        QCOMPARE(options.ConstPenColor, 255);
        QCOMPARE(options.CaptureMinimize, true);
        QCOMPARE(options.BackupLastDate, QString("test"));
        QCOMPARE(options.DSServerConPassword, QString("test"));
        QCOMPARE(options.BackupDestDir, ProgramFolder::path());
        QVERIFY(options.SystemContactInfo.startsWith("Quorvan错题本"));
        QVERIFY(!QFile::exists(iniPath()));

        QVERIFY(options.SaveToFile(iniPath()));
        QFile golden(QStringLiteral(KX_TEST_SOURCE_DIR) + "/data/conf_sv5_defaults.ini");
        QVERIFY(golden.open(QIODevice::ReadOnly));
        // The expected file holds placeholders for the two paths that depend on the machine and
        // the run, and they are filled in before comparing.
        const QString expected =
            QString::fromUtf8(golden.readAll())
                .replace("@APP@", ProgramFolder::path())
                .replace("@HOME@", QDir::homePath());
        const QString written = QString::fromUtf8(readFile());
        // Compared as lists of lines, so a failure names the first line that differs.
        QCOMPARE(written.split('\n'), expected.split('\n'));

        IniFile ini(iniPath());
        QVERIFY(ini.load());
        // The counts tie the written file to the settings table: a key that is dropped, or written
        // twice under one name, makes the sum differ from kKeyCount.
        QCOMPARE(ini.sectionNames().size(), TIniOptions::kSectionCount);
        int keys = 0;
        for (const QString& section : ini.sectionNames())
            keys += ini.keyNames(section).size();
        QCOMPARE(keys, TIniOptions::kKeyCount);
    }

    void roundTripOfEveryKey() {
        TIniOptions written;
        written.LoadFromFile(iniPath());
        int index = 0;
// KX_INI_SETTINGS expands the macro once per setting, and the overload of changed() is chosen by
// the member's type. A setting added to the table is thus covered here without further code.
#define KX_CHANGE(section, key, name, kind, def) written.name = changed(written.name, index++);
        KX_INI_SETTINGS(KX_CHANGE)
#undef KX_CHANGE
        QCOMPARE(index, TIniOptions::kKeyCount);
        QVERIFY(written.SaveToFile(iniPath()));

        TIniOptions read;
        QVERIFY(read.LoadFromFile(iniPath()));
        int differing = 0;
// Differences are counted and logged instead of checked one by one, since a failed check would end
// the test at the first and hide the rest.
#define KX_COMPARE(section, key, name, kind, def)                                                  \
    if (read.name != written.name) {                                                               \
        qWarning() << #name << read.name << written.name;                                          \
        ++differing;                                                                               \
    }
        KX_INI_SETTINGS(KX_COMPARE)
#undef KX_COMPARE
        QCOMPARE(differing, 0);
        // Saving what was read changes nothing in the file (protected passwords aside, which
        // get a fresh nonce each time).
        const auto withoutPasswords = [this] {
            QList<QByteArray> lines = readFile().split('\n');
            // Matches the password line of both the [DSServer] and the [DSClient] section, which
            // share the key name.
            lines.removeIf([](const QByteArray& line) { return line.startsWith("ConPassword="); });
            return lines;
        };
        const QList<QByteArray> first = withoutPasswords();
        QVERIFY(read.SaveToFile(iniPath()));
        QCOMPARE(withoutPasswords(), first);
        // One line per key and one per section, less the two password lines taken out, plus the
        // empty piece that split() gives after the last line feed.
        QCOMPARE(first.size(), TIniOptions::kKeyCount + TIniOptions::kSectionCount - 2 + 1);
    }

    void readingIntegersAndBooleans_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("windowState");
        QTest::addColumn<bool>("autoComplete");
        // The expected 12 and false are the defaults of the two settings, which is what a text
        // that is no number falls back to.
        QTest::newRow("not a number") << "WindowState=abc\nAutoComplete=yes" << 12 << false;
        QTest::newRow("decimal") << "WindowState=11\nAutoComplete=1" << 11 << true;
        QTest::newRow("any non-zero is true") << "WindowState=10\nAutoComplete=2" << 10 << true;
        QTest::newRow("negative") << "WindowState=-5\nAutoComplete=-1" << -5 << true;
        // 0x0B is 11, and 0x0 counts as a number and gives false.
        QTest::newRow("hex") << "WindowState=0x0B\nAutoComplete=0x0" << 11 << false;
        QTest::newRow("hex upper case") << "WindowState=0X1F\nAutoComplete=0x10" << 31 << true;
        QTest::newRow("hex without digits") << "WindowState=0x\nAutoComplete=0x" << 12 << false;
        QTest::newRow("empty") << "WindowState=\nAutoComplete=" << 12 << false;
        // The number must fill the whole text: 1a is not taken as 1, so AutoComplete stays false.
        QTest::newRow("trailing text") << "WindowState=12a\nAutoComplete=1a" << 12 << false;
        // 99999999999 does not fit into a 32-bit int, so the default is used and not a cut-off
        // number.
        QTest::newRow("too large") << "WindowState=99999999999\nAutoComplete=0" << 12 << false;
    }
    void readingIntegersAndBooleans() {
        QFETCH(QString, line);
        QFETCH(int, windowState);
        QFETCH(bool, autoComplete);
        const QStringList lines = line.split('\n');
        // The two lines of a row belong to different sections, the first to [System] and the
        // second to [Question].
        writeFile(("[System]\n" + lines[0] + "\n[Question]\n" + lines[1] + "\n").toUtf8());
        TIniOptions options;
        QVERIFY(options.LoadFromFile(iniPath()));
        QCOMPARE(options.SystemWindowState, windowState);
        QCOMPARE(options.QuestionAutoComplete, autoComplete);
        // The keys that were not in the file still get their defaults.
        QCOMPARE(options.SystemSkin, QString("Metropolis.skinres"));
        QCOMPARE(options.ExamPaperCurDuration, 90);
    }

    void booleanIsWrittenAsOneOrZero() {
        writeFile("[Question]\nAutoComplete=2\nSpellCheck=0x0\n");
        TIniOptions options;
        options.LoadFromFile(iniPath());
        QVERIFY(options.QuestionAutoComplete);
        QVERIFY(options.SaveToFile(iniPath()));
        // What is stored is the setting's value and not the text that was read: 2 comes back as 1,
        // and 0x0 as 0.
        QCOMPARE(storedValue("Question", "AutoComplete"), QString("1"));
        QCOMPARE(storedValue("Question", "SpellCheck"), QString("0"));
    }

    void listsKeepTheirQuotes_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("stored");
        QTest::newRow("item with blank") << QStringList{"小1", "初 1", "初2"} << "小1,\"初 1\",初2";
        QTest::newRow("first and last quoted")
            << QStringList{"初 1", "小2", "高 3"} << "\"初 1\",小2,\"高 3\"";
        QTest::newRow("empty item") << QStringList{"小1", "", "初2"} << "小1,\"\",初2";
        QTest::newRow("double quote inside")
            << QStringList{"\"重点\"班", "小2"} << "\"\"\"重点\"\"班\",小2";
        QTest::newRow("comma inside") << QStringList{"数,理", "化"} << "\"数,理\",化";
    }
    void listsKeepTheirQuotes() {
        QFETCH(QStringList, items);
        QFETCH(QString, stored);
        TIniOptions options;
        options.LoadFromFile(iniPath());
        // The list goes in as one comma text. The setting keeps it as plain text, and only the
        // callers split it.
        options.SetTextSetting("ConstNianJi", CommaText::join(items));
        QVERIFY(options.SaveToFile(iniPath()));
        QCOMPARE(storedValue("Const", "NianJi"), stored);
        // The line feed in front matters: without it the search would also match the end of a
        // CurNianJi line.
        QVERIFY(readFile().contains(("\nNianJi=" + stored + "\n").toUtf8()));

        TIniOptions back;
        QVERIFY(back.LoadFromFile(iniPath()));
        QCOMPARE(back.ConstNianJi, stored);
        QCOMPARE(CommaText::split(back.ConstNianJi), items);
    }

    void handEditedListSplitsAtBlanks() {
        writeFile("[Const]\nXueKe=数学 物理,化学\n");
        TIniOptions options;
        options.LoadFromFile(iniPath());
        // An unquoted blank separates items just as a comma does, so two names typed with a blank
        // between them become two items.
        QCOMPARE(CommaText::split(options.ConstXueKe), (QStringList{"数学", "物理", "化学"}));
    }

    void colonKeys() {
        // The first key has its colon and is found; the second lacks it and is passed over.
        writeFile("[ImportWord]\nCurQuestionFile:=/home/t/题.docx\nCurAnswerFile=/wrong.docx\n");
        TIniOptions options;
        options.LoadFromFile(iniPath());
        QCOMPARE(options.ImportWordCurQuestionFile, QString("/home/t/题.docx"));
        // Without its colon the key is another key: the setting keeps its default.
        QCOMPARE(options.ImportWordCurAnswerFile, QDir::homePath() + "/Test.docx");
        options.ImportWordCurAnswerFile = "/home/t/答.docx";
        QVERIFY(options.SaveToFile(iniPath()));
        const QByteArray file = readFile();
        QVERIFY(file.contains(QString("\nCurQuestionFile:=/home/t/题.docx\n").toUtf8()));
        QVERIFY(file.contains(QString("\nCurAnswerFile:=/home/t/答.docx\n").toUtf8()));
    }

    void encodingsOfOldFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Three settings of two kinds in two sections, so the number after the Chinese text shows
        // that the lines behind it were still split correctly.
        const QString text = QStringLiteral("[Const]\r\nCurNianJi=初 1\r\nCurXueKe=化学\r\n"
                                            "[System]\r\nWindowState=10\r\n");
        QStringEncoder le(QStringEncoder::Utf16LE);
        QTest::newRow("utf-16 bom") << QByteArray("\xFF\xFE") + QByteArray(le.encode(text));
        QTest::newRow("utf-8") << text.toUtf8();
        // 初 1 and 化学 in code page 936.
        QTest::newRow("gbk") << QByteArray("[Const]\r\nCurNianJi=\xB3\xF5 1\r\n"
                                           "CurXueKe=\xBB\xAF\xD1\xA7\r\n"
                                           "[System]\r\nWindowState=10\r\n");
    }
    void encodingsOfOldFiles() {
        QFETCH(QByteArray, bytes);
        writeFile(bytes);
        TIniOptions options;
        QVERIFY(options.LoadFromFile(iniPath()));
        QCOMPARE(options.ConstCurNianJi, QString("初 1"));
        QCOMPARE(options.ConstCurXueKe, QString("化学"));
        QCOMPARE(options.SystemWindowState, 10);
        QVERIFY(options.SaveToFile(iniPath()));
        // The save turns each of the encodings into UTF-8 with plain line feeds.
        QVERIFY(readFile().contains(QString("\nCurXueKe=化学\n").toUtf8()));
    }

    // A stray byte in a UTF-8 file costs that byte, never the whole file's Chinese.
    void strayByteInAUtf8File() {
        // The stray byte is made in two steps: the character U+00FF is encoded as C3 BF, and this
        // pair is then replaced by a single FF, which cannot occur in UTF-8. Put straight into the
        // text, it would have been encoded properly and damaged nothing.
        writeFile(QStringLiteral("[System]\r\nContactInfo=错题本（教师版）\r\n; note\xFF\r\n"
                                 "[Const]\r\nCurXueKe=化学\r\n")
                      .toUtf8()
                      .replace("\xC3\xBF", "\xFF"));
        QVERIFY(readFile().contains("note\xFF\r\n"));
        TIniOptions options;
        QVERIFY(options.LoadFromFile(iniPath()));
        QCOMPARE(options.SystemContactInfo, QString("错题本（教师版）"));
        QCOMPARE(options.ConstCurXueKe, QString("化学"));
        QVERIFY(options.SaveToFile(iniPath()));
        // The note line has lost only its bad byte, and the Chinese text before it is whole, so
        // the file was not taken for GBK because of that byte.
        QVERIFY(readFile().contains(QString("ContactInfo=错题本（教师版）\n; note\n").toUtf8()));
    }

    void unreadableFileIsMovedAsideAndNeverOverwritten() {
        // The comment text alone fills the size limit, so with the lines before it the file is too
        // large to load.
        const QByteArray big = "[System]\nSkin=mine\n; " + QByteArray(IniFile::kMaxFileSize, 'x');
        writeFile(big);
        // A save while the file is still there refuses to replace it.
        TIniOptions saver;
        QVERIFY(!saver.SaveToFile(iniPath()));
        QVERIFY(saver.lastError().contains(iniPath()));
        QCOMPARE(readFile(), big);

        TIniOptions options;
        QVERIFY(!options.LoadFromFile(iniPath()));
        // The end of the new name is not fixed, so the file is looked up by pattern. Exactly one
        // match shows that it was moved once.
        const QStringList aside =
            QDir(m_appDir.path()).entryList({"conf_sv5.ini.unreadable-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY(options.lastError().contains(iniPath()));
        // The message has to name both the old path and the new one, so that the user can find the
        // file again.
        QVERIFY(options.lastError().contains(m_appDir.filePath(aside.first())));
        QVERIFY(!QFile::exists(iniPath()));
        QFile moved(m_appDir.filePath(aside.first()));
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), big);
        QCOMPARE(options.SystemSkin, QString("Metropolis.skinres")); // the default
        // The run's settings then go into a new file beside it.
        QVERIFY(options.SaveToFile(iniPath()));
        QVERIFY(readFile().contains("[System]"));
    }

    void passwordThatCannotBeSealedIsReportedNotWritten() {
        TIniOptions options;
        options.LoadFromFile(iniPath());
        // A first password is sealed while the key folder still works, so there is a stored value
        // that the failing save below could spoil.
        options.setServerConPassword("first");
        QVERIFY(options.SaveToFile(iniPath()));
        const QString sealed = storedValue("DSServer", "ConPassword");
        QVERIFY(sealed.startsWith(SecretProtector::kPrefix));

        // The key's folder cannot be made: a file stands where its parent should be.
        QTemporaryDir blocked;
        QFile plainFile(blocked.filePath("file"));
        QVERIFY(plainFile.open(QIODevice::WriteOnly));
        plainFile.close();
        qputenv("KX_SECRET_DIR", QFile::encodeName(blocked.filePath("file/keys")));
        options.setServerConPassword("s3cr3t-Pass");
        options.DSClientConPassword = "client-Pass";
        options.SystemSkin = "still saved";
        // The save reports failure although it writes the file: the result speaks for the
        // passwords too, so false does not mean that nothing was stored.
        QVERIFY(!options.SaveToFile(iniPath()));
        QVERIFY2(options.lastError().contains(blocked.filePath("file/keys")),
                 qPrintable(options.lastError()));
        QVERIFY(options.lastError().contains("ConPassword"));
        const QByteArray file = readFile();
        QVERIFY(!file.contains("s3cr3t-Pass") && !file.contains("client-Pass"));
        // The Base64 form is looked for as well, since a password that is merely encoded would be
        // as good as readable.
        QVERIFY(!file.contains(QByteArray("s3cr3t-Pass").toBase64()));
        // The other settings were written; the stored password is the one sealed before.
        QCOMPARE(storedValue("System", "Skin"), QString("still saved"));
        QCOMPARE(storedValue("DSServer", "ConPassword"), sealed);
        // The client password had only its default so far, and that is stored as plain "test"; the
        // new one, which could not be sealed, does not replace it.
        QCOMPARE(storedValue("DSClient", "ConPassword"), QString("test"));
    }

    void unknownLinesSurviveASave() {
        writeFile("; kept\n[System]\nSkin=Office.skinres\nCustom=1\n[Mine]\nk=v\n");
        TIniOptions options;
        options.LoadFromFile(iniPath());
        QCOMPARE(options.SystemSkin, QString("Office.skinres"));
        QVERIFY(options.SaveToFile(iniPath()));
        IniFile ini(iniPath());
        QVERIFY(ini.load());
        QCOMPARE(ini.value("Mine", "k"), std::optional<QString>("v"));
        // Keys already in the file keep their places, the unknown Custom among them, and the
        // missing settings follow in table order, ContactInfo first.
        QCOMPARE(ini.keyNames("System").mid(0, 3), (QStringList{"Skin", "Custom", "ContactInfo"}));
        QVERIFY(readFile().startsWith("; kept\n"));
    }

    void oldBase64PasswordIsWrittenProtected() {
        writeFile("[DSServer]\nConPassword=c2VjcmV0\n[DSClient]\nConPassword=test\n");
        TIniOptions options;
        options.LoadFromFile(iniPath());
        // The text is handed out just as it stands in the file. Loading decodes nothing; only the
        // save changes how it is stored.
        QCOMPARE(options.DSServerConPassword, QString("c2VjcmV0"));
        QCOMPARE(options.serverConPassword(), QString("c2VjcmV0"));
        QCOMPARE(options.DSClientConPassword, QString("test"));
        QVERIFY(options.SaveToFile(iniPath()));

        const QString stored = storedValue("DSServer", "ConPassword");
        QVERIFY(stored.startsWith(SecretProtector::kPrefix));
        QVERIFY(!readFile().contains("c2VjcmV0"));
        // "test" stands for a password that is not set, so it is written as it is and not sealed.
        QCOMPARE(storedValue("DSClient", "ConPassword"), QString("test"));

        TIniOptions back;
        back.LoadFromFile(iniPath());
        QCOMPARE(back.DSServerConPassword, QString("c2VjcmV0"));
        QCOMPARE(back.DSClientConPassword, QString("test"));
        // The key file opens the sealed passwords, so it must give no rights to the group or to
        // others; the owner needs both reading and writing.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        const QFile::Permissions key = QFile::permissions(SecretProtector::keyFile());
        QVERIFY(key.testFlag(QFile::ReadOwner) && key.testFlag(QFile::WriteOwner));
        QCOMPARE(key & others, QFile::Permissions());
    }

    void passwordOfAnotherUserReadsAsUnset() {
        TIniOptions options;
        options.LoadFromFile(iniPath());
        options.setServerConPassword("b3RoZXI=");
        options.DSClientConPassword = "Y2xpZW50";
        QVERIFY(options.SaveToFile(iniPath()));

        useSecretDir(m_otherSecretDir);
        TIniOptions elsewhere;
        elsewhere.LoadFromFile(iniPath());
        // A sealed value that the current key cannot open reads as the default "test", not as an
        // error and not as the sealed text.
        QCOMPARE(elsewhere.DSServerConPassword, QString("test"));
        QCOMPARE(elsewhere.DSClientConPassword, QString("test"));

        useSecretDir(m_secretDir);
        // Back with the first key both passwords open again, so the load under the other key has
        // left the file as it was.
        TIniOptions home;
        home.LoadFromFile(iniPath());
        QCOMPARE(home.DSServerConPassword, QString("b3RoZXI="));
        QCOMPARE(home.DSClientConPassword, QString("Y2xpZW50"));
    }

    void damagedProtectedPasswordReadsAsUnset() {
        // The prefix is right but what follows is no valid sealed value, so the text is recognized
        // as protected and then fails to open.
        writeFile(QByteArray("[DSServer]\nConPassword=") + SecretProtector::kPrefix + "AAAA!\n");
        TIniOptions options;
        options.LoadFromFile(iniPath());
        QCOMPARE(options.DSServerConPassword, QString("test"));
    }

    void failedWriteKeepsTheOldFile() {
        TIniOptions options;
        options.LoadFromFile(iniPath());
        QVERIFY(options.SaveToFile(iniPath()));
        const QByteArray before = readFile();
        // The old file must itself fit under the limit used below; otherwise even an unchanged
        // save would break off and the test would show nothing about growth.
        QVERIFY(before.size() < 8192);

        // The new file outgrows what may be written: the write breaks off half-way.
        options.SystemContactInfo = QString(20000, u'长');
        // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write returns an error that SaveToFile() can report.
        std::signal(SIGXFSZ, SIG_IGN);
        bool saved = true;
        {
            // The limit ends with this block, before the checks, so that the test's own output is
            // not held back by it.
            FileSizeLimit limit(8192);
            saved = options.SaveToFile(iniPath());
        }
        QVERIFY(!saved);
        QVERIFY(options.lastError().contains(iniPath()));
        QCOMPARE(readFile(), before);
        // The settings file is the only one left: the broken-off write has not left a partial file
        // beside it.
        QCOMPARE(QDir(m_appDir.path()).entryList(QDir::Files), QStringList{"conf_sv5.ini"});
    }

    void writeIntoAFileAsFolderFails() {
        TIniOptions options;
        options.LoadFromFile(iniPath());
        writeFile("not a folder");
        // The settings file is used as if it were a folder, so the target cannot be created. The
        // file in the folder's place must keep its content.
        const QString target = iniPath() + "/conf_sv5.ini";
        QVERIFY(!options.SaveToFile(target));
        QVERIFY(options.lastError().contains(target));
        QCOMPARE(readFile(), QByteArray("not a folder"));
    }

    void textSettingsByName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("list, other case") << "constChuCuoYY";
        QTest::newRow("upper case") << "CONSTCHUCUOYY";
        QTest::newRow("exact") << "ConstChuCuoYY";
    }
    void textSettingsByName() {
        QFETCH(QString, name);
        TIniOptions options;
        options.LoadFromFile(iniPath());
        QCOMPARE(options.GetTextSetting(name), options.ConstChuCuoYY);
        QVERIFY(options.GetTextSetting(name).startsWith("题义不清"));
        // Writing by name must reach the very member that the exact name stands for, in whatever
        // case it was given.
        options.SetTextSetting(name, "粗心,\"审 题\"");
        QCOMPARE(options.ConstChuCuoYY, QString("粗心,\"审 题\""));
    }

    void unknownOrNonTextNameIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown") << "ConstNoSuchKey";
        // This name exists but belongs to an integer, which the functions for text settings must
        // not hand out or change.
        QTest::newRow("integer setting") << "SystemWindowState";
        QTest::newRow("section and key apart") << "Const.ChuCuoYY";
    }
    void unknownOrNonTextNameIsRefused() {
        QFETCH(QString, name);
        TIniOptions options;
        options.LoadFromFile(iniPath());
        const QRegularExpression warning("no text setting named");
        // Each call to ignoreMessage() covers one warning and fails the test if none comes, so it
        // is set anew before each of the two calls.
        QTest::ignoreMessage(QtWarningMsg, warning);
        QCOMPARE(options.GetTextSetting(name), QString());
        QTest::ignoreMessage(QtWarningMsg, warning);
        options.SetTextSetting(name, "x");
        QCOMPARE(options.SystemWindowState, 12);
    }

    void serverPasswordUnderConcurrentReads() {
        TIniOptions options;
        options.LoadFromFile(iniPath());
        std::atomic<bool> stop{false};
        std::atomic<int> odd{0};
        QThread* reader = QThread::create([&] {
            while (!stop) {
                const QString seen = options.serverConPassword();
                // The writer stores only "test" or texts starting with cGFzc, so anything else
                // would be a mix of two values or a half-written one. The thread only counts such
                // cases, and the check is made in the test's own thread after it has ended.
                if (seen != "test" && !seen.startsWith("cGFzc"))
                    ++odd;
            }
        });
        reader->start();
        // Odd and even rounds alternate between a short fixed text and a newly built one, such as
        // cGFzc1 for round 1, so that memory is allocated and released while the reader looks.
        for (int i = 0; i < 20000; ++i)
            options.setServerConPassword(i % 2 ? QString("cGFzc%1").arg(i) : QString("test"));
        // The way by name ends in the same member and so has to work alongside the reader too.
        options.SetTextSetting("dsserverconpassword", "cGFzcw==");
        stop = true;
        QVERIFY(reader->wait(10000));
        delete reader;
        QCOMPARE(odd.load(), 0);
        QCOMPARE(options.serverConPassword(), QString("cGFzcw=="));
    }

    void globalIsPointedAtByTests() {
        // The global pointer starts as null, and a program or test has to set it to an object of
        // its own before use.
        QCOMPARE(IniOptions, nullptr);
        TIniOptions options;
        IniOptions = &options;
        IniOptions->LoadFromFile(iniPath());
        QCOMPARE(IniOptions->DSServerPort, 211);
        // Set back because the object lives on this function's stack and the pointer would outlast
        // it.
        IniOptions = nullptr;
    }
};

QTEST_GUILESS_MAIN(TestIniOptions)
#include "test_ini_options.moc"
