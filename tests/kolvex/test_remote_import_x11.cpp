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
#include <QTcpServer>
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

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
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

    NotebookInstallation a_;
    NotebookInstallation b_{kOtherUser};
    QProcess kolvexA_;
    QProcess kolvexB_;
    int port_ = 0;
    QString shots_ = qEnvironmentVariable("KX_SCREENSHOT_DIR", QDir::tempPath());

    struct Places {
        QPoint pwdTile, remoteTile;
        QPoint newPassword, newPort, pwdOk;
        QPoint address, port, password, next;
        QPoint category, search, finish;
        PackDialogPlaces pack;
    } at_;

    // The window of `process` named `name` once it is drawn and the display is still.
    QString windowOf(const QProcess& process, const QString& name, int ms = 30000) {
        return waitForDrawnWindow(process.processId(), name, shots_,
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
            settledScreenshot(shots_, QStringLiteral("remote-x11-main.png"), geometry(best));
        return best;
    }
    QImage screenshot(const QString& name) { return screenshotOfDisplay(shots_, name); }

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
        at_.pwdTile = twin.centre(twin.window.tileItemRemotePwd);
        at_.remoteTile = twin.centre(twin.window.tileItemQuestionRemote);
    }
    void measurePasswordDialog(const QSize& size) {
        TwinDataModule store;
        TfrmChangePWD_Port dialog;
        layOutTwin(dialog, size);
        at_.newPassword = centreIn(dialog.txtEdtPWD, &dialog);
        at_.newPort = centreIn(dialog.spinEdtPort, &dialog);
        at_.pwdOk = centreIn(dialog.btnOK, &dialog);
        dialog.reject();
    }
    void measureWizard(const QSize& size) {
        TwinDataModule store;
        TfrmRemoteOptions wizard;
        layOutTwin(wizard, size);
        at_.address = centreIn(wizard.cbbIP, &wizard);
        at_.port = centreIn(wizard.spinEdtPort, &wizard);
        at_.password = centreIn(wizard.txtEdtPWD, &wizard);
        at_.next = centreIn(wizard.btnNext, &wizard);
        // The packs page as "下一步" leaves it.
        wizard.pcGuide->setCurrentWidget(wizard.tsPack);
        wizard.btnFinish->show();
        wizard.btnNext->hide();
        QTest::qWait(50);
        at_.category = centreIn(wizard.extLookupCbbCate, &wizard);
        // Left of the box's two buttons.
        at_.search = wizard.btnEdtFindMuLu->mapTo(
            &wizard, QPoint(wizard.btnEdtFindMuLu->width() / 4, wizard.btnEdtFindMuLu->height() / 2));
        at_.finish = centreIn(wizard.btnFinish, &wizard);
        wizard.reject();
    }
    void measurePackDialog(const QSize& size) {
        TwinDataModule store;
        at_.pack = ::measurePackDialog(size);
        QVERIFY(!at_.pack.firstPackTitle.isEmpty());
    }

    // A: a second public category, a pack tree with a question above and two below, each with
    // five parts.
    void seedStoreOfA() {
        auto con = openStore(a_.programFile("Varnok_SV5.db"));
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
        click(mainB, at_.remoteTile);
        const QString wizard = windowOf(kolvexB_, "^远程获取数据选项$");
        QVERIFY(!wizard.isEmpty());
        if (typed) {
            typeInto(wizard, at_.address, "127.0.0.1");
            typeInto(wizard, at_.port, QString::number(port_));
            typeInto(wizard, at_.password, kPassword);
        }
        screenshot("remote-x11-" + round + "-connection.png");
        click(wizard, at_.next);
        // The packs page: its list of categories grouped by grade; the second grade's one.
        QTest::qWait(1500);
        click(wizard, at_.category);
        QTest::qWait(800);
        const QImage list = screenshot("remote-x11-" + round + "-categories.png");
        QVERIFY(!list.isNull());
        runXdotool({"key", "Down"});
        QTest::qWait(200);
        runXdotool({"key", "Return"});
        QTest::qWait(1200);
        typeInto(wizard, at_.search, "练习");
        runXdotool({"key", "Return"});
        QTest::qWait(500);
        screenshot("remote-x11-" + round + "-packs.png");
        QVERIFY(findWindow(kolvexB_.processId(), "^错误$").isEmpty());
        click(wizard, at_.finish);

        const QString packs = windowOf(kolvexB_, "指定题目存放位置", 20000);
        QVERIFY(!packs.isEmpty());
        if (geometry(packs).size() != QSize(460, 560))
            measurePackDialog(geometry(packs).size());
        click(packs, at_.pack.firstPack);
        screenshot("remote-x11-" + round + "-target.png");
        click(packs, at_.pack.ok);
        // No message: the wizard closes once the questions are in.
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(kolvexB_.processId(), "远程获取数据选项").isEmpty(),
                                 30000);
        QVERIFY(findWindow(kolvexB_.processId(), "^错误$").isEmpty());
        screenshot("remote-x11-" + round + "-done.png");
    }

    void checkImported(const QString& round) {
        auto fromA = openStore(a_.programFile("Varnok_SV5.db"));
        auto fromB = openStore(b_.programFile("Varnok_SV5.db"));
        QMap<QString, QVariantList> expected = remoteQuestions(*fromA);
        expected.remove("rq1"); // in the pack above the one chosen
        QString localPack;
        const QMap<QString, QVariantList> got = remoteQuestions(*fromB, &localPack);
        QCOMPARE(got.keys(), expected.keys());
        QVERIFY2(got == expected, qPrintable(round + ": the columns differ"));
        Query pack(fromB.get());
        pack.open("select Title from tb_Pack where Id = ?", {localPack});
        QCOMPARE(pack.recordCount(), 1);
        QCOMPARE(pack.text("Title"), at_.pack.firstPackTitle);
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
        QVERIFY(a_.isValid() && b_.isValid());
        for (const NotebookInstallation* i : {&a_, &b_})
            QVERIFY(prepareNotebookFolder(QDir(i->programFolder())));
        seedStoreOfA();
        QVERIFY(b_.handOver());
        port_ = freePort();
        QVERIFY(port_ > 0);
        QVERIFY(mapCharactersForTyping(kPassword + "练习"));
    }

    void newUsersImportAPackOverTheLan() {
        QVERIFY(a_.start(kolvexA_, KX_KOLVEX));
        const QString mainA = mainWindowOf(kolvexA_);
        QVERIFY(!mainA.isEmpty());
        measureMain(geometry(mainA).size());

        // A: "设置远程连接", a password and a port.
        click(mainA, at_.pwdTile);
        const QString dialog = windowOf(kolvexA_, "^修改连接密码及端口$");
        QVERIFY(!dialog.isEmpty());
        measurePasswordDialog(geometry(dialog).size());
        typeInto(dialog, at_.newPassword, kPassword);
        typeInto(dialog, at_.newPort, QString::number(port_));
        screenshot("remote-x11-a-password.png");
        click(dialog, at_.pwdOk);
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(kolvexA_.processId(), "修改连接密码及端口").isEmpty(),
                                 10000);
        QVERIFY(findWindow(kolvexA_.processId(), "^错误$").isEmpty());

        // B, another account.
        QVERIFY(b_.start(kolvexB_, KX_KOLVEX));
        const QString mainB = mainWindowOf(kolvexB_);
        QVERIFY2(!mainB.isEmpty(), "the second account's notebook shows no window");
        screenshot("remote-x11-b-started.png");
        QCOMPARE(userOf(kolvexB_.processId()), int(kOtherUser));
        QCOMPARE(userOf(kolvexA_.processId()), int(::geteuid()));
        QCOMPARE(geometry(mainB).size(), geometry(mainA).size());
        click(mainB, at_.remoteTile);
        const QString wizard = windowOf(kolvexB_, "^远程获取数据选项$");
        QVERIFY(!wizard.isEmpty());
        measureWizard(geometry(wizard).size());
        measurePackDialog(QSize(460, 560));
        keyTo(wizard, "Escape");
        QTRY_VERIFY_WITH_TIMEOUT(findWindow(kolvexB_.processId(), "远程获取数据选项").isEmpty(),
                                 10000);

        importAsB(mainB, true, "first");
        checkImported("first import");

        // A changes a question; the second import brings the change and replaces the copies.
        {
            auto con = openStore(a_.programFile("Varnok_SV5.db"));
            con->exec("update tb_Question set description = ?, answer = ? where Id = ?",
                      {"滑轮（改）", partDocument("改过的答案"), "rq2"});
        }
        importAsB(mainB, false, "second");
        checkImported("second import");

        end(kolvexB_, mainB);
        QCOMPARE(kolvexB_.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kolvexB_.exitCode(), 0);
        end(kolvexA_, mainA);
        QCOMPARE(kolvexA_.exitCode(), 0);

        // B kept the address in its list and the connection in its settings, the password
        // protected, never in the clear.
        QFile ips(b_.programFile("ips.txt"));
        QVERIFY(ips.open(QIODevice::ReadOnly));
        QCOMPARE(ips.readAll().trimmed(), QByteArray("127.0.0.1"));
        QFile ini(b_.programFile("conf_sv5.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray settings = ini.readAll();
        QVERIFY(settings.contains("ConIP=127.0.0.1"));
        QVERIFY(settings.contains("Port=" + QByteArray::number(port_)));
        QVERIFY(!settings.contains(kPassword.toUtf8()));
        QVERIFY(!settings.contains(EncodePassword(kPassword).toUtf8().trimmed()));
    }

    void cleanupTestCase() {
        end(kolvexB_, {});
        end(kolvexA_, {});
    }
};

QTEST_MAIN(TestRemoteImportX11)
#include "test_remote_import_x11.moc"
