// Two installations of the notebook on one (virtual) X display, as two new users meet the LAN
// data service: A (this account) sets a password and a port in "设置远程连接"; B, another local
// account with its own program folder, home and store, opens "连接远程题库", types 127.0.0.1,
// the port and the password, "下一步", picks a category in the list grouped by grade, finds a
// pack with "查找目录", "完成", and a local pack in "指定题目存放位置". The questions of that
// pack (not those of the pack above it) arrive with their ids and identical parts; a second
// import, after A changed one of them, replaces them, typed from B's stored settings alone.
//
// Where to click is taken from twins of the notebooks' windows laid out in this process at the
// same sizes (never shown on the screen), so no position is guessed.
#include "../support/BuiltPrograms.h"
#include "../support/DataModuleFixture.h"
#include "../support/LoopbackPort.h"
#include "../support/NotebookInstallation.h"
#include "../support/NotebookUnderX.h"
#include "../support/ScreenUnderX.h"
#include "../support/TwinWindows.h"
#include "../support/XdoTool.h"

#include "UDevExpressToChinese.h"
#include "Connection.h"
#include "LookupCombo.h"
#include "PartDocumentWriter.h"
#include "Query.h"
#include "TileControl.h"
#include "TreeList.h"
#include "uChangePWD_Port.h"
#include "uIniOptions.h"
#include "uPinYinOperate.h"
#include "uRemoteOptions.h"
#include "uSaveOptions.h"
#include "uVarnokMain.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextDocument>
#include <QtTest>

using dataset::Connection;
using dataset::Query;
using dataset::storeKey;

#ifndef KX_KOLVEX
#error "KX_KOLVEX must name the notebook program"
#endif

namespace {

constexpr uid_t kOtherUser = 65534;
const QString kPassword = QStringLiteral("校园pw2026");
const QStringList kParts = {"question", "answer", "annex", "similarQuestion", "improveQuestion"};

QByteArray partDocument(const QString& text) {
    QTextDocument document;
    document.setPlainText(text);
    return PartDocumentWriter::save(document);
}

// The real user id a process runs under, from /proc (-1 when unknown).
int userOf(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Uid:"))
            return line.mid(4).simplified().split(' ').value(0).toInt();
    return -1;
}

// A store of an installation, opened with the notebook's own key.
std::unique_ptr<Connection> openStore(const QString& file) {
    qunsetenv("KOLVEX_STORE_KEY");
    auto con = std::make_unique<Connection>();
    con->setDatabase(file);
    con->setKey(storeKey());
    con->open();
    return con;
}

// Every column of the questions whose ids start with "rq", by id, without the pack.
QMap<QString, QVariantList> remoteQuestions(Connection& con, QString* packId = nullptr) {
    Query query(&con);
    query.open("select * from tb_Question where Id like 'rq%' order by Id");
    QMap<QString, QVariantList> rows;
    const int pack = query.fieldIndex("packId");
    for (int r = 0; r < query.recordCount(); ++r) {
        QVariantList row = query.row(r);
        if (packId)
            *packId = row.at(pack).toString();
        row.removeAt(pack);
        rows.insert(query.value(r, query.fieldIndex("Id")).toString(), row);
    }
    return rows;
}

} // namespace

class TestRemoteImportX11 : public QObject {
    Q_OBJECT

    NotebookInstallation m_a;
    NotebookInstallation m_b{kOtherUser};
    QProcess m_kolvexA;
    QProcess m_kolvexB;
    int m_port = 0;
    QString m_shots = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());

    struct Places {
        QPoint pwdTile, remoteTile;
        QPoint newPassword, newPort, pwdOk;
        QPoint address, port, password, next;
        QPoint category, search, finish;
        PackDialogPlaces pack;
    } m_at;

    // The window of `process` named `name` once it is drawn and the display is still.
    QString windowOf(const QProcess& process, const QString& name, int ms = 30000) {
        return waitForDrawnWindow(process.processId(), name, m_shots,
                                  QStringLiteral("remote-x11-window.png"), ms);
    }
    // The notebook's main window: its largest (an alert of hot keys taken may show first).
    QString mainWindowOf(const QProcess& process) {
        QString best;
        QDeadlineTimer bound(30000);
        while (best.isEmpty() && !bound.hasExpired()) {
            const QString found = runXdotool(
                {"search", "--onlyvisible", "--pid", QString::number(process.processId())});
            int area = 0;
            for (const QString& window : found.split('\n', Qt::SkipEmptyParts)) {
                const QSize size = geometry(window).size();
                if (size.width() >= 800 && size.width() * size.height() > area) {
                    area = size.width() * size.height();
                    best = window;
                }
            }
            if (best.isEmpty())
                QTest::qWait(200);
        }
        if (!best.isEmpty())
            settledScreenshot(m_shots, QStringLiteral("remote-x11-main.png"), geometry(best));
        return best;
    }
    QImage screenshot(const QString& name) { return screenshotOfDisplay(m_shots, name); }

    // Clicks into a text field of `window`, selects what it holds and types `text` over it.
    static void typeInto(const QString& window, const QPoint& at, const QString& text) {
        click(window, at);
        runXdotool({"key", "ctrl+a"});
        runXdotool({"type", "--delay", "40", text});
        QTest::qWait(300);
    }

    // The twins, at the sizes the real windows have on this display.
    void measureMain(const QSize& size) {
        MainWindowTwin twin(size);
        m_at.pwdTile = twin.centre(twin.window.tileItemRemotePwd);
        m_at.remoteTile = twin.centre(twin.window.tileItemQuestionRemote);
    }
    void measurePasswordDialog(const QSize& size) {
        TwinDataModule store;
        TfrmChangePWD_Port dialog;
        layOutTwin(dialog, size);
        m_at.newPassword = centreIn(dialog.txtEdtPWD, &dialog);
        m_at.newPort = centreIn(dialog.spinEdtPort, &dialog);
        m_at.pwdOk = centreIn(dialog.btnOK, &dialog);
        dialog.reject();
    }
    void measureWizard(const QSize& size) {
        TwinDataModule store;
        TfrmRemoteOptions wizard;
        layOutTwin(wizard, size);
        m_at.address = centreIn(wizard.cbbIP, &wizard);
        m_at.port = centreIn(wizard.spinEdtPort, &wizard);
        m_at.password = centreIn(wizard.txtEdtPWD, &wizard);
        m_at.next = centreIn(wizard.btnNext, &wizard);
        // The packs page as "下一步" leaves it.
        wizard.pcGuide->setCurrentWidget(wizard.tsPack);
        wizard.btnFinish->show();
        wizard.btnNext->hide();
        QTest::qWait(50);
        m_at.category = centreIn(wizard.extLookupCbbCate, &wizard);
        // Left of the box's two buttons.
        m_at.search =
            wizard.btnEdtFindMuLu->mapTo(&wizard, QPoint(wizard.btnEdtFindMuLu->width() / 4,
                                                         wizard.btnEdtFindMuLu->height() / 2));
        m_at.finish = centreIn(wizard.btnFinish, &wizard);
        wizard.reject();
    }
    void measurePackDialog(const QSize& size) {
        TwinDataModule store;
        m_at.pack = ::measurePackDialog(size);
        QVERIFY(!m_at.pack.firstPackTitle.isEmpty());
    }

    // A: a second public category, a pack tree with a question above and two below, each with
    // five parts.
    void seedStoreOfA() {
        auto con = openStore(m_a.programFile("Varnok_SV5.db"));
        con->exec("insert into tb_Category (id, uId, title, NianJi) values (?, ?, ?, ?)",
                  {"rc0", "888888ABCD", "初一数学", "初一"});
        con->exec("insert into tb_Category (id, uId, title, NianJi) values (?, ?, ?, ?)",
                  {"rc1", "888888ABCD", "初二物理", "初二"});
        con->exec("insert into tb_Pack (Id, PID, cateId, Title) values (?, ?, ?, ?)",
                  {"rp1", "-1", "rc1", "力学"});
        con->exec("insert into tb_Pack (Id, PID, cateId, Title) values (?, ?, ?, ?)",
                  {"rp2", "rp1", "rc1", "力学练习"});
        const QList<QStringList> questions = {
            {"rq1", "rp1", "上面的题"}, {"rq2", "rp2", "滑轮"}, {"rq3", "rp2", "杠杆"}};
        for (const QStringList& q : questions) {
            QVariantList values{q[0], q[1], q[2], 3, "2026-12-01", "pub-" + q[0]};
            for (const QString& part : kParts)
                values << partDocument(q[2] + "：" + part);
            con->exec("insert into tb_Question (Id, packId, description, lvl, captureDate, "
                      "publicId, question, answer, annex, similarQuestion, improveQuestion) "
                      "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      values);
        }
    }

    // B, from its tile screen to a closed wizard; `typed`: the connection is typed in, otherwise
    // the wizard's fields hold it from the last time.
    void importAsB(const QString& mainB, bool typed, const QString& round) {
        click(mainB, m_at.remoteTile);
        const QString wizard = windowOf(m_kolvexB, "^远程获取数据选项$");
        QVERIFY(!wizard.isEmpty());
        if (typed) {
            typeInto(wizard, m_at.address, "127.0.0.1");
            typeInto(wizard, m_at.port, QString::number(m_port));
            typeInto(wizard, m_at.password, kPassword);
        }
        screenshot("remote-x11-" + round + "-connection.png");
        click(wizard, m_at.next);
        // The packs page: its list of categories grouped by grade; the second grade's one.
        QTest::qWait(1500);
        click(wizard, m_at.category);
        QTest::qWait(800);
        const QImage list = screenshot("remote-x11-" + round + "-categories.png");
        QVERIFY(!list.isNull());
        runXdotool({"key", "Down"});
        QTest::qWait(200);
        runXdotool({"key", "Return"});
        QTest::qWait(1200);
        typeInto(wizard, m_at.search, "练习");
        runXdotool({"key", "Return"});
        QTest::qWait(500);
        screenshot("remote-x11-" + round + "-packs.png");
        QVERIFY(findWindow(m_kolvexB.processId(), "^错误$").isEmpty());
        click(wizard, m_at.finish);

        const QString packs = windowOf(m_kolvexB, "指定题目存放位置", 20000);
        QVERIFY(!packs.isEmpty());
        if (geometry(packs).size() != QSize(460, 560))
            measurePackDialog(geometry(packs).size());
        click(packs, m_at.pack.firstPack);
        screenshot("remote-x11-" + round + "-target.png");
        click(packs, m_at.pack.ok);
        // No message: the wizard closes once the questions are in.
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(m_kolvexB.processId(), "远程获取数据选项").isEmpty(),
                                 30000);
        QVERIFY(findWindow(m_kolvexB.processId(), "^错误$").isEmpty());
        screenshot("remote-x11-" + round + "-done.png");
    }

    void checkImported(const QString& round) {
        auto fromA = openStore(m_a.programFile("Varnok_SV5.db"));
        auto fromB = openStore(m_b.programFile("Varnok_SV5.db"));
        QMap<QString, QVariantList> expected = remoteQuestions(*fromA);
        expected.remove("rq1"); // in the pack above the one chosen
        QString localPack;
        const QMap<QString, QVariantList> got = remoteQuestions(*fromB, &localPack);
        QCOMPARE(got.keys(), expected.keys());
        QVERIFY2(got == expected, qPrintable(round + ": the columns differ"));
        Query pack(fromB.get());
        pack.open("select Title from tb_Pack where Id = ?", {localPack});
        QCOMPARE(pack.recordCount(), 1);
        QCOMPARE(pack.text("Title"), m_at.pack.firstPackTitle);
    }

    // Closes `window` (when given) as the user does; a notebook that does not end is killed.
    static void end(QProcess& process, const QString& window) {
        if (!window.isEmpty() && process.state() != QProcess::NotRunning)
            closeNotebook(process, window);
        killIfRunning(process, 10000);
    }

private slots:
    void initTestCase() {
        ReplaceResourceStrings();
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        if (::geteuid() != 0)
            QSKIP("the second installation's account can be used by root only");
        QVERIFY(m_a.isValid() && m_b.isValid());
        for (const NotebookInstallation* i : {&m_a, &m_b})
            QVERIFY(prepareNotebookFolder(QDir(i->programFolder())));
        seedStoreOfA();
        QVERIFY(m_b.handOver());
        m_port = unusedLoopbackPort();
        QVERIFY(m_port > 0);
        QVERIFY(mapCharactersForTyping(kPassword + "练习"));
    }

    void newUsersImportAPackOverTheLan() {
        QVERIFY(m_a.start(m_kolvexA, KX_KOLVEX));
        const QString mainA = mainWindowOf(m_kolvexA);
        QVERIFY(!mainA.isEmpty());
        measureMain(geometry(mainA).size());

        // A: "设置远程连接", a password and a port.
        click(mainA, m_at.pwdTile);
        const QString dialog = windowOf(m_kolvexA, "^修改连接密码及端口$");
        QVERIFY(!dialog.isEmpty());
        measurePasswordDialog(geometry(dialog).size());
        typeInto(dialog, m_at.newPassword, kPassword);
        typeInto(dialog, m_at.newPort, QString::number(m_port));
        screenshot("remote-x11-a-password.png");
        click(dialog, m_at.pwdOk);
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(m_kolvexA.processId(), "修改连接密码及端口").isEmpty(),
                                 10000);
        QVERIFY(findWindow(m_kolvexA.processId(), "^错误$").isEmpty());

        // B, another account.
        QVERIFY(m_b.start(m_kolvexB, KX_KOLVEX));
        const QString mainB = mainWindowOf(m_kolvexB);
        QVERIFY2(!mainB.isEmpty(), "the second account's notebook shows no window");
        screenshot("remote-x11-b-started.png");
        QCOMPARE(userOf(m_kolvexB.processId()), int(kOtherUser));
        QCOMPARE(userOf(m_kolvexA.processId()), int(::geteuid()));
        QCOMPARE(geometry(mainB).size(), geometry(mainA).size());
        click(mainB, m_at.remoteTile);
        const QString wizard = windowOf(m_kolvexB, "^远程获取数据选项$");
        QVERIFY(!wizard.isEmpty());
        measureWizard(geometry(wizard).size());
        measurePackDialog(QSize(460, 560));
        keyTo(wizard, "Escape");
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(m_kolvexB.processId(), "远程获取数据选项").isEmpty(),
                                 10000);

        importAsB(mainB, true, "first");
        checkImported("first import");

        // A changes a question; the second import brings the change and replaces the copies.
        {
            auto con = openStore(m_a.programFile("Varnok_SV5.db"));
            con->exec("update tb_Question set description = ?, answer = ? where Id = ?",
                      {"滑轮（改）", partDocument("改过的答案"), "rq2"});
        }
        importAsB(mainB, false, "second");
        checkImported("second import");

        end(m_kolvexB, mainB);
        QCOMPARE(m_kolvexB.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_kolvexB.exitCode(), 0);
        end(m_kolvexA, mainA);
        QCOMPARE(m_kolvexA.exitCode(), 0);

        // B kept the address in its list and the connection in its settings, the password
        // protected, never in the clear.
        QFile ips(m_b.programFile("ips.txt"));
        QVERIFY(ips.open(QIODevice::ReadOnly));
        QCOMPARE(ips.readAll().trimmed(), QByteArray("127.0.0.1"));
        QFile ini(m_b.programFile("conf_sv5.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray settings = ini.readAll();
        QVERIFY(settings.contains("ConIP=127.0.0.1"));
        QVERIFY(settings.contains("Port=" + QByteArray::number(m_port)));
        QVERIFY(!settings.contains(kPassword.toUtf8()));
        QVERIFY(!settings.contains(EncodePassword(kPassword).toUtf8().trimmed()));
    }

    void cleanupTestCase() {
        end(m_kolvexB, {});
        end(m_kolvexA, {});
    }
};

QTEST_MAIN(TestRemoteImportX11)
#include "test_remote_import_x11.moc"
