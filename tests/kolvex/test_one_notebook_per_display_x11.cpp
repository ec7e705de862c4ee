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

    QTemporaryDir m_appDir;
    QTemporaryDir m_runtime;
    QProcess m_first;
    QProcess m_second;
    QProcess m_next;
    // Held for the whole test: with no client left (the first notebook killed) the X server
    // would reset and refuse the next start for a moment.
    xcb_connection_t* m_display = nullptr;

    bool start(QProcess& process) const {
        return startNotebook(process, KX_KOLVEX, m_appDir.path(), m_runtime.path());
    }
    QByteArray settings() const {
        QFile file(m_appDir.filePath("conf_sv5.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_appDir.isValid());
        QVERIFY(m_runtime.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        m_display = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(m_display));
        // No upload server in this folder, so a killed notebook leaves no companion behind.
        QVERIFY(copyFromBuiltProgramFolder({"Varnok_SV5.db", "fields.txt"}, QDir(m_appDir.path())));
    }

    void secondStartEndsAndAKilledNotebookIsFollowed() {
        QVERIFY(start(m_first));
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowOf(m_first).isEmpty(), 30000);
        const QByteArray settingsBefore = settings();

        QVERIFY(start(m_second));
        QVERIFY2(m_second.waitForFinished(15000), "the second notebook did not end");
        QCOMPARE(m_second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_second.exitCode(), 0);
        QCOMPARE(m_first.state(), QProcess::Running);
        QCOMPARE(settings(), settingsBefore);
        QVERIFY(!visibleWindowOf(m_first).isEmpty());

        ::kill(pid_t(m_first.processId()), SIGKILL);
        QVERIFY(m_first.waitForFinished(10000));

        QVERIFY(start(m_next));
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowOf(m_next).isEmpty(), 30000);
        QCOMPARE(m_next.state(), QProcess::Running);
        ::kill(pid_t(m_next.processId()), SIGTERM);
        QVERIFY(m_next.waitForFinished(20000));
        QCOMPARE(m_next.exitStatus(), QProcess::NormalExit);
    }

    void cleanupTestCase() {
        for (QProcess* process : {&m_first, &m_second, &m_next})
            killIfRunning(*process, 10000);
        if (m_display)
            xcb_disconnect(m_display);
    }
};

QTEST_GUILESS_MAIN(TestOneNotebookPerDisplayX11)
#include "test_one_notebook_per_display_x11.moc"
