/*
 * Checks that dates are written and read in one fixed form in every locale, that stored date-times
 * keep their time of day, and that a differing desktop format leads to one restart at most. The
 * format is injected through KX_SHORT_DATE_FORMAT, and a marker variable tells a restarted copy
 * that it is one. Environment and locale belong to the whole process, so the tests that change
 * them put them back at their end. The last test starts a shell script in place of the program and
 * reads what it saw.
 */
#include "ShortDateFormat.h"

#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

class TestShortDateFormat : public QObject {
    Q_OBJECT

    static void setEnv(const char* name, const QString& value) {
        // A null text removes the variable, while an empty one that is not null would set it to
        // nothing.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }

private slots:
    void dateTextIsTheSameInEveryLocale_data() {
        QTest::addColumn<QString>("locale");
        // ar_EG matters most here: its locale has digits of its own, which must not get into the
        // stored text.
        for (const char* name : {"C", "en_US.UTF-8", "zh_CN.UTF-8", "de_DE.UTF-8", "ar_EG.UTF-8"})
            QTest::newRow(name) << QString(name);
    }
    void dateTextIsTheSameInEveryLocale() {
        QFETCH(QString, locale);
        qputenv("LC_TIME", locale.toLatin1());
        qputenv("LANG", locale.toLatin1());
        // The empty name makes the C library take the locale from the variables set just above.
        // The section() call below cuts "zh_CN.UTF-8" to "zh_CN" for Qt's side.
        std::setlocale(LC_ALL, "");
        QLocale::setDefault(QLocale(locale.section('.', 0, 0)));
        const QDate date(2024, 3, 5);
        QCOMPARE(dateToText(date), QString("2024-03-05"));
        QCOMPARE(textToDate("2024-03-05"), date);
        QCOMPARE(textToDate(dateToText(QDate(1999, 12, 31))), QDate(1999, 12, 31));
        QLocale::setDefault(QLocale::c());
        qputenv("LANG", "C.UTF-8");
        qunsetenv("LC_TIME");
        std::setlocale(LC_ALL, "");
    }

    void textsThatAreNoDateGiveAnInvalidDate_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("slashes") << "2024/3/5";
        QTest::newRow("month 13") << "2024-13-01";
        // 2024 is a leap year, but its February still ends on the 29th.
        QTest::newRow("30 February") << "2024-02-30";
        QTest::newRow("unset marker") << "test";
    }
    void textsThatAreNoDateGiveAnInvalidDate() {
        QFETCH(QString, text);
        QVERIFY(!textToDate(text).isValid());
    }

    void storedDateTimesAreReadWithTheirTimeOfDay_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDate day(2015, 4, 1);
        QTest::newRow("date only") << "2015-04-01" << QDateTime(day, QTime(0, 0));
        QTest::newRow("seconds") << "2015-04-01 08:30:05" << QDateTime(day, QTime(8, 30, 5));
        QTest::newRow("minutes") << "2015-04-01 08:30" << QDateTime(day, QTime(8, 30));
        QTest::newRow("milliseconds")
            << "2015-04-01 08:30:05.250" << QDateTime(day, QTime(8, 30, 5, 250));
        QTest::newRow("ISO T") << "2015-04-01T23:59:59" << QDateTime(day, QTime(23, 59, 59));
        QTest::newRow("blanks around") << "  2015-04-01 08:30:05 " << QDateTime(day, QTime(8, 30, 5));
        // A readable date with an impossible time keeps the day and starts at midnight; an
        // impossible date, as in the 30 February row, loses everything.
        QTest::newRow("time unreadable") << "2015-04-01 25:99" << QDateTime(day, QTime(0, 0));
        QTest::newRow("leap day") << "2024-02-29 12:00" << QDateTime(QDate(2024, 2, 29), QTime(12, 0));
        QTest::newRow("30 February") << "2024-02-30 12:00" << QDateTime();
        QTest::newRow("slashes") << "2015/04/01 08:30" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("no date") << "soon" << QDateTime();
    }
    void storedDateTimesAreReadWithTheirTimeOfDay() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        // Two invalid date-times compare equal, so the rows with QDateTime() check that the text
        // was refused.
        QCOMPARE(textToDateTime(text), expected);
    }

    void desktopFormatIsTheProgramsOwnUnlessInjected() {
        qunsetenv("KX_SHORT_DATE_FORMAT");
        QCOMPARE(GetSysShortDateFormat(), QString("yyyy-MM-dd"));
        QCOMPARE(GetSysShortDateFormat(), programDateFormat());
        QVERIFY(!SetSysShortDateFormat("yyyy-MM-dd")); // nothing system-wide to set
        qputenv("KX_SHORT_DATE_FORMAT", "yyyy/M/d");
        QCOMPARE(GetSysShortDateFormat(), QString("yyyy/M/d"));
        qunsetenv("KX_SHORT_DATE_FORMAT");
    }

    void restartRunsAtMostOnce_data() {
        QTest::addColumn<QString>("format"); // null: not injected
        QTest::addColumn<bool>("restarted");
        QTest::addColumn<bool>("restart");
        // A null format leaves the variable unset, so the program's own format applies and there
        // is nothing to restart for.
        QTest::newRow("own format") << QString() << false << false;
        QTest::newRow("right format injected") << "yyyy-MM-dd" << false << false;
        QTest::newRow("other format") << "yyyy/M/d" << false << true;
        // The comparison minds the case: the same letters in capitals count as another format.
        QTest::newRow("case differs") << "YYYY-MM-DD" << false << true;
        // It begins with the right format, so comparing just the leading characters would miss the
        // difference.
        QTest::newRow("longer than eleven") << "yyyy-MM-dd ddd" << false << true;
        // The marker wins over the wrong format; without that, each copy would start the next one
        // endlessly.
        QTest::newRow("other format, copy already restarted") << "yyyy/M/d" << true << false;
        QTest::newRow("right format, copy restarted") << "yyyy-MM-dd" << true << false;
    }
    void restartRunsAtMostOnce() {
        QFETCH(QString, format);
        QFETCH(bool, restarted);
        QFETCH(bool, restart);
        setEnv("KX_SHORT_DATE_FORMAT", format);
        setEnv(qPrintable(restartMarkerName()), restarted ? QString("1") : QString());
        QCOMPARE(checkShortDateFormat() == DateFormatCheck::Restart, restart);
        qunsetenv("KX_SHORT_DATE_FORMAT");
        qunsetenv(qPrintable(restartMarkerName()));
    }

    void restartedCopyIsMarkedAndGetsNoArguments() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString out = dir.filePath("seen.txt");
        const QString program = dir.filePath("copy");
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its argument count, the marker's value and its working folder to a
        // side file and renames that at the end. The wait below therefore never finds a
        // half-written file.
        script.write("#!/bin/sh\necho \"$#:$" + restartMarkerName().toLatin1() + ":$(pwd)\" > \"" +
                     out.toUtf8() + ".tmp\" && mv \"" + out.toUtf8() + ".tmp\" \"" + out.toUtf8() +
                     "\"\n");
        // Closing flushes the script, and Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        QVERIFY(startRestartedCopy(program));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
        QFile seen(out);
        QVERIFY(seen.open(QIODevice::ReadOnly));
        // Expected are no arguments, the marker set to 1 and the program's own folder as working
        // folder. The canonical path resolves links in the temporary path.
        QCOMPARE(seen.readAll().trimmed(), "0:1:" + QDir(dir.path()).canonicalPath().toUtf8());
        QVERIFY(!qEnvironmentVariableIsSet(qPrintable(restartMarkerName()))); // ours unchanged
    }
};

QTEST_GUILESS_MAIN(TestShortDateFormat)
#include "test_short_date_format.moc"
