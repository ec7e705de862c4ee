// Two real notebooks on one (virtual) X display: a second start ends at once and leaves the first
// running with its settings untouched; after the first is killed outright the next start runs.
#include "../support/BuiltPrograms.h"
#include "../support/NotebookUnderX.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#ifndef KX_KOLVEX
#error "KX_KOLVEX must name the notebook program"
#endif

namespace {

QString visibleWindowOf(const QProcess& process) {
    QProcess search;
    search.start("xdotool",
                 {"search", "--onlyvisible", "--pid", QString::number(process.processId())});
    search.waitForFinished(10000);
    return QString::fromUtf8(search.readAllStandardOutput()).trimmed();
}

} // namespace

class TestOneNotebookPerDisplayX11 : public QObject {
    Q_OBJECT

    QTemporaryDir appDir_;
    QTemporaryDir runtime_;
    QProcess first_;
    QProcess second_;
    QProcess next_;
    // Held for the whole test: with no client left (the first notebook killed) the X server
    // would reset and refuse the next start for a moment.
    xcb_connection_t* display_ = nullptr;

    bool start(QProcess& process) const {
        return startNotebook(process, KX_KOLVEX, appDir_.path(), runtime_.path());
    }
    QByteArray settings() const {
        QFile file(appDir_.filePath("conf_sv5.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(appDir_.isValid());
        QVERIFY(runtime_.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        display_ = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(display_));
        // No upload server in this folder, so a killed notebook leaves no companion behind.
        QVERIFY(copyFromBuiltProgramFolder({"Varnok_SV5.db", "fields.txt"}, QDir(appDir_.path())));
    }

    void secondStartEndsAndAKilledNotebookIsFollowed() {
        QVERIFY(start(first_));
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowOf(first_).isEmpty(), 30000);
        const QByteArray settingsBefore = settings();

        QVERIFY(start(second_));
        QVERIFY2(second_.waitForFinished(15000), "the second notebook did not end");
        QCOMPARE(second_.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second_.exitCode(), 0);
        QCOMPARE(first_.state(), QProcess::Running);
        QCOMPARE(settings(), settingsBefore);
        QVERIFY(!visibleWindowOf(first_).isEmpty());

        ::kill(pid_t(first_.processId()), SIGKILL);
        QVERIFY(first_.waitForFinished(10000));

        QVERIFY(start(next_));
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowOf(next_).isEmpty(), 30000);
        QCOMPARE(next_.state(), QProcess::Running);
        ::kill(pid_t(next_.processId()), SIGTERM);
        QVERIFY(next_.waitForFinished(20000));
        QCOMPARE(next_.exitStatus(), QProcess::NormalExit);
    }

    void cleanupTestCase() {
        for (QProcess* process : {&first_, &second_, &next_})
            killIfRunning(*process, 10000);
        if (display_)
            xcb_disconnect(display_);
    }
};

QTEST_GUILESS_MAIN(TestOneNotebookPerDisplayX11)
#include "test_one_notebook_per_display_x11.moc"
