/*
 * Exercises the upload settings, the storing of files and the choice of the local address, without
 * a network or a display. Settings go through real INI files: a test writes or omits the file,
 * loads it into a TIniOptions and compares the fields, and the round trip also saves and loads
 * again. Slots ending in _data fill a table, and Qt Test runs the slot of the same name once per
 * row. Tests share no state, since each that touches the disk makes its own temporary folder.
 */
#include "LocalAddress.h"
#include "UploadStore.h"
#include "uIniOptions.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// The QFile destructor flushes and closes the file on return, so the path can be loaded at once.
// The file lives only as long as the caller's folder.
QString writeConf(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath("conf_upload.ini");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}
QString readText(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}
} // namespace

class TestUploadSettings : public QObject {
    Q_OBJECT
private slots:
    // The fresh folder is empty, so the path names no file and every value compared here has to
    // come from the defaults.
    void missingFileGivesTheDefaults() {
        QTemporaryDir dir;
        TIniOptions options;
        options.LoadFromFile(dir.filePath("conf_upload.ini"));
        QCOMPARE(options.SysAppName,
                 QStringLiteral("Quorvan错题本远程图片接收服务（适用于手机App）"));
        QCOMPARE(options.SysPort, 8688);
        QCOMPARE(options.SysStartMini, false);
        QCOMPARE(options.SysUploadDir(), TIniOptions::defaultUploadDir());
        // An absolute default keeps uploads from landing wherever the program happened to be
        // started.
        QVERIFY(QDir::isAbsolutePath(options.SysUploadDir()));
    }

    void portText_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("port");
        QTest::newRow("number") << QByteArray("9000") << 9000;
        // Text that is no number gives the same port as a missing file, 8688, rather than 0.
        QTest::newRow("not a number") << QByteArray("x") << 8688;
        QTest::newRow("empty") << QByteArray("") << 8688;
        // Kept as written: the data module refuses to serve it and says so.
        QTest::newRow("above range") << QByteArray("70000") << 70000;
    }
    void portText() {
        QFETCH(QByteArray, value);
        QFETCH(int, port);
        QTemporaryDir dir;
        TIniOptions options;
        // For the "empty" row this still writes the key, as "Port=" with nothing after it, which
        // differs from a file without the key.
        options.LoadFromFile(writeConf(dir, "[Sys]\nPort=" + value + "\n"));
        QCOMPARE(options.SysPort, port);
    }

    void roundTripKeepsOrderAndOtherLines() {
        QTemporaryDir dir;
        // The comment and the foreign section stand for lines the program doesn't know; saving has
        // to leave them in place and unchanged.
        const QString path = writeConf(dir, "; kept\n[Other]\nA=1\n");
        TIniOptions options;
        options.LoadFromFile(path);
        options.SysStartMini = true;
        options.SysAppName = QStringLiteral("手机助手");
        options.SetSysUploadDir(QStringLiteral("/home/学生/上传"));
        QVERIFY(options.SaveToFile(path));
        const QString text = readText(path);
        QVERIFY(text.contains("; kept\n[Other]\nA=1\n"));
        QVERIFY(text.contains("StartMini=1"));
        const QStringList order{
            "AppName=", "Ip=", "Port=", "UploadDir=", "Password=", "StartMini="};
        // Starting at -1 lets a key at index 0 pass. A missing key fails the same check as a
        // misplaced one, because indexOf then gives -1, which is never greater than last.
        qsizetype last = -1;
        for (const QString& key : order) {
            const qsizetype at = text.indexOf(key);
            QVERIFY2(at > last, qPrintable(key));
            last = at;
        }
        // A second object is used so that the values compared can only have come from the file.
        TIniOptions again;
        again.LoadFromFile(path);
        QCOMPARE(again.SysStartMini, true);
        QCOMPARE(again.SysAppName, QStringLiteral("手机助手"));
        QCOMPARE(again.SysUploadDir(), QStringLiteral("/home/学生/上传"));
    }

    void nullFileDoesNothing() {
        TIniOptions options;
        // 1234 differs from the default 8688, so a load that reset the fields on a null file would
        // show.
        options.SysPort = 1234;
        options.LoadSettings(nullptr);
        options.SaveSettings(nullptr);
        QCOMPARE(options.SysPort, 1234);
    }

    void unwritableFileIsReported() {
        TIniOptions options;
        // On Linux /proc takes no new files, not even from root, so the save fails whichever user
        // runs the test.
        QVERIFY(!options.SaveToFile("/proc/conf_upload.ini"));
    }

    // An empty "safe" column means that no usable name is left. Otherwise the expected name is
    // what follows the last slash, backslash or drive colon.
    void safeFileNames_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "a.jpg"
                               << "a.jpg";
        QTest::newRow("unix folders") << "../../x.jpg"
                                      << "x.jpg";
        QTest::newRow("windows folders") << "C:\\a\\b.jpg"
                                         << "b.jpg";
        QTest::newRow("mixed") << "a/b\\c.jpg"
                               << "c.jpg";
        QTest::newRow("drive only") << "D:x.jpg"
                                    << "x.jpg";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("dot") << "."
                             << "";
        // Cutting the folder leaves "..", which still names a folder and so has to give the empty
        // result.
        QTest::newRow("dot dot") << "C:\\.."
                                 << "";
        QTest::newRow("folder") << "dir/"
                                << "";
        QTest::newRow("drive alone") << "C:"
                                     << "";
        // The whole name is refused; dropping just the line break would give "ab.jpg", a name that
        // was never sent.
        QTest::newRow("control character") << "a\nb.jpg"
                                           << "";
        // Two dots are refused only as the entire name, not inside a longer one.
        QTest::newRow("dots inside") << "a..b.jpg"
                                     << "a..b.jpg";
    }
    void safeFileNames() {
        QFETCH(QString, sent);
        QFETCH(QString, safe);
        QCOMPARE(UploadStore::safeFileName(sent), safe);
    }

    void writeReplacesInOneStep() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.jpg");
        QString error;
        QVERIFY(UploadStore::writeFile(path, "first", &error));
        QVERIFY(UploadStore::writeFile(path, "second", &error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second"));
        // QDir::Hidden makes the listing include dot files, so a temporary file left beside the
        // target would fail the comparison.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.jpg"});
    }

    void writeIntoAMissingFolderFails() {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!UploadStore::writeFile(dir.filePath("none/a.jpg"), "x", &error));
        QVERIFY(error.contains("a.jpg"));
        // The failed write must not create the missing folder on the way.
        QVERIFY(!QFileInfo::exists(dir.filePath("none")));
    }

    void aSymlinkAtTheNameIsReplacedNotFollowed() {
        QTemporaryDir dir;
        const QString outside = dir.filePath("outside.txt");
        // Opening for writing creates an empty file, and the temporary QFile closes it at the end
        // of the statement.
        QFile(outside).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(outside, dir.filePath("a.jpg")));
        QString error;
        QVERIFY(UploadStore::writeFile(dir.filePath("a.jpg"), "picture", &error));
        // A size of 0 shows that "picture" didn't go through the link into the outside file.
        QCOMPARE(QFileInfo(outside).size(), 0);
        QVERIFY(!QFileInfo(dir.filePath("a.jpg")).isSymLink());
    }

    void localAddressPrefersThePrivateLan_data() {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("private after public")
            << QStringList{"8.8.8.8", "192.168.0.5"} << "192.168.0.5";
        QTest::newRow("ten net") << QStringList{"fe80::1", "10.1.2.3"} << "10.1.2.3";
        QTest::newRow("172.16/12") << QStringList{"172.32.0.1", "172.20.0.9"} << "172.20.0.9";
        QTest::newRow("public only") << QStringList{"8.8.8.8"} << "8.8.8.8";
        QTest::newRow("loopback and link-local only")
            << QStringList{"127.0.1.1", "169.254.3.4"} << "127.0.0.1";
    }
    void localAddressPrefersThePrivateLan() {
        QFETCH(QStringList, candidates);
        QFETCH(QString, chosen);
        QList<QHostAddress> addresses;
        for (const QString& text : candidates)
            addresses << QHostAddress(text);
        QCOMPARE(LocalAddress::choose(addresses), chosen);
    }
};

QTEST_GUILESS_MAIN(TestUploadSettings)
#include "test_upload_settings.moc"
