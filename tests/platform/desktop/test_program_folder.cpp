/*
 * Checks that the program folder defaults to the executable's folder, and that an override
 * replaces it in cleaned form with exactly one slash at the end.
 */
#include "ProgramFolder.h"

#include <QtTest>

class TestProgramFolder : public QObject {
    Q_OBJECT
private slots:
    void defaultsToTheExecutablesFolder() {
        ProgramFolder::overridePath({});
        QCOMPARE(ProgramFolder::path(), QCoreApplication::applicationDirPath() + "/");
    }
    void overrideIsCleanedAndEndsWithSlash_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no slash") << "/tmp/kx"
                                  << "/tmp/kx/";
        QTest::newRow("slash") << "/tmp/kx/"
                               << "/tmp/kx/";
        // "a/.." cancels out and the double slash shrinks to one, which leaves "/tmp/kx/".
        QTest::newRow("dots") << "/tmp/a/../kx//"
                              << "/tmp/kx/";
    }
    void overrideIsCleanedAndEndsWithSlash() {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        ProgramFolder::overridePath(given);
        QCOMPARE(ProgramFolder::path(), expected);
        QCOMPARE(ProgramFolder::file("conf_sv5.ini"), expected + "conf_sv5.ini");
        // The override outlives the row, so an empty one brings the default back for whatever runs
        // next.
        ProgramFolder::overridePath({});
    }
};

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "test_program_folder.moc"
