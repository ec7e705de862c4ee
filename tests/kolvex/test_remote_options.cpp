// The remote import wizard against a data service on loopback: the recent-address list, the
// page flow, importing a pack (replaced on a second import), the pack search, a refused login,
// and a failing import that is rolled back, shown and leaves the wizard open.
#include "../support/DataModuleFixture.h"

#include "Connection.h"
#include "GridView.h"
#include "IdTreeModel.h"
#include "ShortDateFormat.h"
#include "LookupCombo.h"
#include "QueryModel.h"
#include "RemoteServer.h"
#include "TreeList.h"
#include "uPinYinOperate.h"
#include "uRemoteOptions.h"
#include "uSMMain.h"

#include <QComboBox>
#include <QDate>
#include <QTcpSocket>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTcpServer>
#include <QtTest>

using dataset::Connection;
using dataset::QueryModel;
using dataset::storeKey;

namespace {

// The other machine: a public category with a pack tree and two questions in its top pack.
QString remoteRows() {
    // Two of the rows exist for what must stay behind: rq3 sits in the sub-pack rp2, so importing
    // rp1 has to bring rq1 and rq2 without it, and rb4 with its student rs4 is the class left
    // unticked. The doubled quotes in rb3 are SQL escapes; the stored name is x' or '1'='1, which
    // breaks or widens a statement it is pasted into. 小6.2 has a student here but no class row,
    // because the class comes with the store the fixture builds.
    return QStringLiteral(
        "insert into tb_Category (id, uId, title, NianJi) values ('rc1', '888888ABCD', '初二物理', "
        "'初二');"
        "insert into tb_Category (id, uId, title, NianJi) values ('rc0', '888888ABCD', '初一数学', "
        "'初一');"
        "insert into tb_Pack (Id, PID, cateId, Title) values ('rp1', '-1', 'rc1', '力学');"
        "insert into tb_Pack (Id, PID, cateId, Title) values ('rp2', 'rp1', 'rc1', '力学练习');"
        "insert into tb_Question (Id, packId, lvl, description) values ('rq1', 'rp1', 2, '第一题');"
        "insert into tb_Question (Id, packId, lvl, description) values ('rq2', 'rp1', 4, '第二题');"
        "insert into tb_Question (Id, packId, description) values ('rq3', 'rp2', '子包的题');"
        "insert into tb_Ban (Id, BanJi) values ('rb1', '初二(1)班');"
        "insert into tb_Ban (Id, BanJi) values ('rb3', 'x'' or ''1''=''1');"
        "insert into tb_Ban (Id, BanJi) values ('rb4', '没选的班');"
        "insert into tb_XueSheng (Id, BanJi, XingMing) values ('rs1', '初二(1)班', '甲');"
        "insert into tb_XueSheng (Id, BanJi, XingMing) values ('rs2', '初二(1)班', '乙');"
        "insert into tb_XueSheng (Id, BanJi, XingMing) values ('rs3', '小6.2', '丙');"
        "insert into tb_XueSheng (Id, BanJi, XingMing) values ('rs4', '没选的班', '丁');");
}

// Returned by the selectPackId hook as the import's target. Imported questions must carry this
// packId whatever pack they had on the other machine: rq1 leaves rp1 there and arrives under this
// id.
const QString kLocalPack = QStringLiteral("20150605213110066EDE3B448EDC84");

// A relay between the wizard and the other machine's service that, once armed, passes that many
// bytes of answers on and then cuts the connection, as a network that goes away does.
class CuttingRelay : public QObject {
public:
    // Port 0 lets the system choose a free port, which port() reports afterwards. Connecting by
    // member pointer needs no Q_OBJECT here, as the signals belong to Qt's own classes.
    explicit CuttingRelay(int targetPort) : m_target(targetPort) {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, &CuttingRelay::relay);
    }
    int port() const { return m_server.serverPort(); }
    // The budget counts answer bytes over all connections of the relay from this call on, not per
    // connection. A negative budget means unlimited, which is the state before arming and again
    // after a cut, so one call gives one cut.
    void cutAfter(qint64 bytes) { m_budget = bytes; }
    int cuts() const { return m_cuts; }

private:
    // Runs once for each connection the wizard opens and pairs it with a new one to the service.
    // Qt makes `in` a child of the server and `out` is made a child of `in`, so the pair needs no
    // delete of its own.
    void relay() {
        QTcpSocket* in = m_server.nextPendingConnection();
        auto* out = new QTcpSocket(in);
        out->connectToHost(QHostAddress::LocalHost, quint16(m_target));
        // Blocks for up to 10 seconds. If the service does not answer, the wizard's side is
        // aborted at once, so the wizard sees a broken connection and not a silent one.
        if (!out->waitForConnected(10000)) {
            in->abort();
            return;
        }
        // Naming `out` as the context object ends this connection when `out` is destroyed, so the
        // lambda cannot run with a dead pointer. Requests pass uncounted; the budget is for
        // answers.
        connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
        connect(out, &QTcpSocket::readyRead, in, [this, in, out] {
            QByteArray bytes = out->readAll();
            // A chunk that reaches the budget exactly also cuts. With 204800 bytes allowed and
            // chunks of 65536, three chunks pass and leave 8192; the fourth is larger, so its
            // first 8192 bytes go on and the rest is lost.
            if (m_budget >= 0 && bytes.size() >= m_budget) {
                in->write(bytes.left(m_budget));
                // abort() throws away whatever is still in the write buffer, so the last allowed
                // bytes are pushed to the system first. Without this the wizard could get fewer
                // bytes than the budget says.
                in->flush();
                // Disarmed before the sockets are aborted, so connections made after the cut are
                // relayed in full.
                m_budget = -1;
                ++m_cuts;
                out->abort();
                in->abort();
                return;
            }
            if (m_budget >= 0)
                m_budget -= bytes.size();
            in->write(bytes);
        });
        // A close on either side is passed to the other. disconnectFromHost() sends what is still
        // buffered before it closes, unlike the abort() used for the cut.
        connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::disconnectFromHost);
        connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
    }

    QTcpServer m_server;
    int m_target;
    qint64 m_budget = -1;
    int m_cuts = 0;
};

// Tells a translated message from a raw English one. One character from U+4E00 to U+9FFF is
// enough, so a Chinese sentence that quotes an English reason passes, while full-width punctuation
// such as U+FF0C alone does not.
bool hasChinese(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
            return true;
    return false;
}

} // namespace

// Qt Test runs init before and cleanup after each test function and each data row, so every case
// starts with two fresh stores and a new service. `f` holds the local side that OpenSQL and
// ExecSQL work on; `remote` serves the store file in `remoteDir`. The tests call the wizard's
// click handlers directly and read the outcome from its widgets, the recorded messages and the
// local store.
class TestRemoteOptions : public QObject {
    Q_OBJECT

    // One notebook plays both machines: its service serves a second store, the remote one.
    std::unique_ptr<DataModuleFixture> f;
    std::unique_ptr<DataModuleFixture> remoteStore;
    std::unique_ptr<RemoteServer> remote;
    int port = 0;

private slots:
    void init() {
        // A failed init is not followed by cleanup; what it left must go before the new
        // fixture takes the globals over, or letting the old one go later resets them.
        cleanup();
        // Both services take a port the system hands out as they listen: a port probed free
        // first can be taken by another test before it is bound.
        qputenv("KX_DATA_SERVICE_LISTEN", "127.0.0.1:0");
        {
            // The remote store is made first, in a folder of its own.
            DataModuleFixture maker(true, remoteRows());
            // The copy is what lives on: `maker` is destroyed at the end of this block, before `f`
            // is made, because two fixtures must not hold the globals at the same time.
            remoteDir = std::make_unique<QTemporaryDir>();
            QFile::copy(maker.storePath, remoteDir->filePath("Varnok_SV5.db"));
        }
        f = std::make_unique<DataModuleFixture>(true);
        // Starts the local service, which listens on the address from the environment variable, so
        // the variable has to be set before this call.
        f->dm->DataModuleCreate();
        QVERIFY(dmMain->dsServerMain->isListening());
        remote = std::make_unique<RemoteServer>();
        remote->setAddress(QHostAddress::LocalHost);
        remote->setFailureDelay(10, 20);
        // The helpers type an address, a port and a password but no user name, so a login that
        // passes also shows that the wizard sends "Admin" by itself.
        remote->setConnectCheck([](const LoginRequest& request) {
            return request.userName() == "Admin" && request.passwordMatches("远程密码");
        });
        const QString store = remoteDir->filePath("Varnok_SV5.db");
        // The path is captured by value because the factory runs long after init has returned. It
        // opens the store when a session is made and not when the service starts, which lets a
        // test swap the file after init and have the next session meet the new one.
        remote->setSessionFactory([store] {
            auto module = std::make_unique<TsmMain>(store);
            module->DSServerModuleCreate();
            return module;
        });
        // start() returns an empty string on success, and comparing the text prints the reason
        // when it fails. The port is known only from here on, since 0 was asked for.
        QCOMPARE(remote->start(0), QString());
        port = remote->port();
        QVERIFY(port > 0);
    }
    // The service goes first, so that it no longer uses the store when the folder is deleted.
    // Resetting an empty pointer does nothing, which is why init can call this before the very
    // first test.
    void cleanup() {
        remote.reset();
        f.reset();
        remoteDir.reset();
    }

    void addressListKeepsTheNewestFive_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("after");
        // The list runs from oldest to newest: an address is added at the end and dropped from the
        // front. With a to e stored, adding f drops a; adding a known address neither moves nor
        // repeats it.
        QTest::newRow("new to an empty list")
            << QStringList{} << "10.0.0.1" << QStringList{"10.0.0.1"};
        QTest::newRow("sixth pushes the oldest out")
            << QStringList{"a", "b", "c", "d", "e"} << "f" << QStringList{"b", "c", "d", "e", "f"};
        QTest::newRow("known keeps its place")
            << QStringList{"a", "b", "c"} << "a" << QStringList{"a", "b", "c"};
    }
    void addressListKeepsTheNewestFive() {
        QFETCH(QStringList, before);
        QFETCH(QString, added);
        QFETCH(QStringList, after);
        QCOMPARE(TfrmRemoteOptions::addAddress(before, added), after);
    }

    void wizardOpensWithTheStoredSettings() {
        // The file is read when the wizard is built, so it is written first. The final line break
        // must not become a third, empty entry in the box.
        writeIps("1.1.1.1\n2.2.2.2\n");
        IniOptions->DSClientConIP = "2.2.2.2";
        IniOptions->DSClientPort = 12111;
        // The settings hold the password encoded. The box must show it decoded, though masked on
        // screen.
        IniOptions->DSClientConPassword = EncodePassword("存的");
        TfrmRemoteOptions wizard;
        QCOMPARE(wizard.windowTitle(), QStringLiteral("远程获取数据选项"));
        QCOMPARE(wizard.cbbIP->count(), 2);
        QCOMPARE(wizard.cbbIP->currentText(), QStringLiteral("2.2.2.2"));
        QCOMPARE(wizard.spinEdtPort->value(), 12111);
        QCOMPARE(wizard.txtEdtPWD->text(), QStringLiteral("存的"));
        QCOMPARE(wizard.txtEdtPWD->echoMode(), QLineEdit::Password);
        QVERIFY(wizard.rbQuestion->isChecked());
        // The option for students is hidden but not removed: studentImport checks it from code and
        // gets the class page.
        QVERIFY(wizard.rbStudent->isHidden());
        QVERIFY(wizard.btnFinish->isHidden());
        QVERIFY(wizard.pnlInfo->isHidden());
        QCOMPARE(wizard.lblInfo->text().split('\n').size(), 3);
    }

    void refusedLoginChangesNothing() {
        writeIps("1.1.1.1\n");
        TfrmRemoteOptions wizard;
        typeConnection(wizard, "错的");
        // The wizard must store nothing until the login has passed. Password and address still
        // have the values the fixture starts with, and after cancelling the address file has its
        // one old entry without 127.0.0.1.
        wizard.btnNextClick();
        QCOMPARE(f->messages.lastText(MessageService::Kind::Error),
                 QStringLiteral("远程连接被拒绝，请检查密码！"));
        QCOMPARE(wizard.pcGuide->currentWidget(), wizard.tsImportOption);
        QCOMPARE(IniOptions->DSClientConPassword, QStringLiteral("test"));
        QVERIFY(IniOptions->DSClientConIP.isEmpty());
        wizard.btnCancelClick();
        QCOMPARE(readIps(), QStringLiteral("1.1.1.1"));
    }

    void importsTheFocusedPackAndReplacesOnTheSecondImport() {
        // The second round meets the rows of the first. A plain append would clash on the keys or
        // double the rows; two rows at the end and no error in either round show that they were
        // replaced.
        for (int round = 0; round < 2; ++round) {
            TfrmRemoteOptions wizard;
            // Stands in for choosing the target pack, so the import needs no one to answer a
            // dialog. It is set on each new wizard, as the hook belongs to that wizard's options.
            wizard.myOptions->selectPackId = [] { return kLocalPack; };
            typeConnection(wizard, "远程密码");
            wizard.btnNextClick();
            QCOMPARE(f->messages.count(MessageService::Kind::Error), 0);
            QCOMPARE(wizard.pcGuide->currentWidget(), wizard.tsPack);
            QVERIFY(wizard.btnNext->isHidden());
            QVERIFY(!wizard.btnFinish->isHidden());
            // Categories by grade: 初一 first, each grade under its heading, titles shown.
            QCOMPARE(wizard.extLookupCbbCate->currentId().toString(), QStringLiteral("rc0"));
            QCOMPARE(wizard.extLookupCbbCate->currentText(), QStringLiteral("初一数学"));
            if (round == 0)
                checkCategoryList(wizard);
            // rc0 is current at first and has no packs. Choosing rc1 loads rp1 and its child rp2,
            // which makes absoluteCount() 2 as it counts nested nodes too, and puts the focus on
            // the top one.
            QCOMPARE(wizard.treeMuLuModel->absoluteCount(), 0);
            wizard.extLookupCbbCate->setCurrentId("rc1");
            QCOMPARE(wizard.treeMuLuModel->absoluteCount(), 2);
            QCOMPARE(wizard.treeLstMuLu->focusedId(), QStringLiteral("rp1"));
            // A look at the packs page: KX_SCREENSHOT_DIR=/some/folder.
            if (qEnvironmentVariableIsSet("KX_SCREENSHOT_DIR"))
                wizard.grab().save(qEnvironmentVariable("KX_SCREENSHOT_DIR") + "/wizard-packs.png");
            // The import runs to its end inside this call, so the result and the rows can be
            // checked straight after it.
            wizard.btnFinishClick();
            QCOMPARE(wizard.result(), int(QDialog::Accepted));
        }
        const auto rows =
            OpenSQL("select Id, packId, lvl from tb_Question where Id like 'rq%' order by Id");
        QCOMPARE(rows->recordCount(), 2);
        QCOMPARE(rows->texts("packId"), QStringList({kLocalPack, kLocalPack}));
        // The levels 2 and 4 from the remote rows arrive unchanged, while packId in the same rows
        // is rewritten to the target.
        QCOMPARE(rows->texts("lvl"), QStringList({"2", "4"}));
        // The address and the password were kept, and the address list written.
        QCOMPARE(IniOptions->DSClientConIP, QStringLiteral("127.0.0.1"));
        QCOMPARE(IniOptions->DSClientPort, port);
        QCOMPARE(DecodePassword(IniOptions->DSClientConPassword), QStringLiteral("远程密码"));
        QCOMPARE(readIps(), QStringLiteral("127.0.0.1"));
    }

    void cancelledTargetImportsNothingAndCloses() {
        TfrmRemoteOptions wizard;
        // An empty id means that no target was chosen. The wizard takes it as a finished job with
        // nothing to do: it closes as accepted and writes no question.
        wizard.myOptions->selectPackId = [] { return QString(); };
        typeConnection(wizard, "远程密码");
        wizard.btnNextClick();
        wizard.extLookupCbbCate->setCurrentId("rc1");
        wizard.btnFinishClick();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(OpenSQL("select Id from tb_Question where Id like 'rq%'")->recordCount(), 0);
    }

    // A key clash in the append: nothing of the import stays, the reason is shown and the
    // wizard stays open for another try.
    void failedImportIsRolledBackShownAndTheWizardStays() {
        // The trigger sits in the local store and stops the import at rq2. The import would also
        // replace the local rq1, so finding 本地 in it afterwards proves that the whole replacement
        // was undone and not just the row that failed.
        ExecSQL("create trigger refuse before insert on tb_Question when new.Id = 'rq2' "
                "begin select raise(abort, 'refused'); end");
        ExecSQL("insert into tb_Question (Id, packId, description) values ('rq1', 'x', '本地')");
        TfrmRemoteOptions wizard;
        openOnThePacks(wizard);
        // A dialog that was never shown is not visible in any case, so it has to be on screen for
        // the check after the failure to mean something.
        wizard.show();
        wizard.btnFinishClick();
        QVERIFY(wizard.isVisible());
        QVERIFY(wizard.pnlInfo->isHidden());
        QCOMPARE(f->messages.count(MessageService::Kind::Error), 1);
        QVERIFY(f->messages.lastText(MessageService::Kind::Error).contains("refused"));
        const auto rows = OpenSQL("select Id, description from tb_Question where Id like 'rq%'");
        QCOMPARE(rows->recordCount(), 1);
        QCOMPARE(rows->text("description"), QStringLiteral("本地"));
        wizard.reject();
    }

    void packSearchGoesOnAndNeverWraps() {
        TfrmRemoteOptions wizard;
        typeConnection(wizard, "远程密码");
        wizard.btnNextClick();
        wizard.extLookupCbbCate->setCurrentId("rc1");
        wizard.btnEdtFindMuLu->setText("力学");
        // Button 1 looks for the next match and button 0 clears the text. 力学 is found in rp1 (力学)
        // and in rp2 (力学练习), so the third press finds nothing more and leaves the focus on rp2.
        wizard.btnEdtFindMuLuPropertiesButtonClick(1);
        QCOMPARE(wizard.treeLstMuLu->focusedId(), QStringLiteral("rp1"));
        wizard.btnEdtFindMuLuPropertiesButtonClick(1);
        QCOMPARE(wizard.treeLstMuLu->focusedId(), QStringLiteral("rp2"));
        wizard.btnEdtFindMuLuPropertiesButtonClick(1);
        QCOMPARE(wizard.treeLstMuLu->focusedId(), QStringLiteral("rp2"));
        // Editing the text starts the search from the first node again.
        wizard.btnEdtFindMuLuPropertiesChange();
        wizard.btnEdtFindMuLuPropertiesButtonClick(1);
        QCOMPARE(wizard.treeLstMuLu->focusedId(), QStringLiteral("rp1"));
        wizard.btnEdtFindMuLuPropertiesButtonClick(0);
        QVERIFY(wizard.btnEdtFindMuLu->text().isEmpty());
        // Going back swaps the buttons again: the last page offers "完成" and the first one "下一步".
        wizard.btnPriorClick();
        QCOMPARE(wizard.pcGuide->currentWidget(), wizard.tsImportOption);
        QVERIFY(wizard.btnFinish->isHidden());
        QVERIFY(!wizard.btnNext->isHidden());
    }

    // A store that does not open on the other machine: its reason is shown, the wizard stays on
    // its first page, and "下一步" works once the store is back.
    void failingProviderAfterTheLoginIsShownAndNextWorksAgain() {
        const QString store = remoteDir->filePath("Varnok_SV5.db");
        // The login itself does not touch the store, as the connect check compares only name and
        // password. The failure therefore comes after an accepted login, when the session opens
        // its file.
        QVERIFY(QFile::rename(store, store + ".away"));
        {
            // 8192 bytes that are no database. The inner block closes the file, and so writes it
            // out, before the wizard makes the service open it.
            QFile garbage(store);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(8192, 'x'));
        }
        TfrmRemoteOptions wizard;
        typeConnection(wizard, "远程密码");
        wizard.btnNextClick();
        QCOMPARE(f->messages.count(MessageService::Kind::Error), 1);
        const QString reason = f->messages.lastText(MessageService::Kind::Error);
        QVERIFY2(hasChinese(reason), qPrintable(reason));
        QVERIFY(reason != QStringLiteral("远程连接被拒绝，请检查密码！"));
        QCOMPARE(wizard.pcGuide->currentWidget(), wizard.tsImportOption);
        QVERIFY(!wizard.btnNext->isHidden());

        // QFile::rename does not overwrite, so the junk has to go before the real store can take
        // its name back.
        QVERIFY(QFile::remove(store));
        QVERIFY(QFile::rename(store + ".away", store));
        wizard.btnNextClick();
        // Still the one error of the first try: the second press succeeded without a new message.
        QCOMPARE(f->messages.count(MessageService::Kind::Error), 1);
        QCOMPARE(wizard.pcGuide->currentWidget(), wizard.tsPack);
        wizard.reject();
    }

    // The other machine cannot read its questions when "完成" asks for them: shown, nothing
    // written, the wizard open; "完成" again works once it can.
    void questionsThatCannotBeFetchedWriteNothing() {
        ExecSQL("insert into tb_Question (Id, packId, description) values ('rq1', 'x', '本地')");
        TfrmRemoteOptions wizard;
        openOnThePacks(wizard);
        // A direct way into the remote store, past its service. The table is renamed only after
        // categories and packs have been loaded, so the first query to fail is the one that "完成"
        // sends.
        const auto other = remoteConnection();
        other->exec("alter table tb_Question rename to tb_Question_away");
        wizard.show();
        wizard.btnFinishClick();
        QCOMPARE(f->messages.count(MessageService::Kind::Error), 1);
        const QString reason = f->messages.lastText(MessageService::Kind::Error);
        QVERIFY2(hasChinese(reason), qPrintable(reason));
        QVERIFY(wizard.isVisible());
        QVERIFY(wizard.pnlInfo->isHidden());
        // The wizard must take input again after the failure, or a second "完成" could not be
        // pressed.
        QVERIFY(wizard.isEnabled());
        QCOMPARE(localRemoteQuestions(), QStringList{"rq1 x 本地"});

        other->exec("alter table tb_Question_away rename to tb_Question");
        wizard.btnFinishClick();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        // The successful retry replaces the local rq1 as well: pack x and 本地 give way to the
        // target pack and 第一题.
        QCOMPARE(localRemoteQuestions(),
                 (QStringList{"rq1 " + kLocalPack + " 第一题", "rq2 " + kLocalPack + " 第二题"}));
    }

    // The connection goes away while the questions arrive: the reason is shown in Chinese, the
    // local store keeps what it had, the wizard stays open.
    void connectionDroppedMidImportWritesNothing() {
        {
            // Six questions of 307200 bytes each make 1843200 bytes, nine times the 204800 the
            // relay lets through, so the cut falls while the questions are still arriving. The
            // block closes this connection before the wizard uses the store.
            const auto other = remoteConnection();
            for (int i = 0; i < 6; ++i)
                other->exec("insert into tb_Question (Id, packId, question) values (?, 'rp1', ?)",
                           {QStringLiteral("big%1").arg(i), QByteArray(300 * 1024, char('a' + i))});
        }
        ExecSQL("insert into tb_Question (Id, packId, description) values ('rq1', 'x', '本地')");
        CuttingRelay relay(port);
        TfrmRemoteOptions wizard;
        openOnThePacks(wizard, relay.port());
        wizard.show();
        // Armed after the packs page is open, so login, categories and packs do not use up the
        // budget and the cut hits the import.
        relay.cutAfter(200 * 1024);
        wizard.btnFinishClick();
        // Guards the test itself: without a cut the checks below would be about some other
        // failure.
        QCOMPARE(relay.cuts(), 1);
        QCOMPARE(f->messages.count(MessageService::Kind::Error), 1);
        const QString reason = f->messages.lastText(MessageService::Kind::Error);
        QVERIFY2(hasChinese(reason) && reason.contains(QStringLiteral("断开")), qPrintable(reason));
        QVERIFY(wizard.isVisible());
        QVERIFY(wizard.pnlInfo->isHidden());
        QCOMPARE(localRemoteQuestions(), QStringList{"rq1 x 本地"});
        QCOMPARE(OpenSQL("select Id from tb_Question where Id like 'big%'")->recordCount(), 0);
        wizard.reject();
    }

    // The student import behind the hidden option: a new class is added with its students; a
    // class that exists is asked about, and emptied first on Yes; a second import whose
    // students are there already (No) fails whole and changes nothing.
    void studentImport_data() {
        QTest::addColumn<bool>("emptyExisting");
        QTest::addColumn<QStringList>("students");
        // ls1 is the local student of 小6.2 and rs3 the remote one. Yes removes ls1 before rs3 is
        // added; No keeps both. The class 初二(1)班 is new here, so its two students arrive either
        // way.
        QTest::newRow("yes: the local class is emptied")
            << true << QStringList{"rs1 初二(1)班", "rs2 初二(1)班", "rs3 小6.2"};
        QTest::newRow("no: the local students stay")
            << false << QStringList{"ls1 小6.2", "rs1 初二(1)班", "rs2 初二(1)班", "rs3 小6.2"};
    }
    void studentImport() {
        QFETCH(bool, emptyExisting);
        QFETCH(QStringList, students);
        ExecSQL("insert into tb_XueSheng (Id, BanJi, XingMing) values ('ls1', '小6.2', '本地')");
        // One answer is enough, as 小6.2 is the one ticked class that the local store has already.
        f->messages.yesNoAnswers.enqueue(emptyExisting);
        TfrmRemoteOptions wizard;
        typeConnection(wizard, "远程密码");
        wizard.rbStudent->setChecked(true);
        wizard.btnNextClick();
        QCOMPARE(wizard.pcGuide->currentWidget(), wizard.tsBanJi);
        QCOMPARE(wizard.myOptions->ImportType, TRemoteDataType::rdStudent);
        const int column = wizard.tbViewBan->columnOfField(QStringLiteral("BanJi"));
        QStringList classes;
        for (const int record : wizard.tbViewBan->shownRecords()) {
            const QString name = wizard.tbViewBan->value(record, column).toString();
            classes << name;
            // Leaves one class unticked, so the checks below can show that neither it nor its
            // student rs4 is imported.
            wizard.tbViewBan->setTicked(record, name != QStringLiteral("没选的班"));
        }
        classes.sort();
        QCOMPARE(classes, (QStringList{"x' or '1'='1", "初二(1)班", "小6.2", "没选的班"}));
        wizard.btnFinishClick();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(f->messages.count(MessageService::Kind::Error), 0);
        const QList<ScriptedMessageService::Record> asked = questionsAsked();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().text, QStringLiteral("小6.2数据已经存在，是否删除？"));
        QCOMPARE(localStudents(), students);
        const auto added = OpenSQL("select Id, RiQi_Update from tb_Ban where BanJi = ?",
                                   {QStringLiteral("初二(1)班")});
        QCOMPARE(added->recordCount(), 1);
        QCOMPARE(added->text("RiQi_Update"), dateToText(QDate::currentDate()));
        QVERIFY(!added->text("Id").isEmpty());
        // One row, because the class with quotes in its name was ticked and 没选的班 was not. The name
        // is bound as a parameter here too, so its quotes stay plain text.
        QCOMPARE(OpenSQL("select Id from tb_Ban where BanJi in ('没选的班', ?)",
                         {QStringLiteral("x' or '1'='1")})
                     ->recordCount(),
                 1);

        // Again with No: the same students are there already, so nothing of it is written.
        const QStringList before = localStudents();
        // Taken out so that the next import has one new class to add before it fails. If that
        // class were there afterwards, part of the failed import would have stayed.
        ExecSQL("delete from tb_Ban where BanJi = ?", {QStringLiteral("x' or '1'='1")});
        f->messages.clear();
        // Two answers this time: 小6.2 and 初二(1)班 are both in the local store now, the latter since
        // the first import.
        f->messages.yesNoAnswers.enqueue(false);
        f->messages.yesNoAnswers.enqueue(false);
        TfrmRemoteOptions again;
        typeConnection(again, "远程密码");
        again.rbStudent->setChecked(true);
        again.btnNextClick();
        for (const int record : again.tbViewBan->shownRecords())
            again.tbViewBan->setTicked(record, true);
        again.show();
        again.btnFinishClick();
        QVERIFY(again.isVisible());
        QCOMPARE(f->messages.count(MessageService::Kind::Error), 1);
        QVERIFY(hasChinese(f->messages.lastText(MessageService::Kind::Error)));
        QCOMPARE(localStudents(), before);
        QCOMPARE(OpenSQL("select Id from tb_Ban where BanJi = ?", {QStringLiteral("x' or '1'='1")})
                     ->recordCount(),
                 0);
        again.reject();
    }

private:
    // Being outside the private slots, this is not run as a test. A failed QCOMPARE here records
    // the failure but returns from this helper alone, so the calling test goes on; the same holds
    // for openOnThePacks and writeIps.
    void checkCategoryList(TfrmRemoteOptions& wizard) {
        wizard.show();
        wizard.extLookupCbbCate->showPopup();
        QTableView* table = wizard.extLookupCbbCate->popupTable();
        QAbstractItemModel* rows = table->model();
        QStringList shown;
        QStringList columns;
        // Headings marked "#": they cannot be chosen.
        for (int r = 0; r < rows->rowCount(); ++r) {
            const QModelIndex title = rows->index(r, wizard.extLookupCbbCate->modelColumn());
            shown << (title.flags() == Qt::NoItemFlags ? "# " : "") + title.data().toString();
        }
        // Compares the visible columns by field name, so the check does not depend on their
        // captions.
        for (int c = 0; c < rows->columnCount(); ++c)
            if (!table->isColumnHidden(c))
                columns
                    << rows->headerData(c, Qt::Horizontal, QueryModel::kFieldNameRole).toString();
        if (qEnvironmentVariableIsSet("KX_SCREENSHOT_DIR"))
            wizard.extLookupCbbCate->popupFrame()->grab().save(
                qEnvironmentVariable("KX_SCREENSHOT_DIR") + "/wizard-categories.png");
        wizard.extLookupCbbCate->hidePopup();
        QCOMPARE(columns, (QStringList{"title", "XueQi", "XueKe", "remark"}));
        // 初一 comes before 初二 although its category was inserted second, so the order comes from
        // the grade. The two 小5 categories belong to the fixture's own store.
        QCOMPARE(shown, (QStringList{"# 年级：初一", "初一数学", "# 年级：初二", "初二物理",
                                     "# 年级：小5", "小5上学期数学", "小5下学期物理"}));
    }
    // Rows whose ids come from the remote side, one string each, such as "rq1 x 本地". Comparing the
    // list checks number, pack and text at once. The big% pattern catches anything left by the cut
    // import.
    QStringList localRemoteQuestions() {
        QStringList rows;
        const auto q = OpenSQL("select Id, packId, description from tb_Question "
                               "where Id like 'rq%' or Id like 'big%' order by Id");
        for (int r = 0; r < q->recordCount(); ++r)
            rows << QStringList{q->value(r, 0).toString(), q->value(r, 1).toString(),
                                q->value(r, 2).toString()}
                        .join(' ');
        return rows;
    }
    QStringList localStudents() {
        QStringList rows;
        const auto q = OpenSQL("select Id, BanJi from tb_XueSheng order by Id");
        for (int r = 0; r < q->recordCount(); ++r)
            rows << q->value(r, 0).toString() + ' ' + q->value(r, 1).toString();
        return rows;
    }
    QList<ScriptedMessageService::Record> questionsAsked() {
        QList<ScriptedMessageService::Record> asked;
        for (const auto& record : f->messages.records)
            if (record.kind == MessageService::Kind::Question)
                asked << record;
        return asked;
    }
    // Connected (to `viaPort` when given), on the packs page of the category with packs; the
    // target is the local pack.
    void openOnThePacks(TfrmRemoteOptions& wizard, int viaPort = 0) {
        wizard.myOptions->selectPackId = [] { return kLocalPack; };
        typeConnection(wizard, "远程密码");
        if (viaPort)
            wizard.spinEdtPort->setValue(viaPort);
        wizard.btnNextClick();
        QCOMPARE(wizard.pcGuide->currentWidget(), wizard.tsPack);
        wizard.extLookupCbbCate->setCurrentId("rc1");
    }
    // Opens the store file by itself with the same key the program uses. Changes made through it
    // are seen by the service's sessions, since both work on one file.
    std::unique_ptr<Connection> remoteConnection() {
        auto other = std::make_unique<Connection>();
        other->setDatabase(remoteDir->filePath("Varnok_SV5.db"));
        other->setKey(storeKey());
        return other;
    }
    void typeConnection(TfrmRemoteOptions& wizard, const QString& password) {
        wizard.cbbIP->setCurrentText("127.0.0.1");
        wizard.spinEdtPort->setValue(port);
        wizard.txtEdtPWD->setText(password);
    }
    // Call it before the wizard is built. The file is closed, and so written out, when the
    // function returns.
    void writeIps(const QByteArray& text) {
        QFile file(AppPath + "ips.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A missing file gives a text of its own, so a test can tell it from an empty list. QVERIFY
    // cannot be used here, as it returns without a value.
    QString readIps() {
        QFile file(AppPath + "ips.txt");
        if (!file.open(QIODevice::ReadOnly))
            return "<none>";
        return QString::fromUtf8(file.readAll()).trimmed();
    }

    // The folder is deleted with this object, so it has to outlast the service that opens the
    // store in it.
    std::unique_ptr<QTemporaryDir> remoteDir;
};

QTEST_MAIN(TestRemoteOptions)
#include "test_remote_options.moc"
