/*
 * Exercises small helpers: ids made from the time, random hex codes, message boxes, path endings
 * and opening files through the desktop. What would reach the user is caught on the way: a
 * ScriptedMessageService answers and records the boxes, and a UrlCatcher collects the urls given
 * to QDesktopServices. The url handlers and the bus address belong to the whole process, so a
 * change to them reaches the tests that run later.
 */
#include "../support/UrlCatcher.h"

#include "MessageService.h"
#include "Shell.h"
#include "uWinPublic.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

class TestWinPublic : public QObject {
    Q_OBJECT

    static void writeFile(const QString& path, const QByteArray& bytes, bool executable) {
        // A failed QVERIFY in here returns from this helper only; the test is marked as failed,
        // but its caller carries on.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        if (executable)
            QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    }

private slots:
    void idsOfTheSameMillisecondDifferInTheirTail() {
        // The time is passed in, so both ids surely share their millisecond. Year to millisecond
        // takes 4+2+2+2+2+2+3 = 17 digits, which leaves 13 of the 30 characters to tell the two
        // apart.
        const QDateTime when(QDate(2015, 6, 5), QTime(21, 31, 8, 752));
        const QString a = newIdAt(when);
        const QString b = newIdAt(when);
        QCOMPARE(a.size(), 30);
        QCOMPARE(b.size(), 30);
        QCOMPARE(a.left(17), QString("20150605213108752"));
        QCOMPARE(b.left(17), a.left(17));
        QVERIFY(a.right(13) != b.right(13));
    }

    void idsHaveTheirFormAndAreUnique() {
        static const QRegularExpression form("^\\d{17}[0-9A-F]{13}$");
        QSet<QString> seen;
        for (int i = 0; i < 10000; ++i) {
            const QString id = NewId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // The set drops duplicates, so a single repeated id would leave 9999.
        QCOMPARE(seen.size(), 10000);
    }

    void idsSortByTime() {
        // One millisecond later every field rolls over: 20241231235959999 becomes
        // 20250101000000000. Plain text comparison follows time because each field has a fixed
        // width and the largest unit comes first.
        const QDateTime early(QDate(2024, 12, 31), QTime(23, 59, 59, 999));
        QVERIFY(newIdAt(early) < newIdAt(early.addMSecs(1)));
        // With a 12-hour clock 13:00 would be written as 01 and sort before 09.
        QVERIFY(newIdAt(QDateTime(QDate(2024, 1, 1), QTime(9, 0))) <
                newIdAt(QDateTime(QDate(2024, 1, 1), QTime(13, 0)))); // 24-hour clock
    }

    void randomCodeLength_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("length");
        QTest::newRow("13") << 13 << 13;
        QTest::newRow("32") << 32 << 32;
        // The length is held between 0 and 32: a larger count gives 32 characters, a negative one
        // an empty string.
        QTest::newRow("40 gives all 32") << 40 << 32;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("negative") << -5 << 0;
    }
    void randomCodeLength() {
        QFETCH(int, count);
        QFETCH(int, length);
        const QString code = GetRandomCode(count);
        QCOMPARE(code.size(), length);
        // The star lets the empty results of the rows "0" and "negative" match too.
        QVERIFY2(QRegularExpression("^[0-9A-F]*$").match(code).hasMatch(), qPrintable(code));
    }

    void boxesGoThroughTheServiceWithTheirCaptions() {
        // Nobody passes this object to the functions below; it has to exist before the first box
        // is asked for, since they find it by themselves.
        ScriptedMessageService messages;
        // Used up in order: the first question gets yes, the second no.
        messages.yesNoAnswers << true << false;
        ShowError("e");
        ShowWarning("w");
        ShowInfo("i");
        QCOMPARE(AskYesNo("q1"), IDYES);
        QCOMPARE(AskYesNo("q2"), IDNO);
        // The numbers are those the Windows API gives these names.
        QCOMPARE(IDYES, 6);
        QCOMPARE(IDNO, 7);
        // Must come before the loop: with fewer records this check ends the test, so the loop does
        // not read past the end of the list.
        QCOMPARE(messages.records.size(), 5);
        const QList<QPair<MessageService::Kind, QString>> expected = {
            {MessageService::Kind::Error, "错误"},
            {MessageService::Kind::Warning, "提示"},
            {MessageService::Kind::Information, "提示"},
            {MessageService::Kind::Question, "提示"},
            {MessageService::Kind::Question, "提示"}};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(messages.records[i].kind, expected[i].first);
            QCOMPARE(messages.records[i].caption, expected[i].second);
        }
        QCOMPARE(messages.records[4].text, QString("q2"));
    }

    void addPathDelim_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // An empty path becomes the root, so a file name appended to the result lands at the top
        // of the file system and not in the current folder.
        QTest::newRow("empty") << ""
                               << "/";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("no separator") << "/home/me/temp"
                                      << "/home/me/temp/";
        // A separator already there is not doubled; the same holds for the root.
        QTest::newRow("ends with separator") << "/home/me/temp/"
                                             << "/home/me/temp/";
        QTest::newRow("relative") << "custom"
                                  << "custom/";
        QTest::newRow("chinese") << "/数据/错题"
                                 << "/数据/错题/";
    }
    void addPathDelim() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(AddPathDelim(path), expected);
    }

    void shellOpenStartsProgramsAndOpensDocuments() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        UrlCatcher catcher;
        // From here on urls of this scheme go to the catcher's "open" slot and no desktop program
        // is started for them.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        QDesktopServices::setUrlHandler("https", &catcher, "open");

        // A program is started, not handed to the desktop.
        const QString marker = dir.filePath("started.txt");
        const QString program = dir.filePath("prog");
        writeFile(program, "#!/bin/sh\necho started > \"" + marker.toUtf8() + "\"\n", true);
        ShellOpen(program);
        // The program runs on its own after ShellOpen() returns, so its marker file is polled for,
        // up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
        QVERIFY(catcher.urls.isEmpty());

        // A document with its execute bit set is opened, never run.
        const QString trap = dir.filePath("trap.txt");
        const QString doc = dir.filePath("作业 1.txt");
        // It has the same execute bit as the program above, but a .txt ending and no "#!" line.
        writeFile(doc, "echo run > \"" + trap.toUtf8() + "\"\n", true);
        ShellOpen(doc);
        // A folder and a web address are opened too.
        ShellOpen(dir.path());
        ShellOpen("https://example.org/a?b=1");
        // There is no wait before this count, so each url has to be delivered within its
        // ShellOpen() call. The program started earlier adds none.
        QCOMPARE(catcher.urls.size(), 3);
        QCOMPARE(catcher.urls[0], QUrl::fromLocalFile(doc));
        QCOMPARE(catcher.urls[1], QUrl::fromLocalFile(dir.path()));
        QCOMPARE(catcher.urls[2], QUrl("https://example.org/a?b=1"));
        // A document run by mistake would need a moment to write its file; checking at once could
        // pass too early.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(trap));

        // The handlers refer to the local catcher, so they are removed before it goes out of
        // scope.
        QDesktopServices::unsetUrlHandler("file");
        QDesktopServices::unsetUrlHandler("https");
    }

    void showInFileManagerFallsBackToTheFolder() {
        // No session bus here: the folder holding the file is opened instead.
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // No socket exists at this address, so connecting to the session bus fails and the
        // fallback is taken.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        QTemporaryDir dir;
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        const QString archive = dir.filePath("备份 2024.zip");
        writeFile(archive, "PK", false);
        // The fallback counts as success too: the result is true although the file itself is not
        // pointed out.
        QVERIFY(Shell::showInFileManager(archive));
        QDesktopServices::unsetUrlHandler("file");
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        // Exactly one url, that of the folder; the archive's own url would mean that the file was
        // opened instead of shown.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    }

    void registerOcxDoesNothing() {
        // The answer is false with a path as well as without one, so a caller can't count on a
        // registration.
        QVERIFY(!RegisterOcx(QString(KX_APP_DIR) + "/Sennetix.dll"));
        QVERIFY(!RegisterOcx(QString()));
    }
};

QTEST_MAIN(TestWinPublic)
#include "test_win_public.moc"
