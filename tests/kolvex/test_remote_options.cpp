// The remote import wizard against a data service on loopback: the recent-address list, the
// page flow, importing a pack (replaced on a second import), the pack search, a refused login,
// and a failing import that is rolled back, shown and leaves the wizard open.
#include "../support/DataModuleFixture.h"

#include "IdTreeModel.h"
#include "LookupCombo.h"
#include "RemoteServer.h"
#include "TreeList.h"
#include "uPinYinOperate.h"
#include "uRemoteOptions.h"
#include "uSMMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTcpServer>
#include <QtTest>

namespace {

// The other machine: a public category with a pack tree and two questions in its top pack.
QString remoteRows() {
    return QStringLiteral(
        "insert into tb_Category (id, uId, title, NianJi) values ('rc1', '888888ABCD', '初二物理', "
        "'初二');"
        "insert into tb_Category (id, uId, title, NianJi) values ('rc0', '888888ABCD', '初一数学', "
        "'初一');"
        "insert into tb_Pack (Id, PID, cateId, Title) values ('rp1', '-1', 'rc1', '力学');"
        "insert into tb_Pack (Id, PID, cateId, Title) values ('rp2', 'rp1', 'rc1', '力学练习');"
        "insert into tb_Question (Id, packId, lvl, description) values ('rq1', 'rp1', 2, '第一题');"
        "insert into tb_Question (Id, packId, lvl, description) values ('rq2', 'rp1', 4, '第二题');"
        "insert into tb_Question (Id, packId, description) values ('rq3', 'rp2', '子包的题');");
}

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

const QString kLocalPack = QStringLiteral("20150605213110066EDE3B448EDC84");

} // namespace

class TestRemoteOptions : public QObject {
    Q_OBJECT

    // One notebook plays both machines: its service serves a second store, the remote one.
    std::unique_ptr<DataModuleFixture> f;
    std::unique_ptr<DataModuleFixture> remoteStore;
    std::unique_ptr<RemoteServer> remote;
    int port = 0;

private slots:
    void init() {
        qputenv("KX_DATA_SERVICE_LISTEN", "127.0.0.1");
        {
            // The remote store is made first, in a folder of its own.
            DataModuleFixture maker(true, remoteRows());
            remoteDir = std::make_unique<QTemporaryDir>();
            QFile::copy(maker.storePath, remoteDir->filePath("Varnok_SV5.db"));
        }
        f = std::make_unique<DataModuleFixture>(true);
        port = freePort();
        QFile ini(f->dir.filePath(QStringLiteral("conf_sv5.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[DSServer]\nPort=%1\n").arg(freePort()).toUtf8());
        ini.close();
        f->dm->DataModuleCreate();
        remote = std::make_unique<RemoteServer>();
        remote->setAddress(QHostAddress::LocalHost);
        remote->setFailureDelay(10, 20);
        remote->setConnectCheck([](const LoginRequest& request) {
            return request.userName() == "Admin" && request.passwordMatches("远程密码");
        });
        const QString store = remoteDir->filePath("Varnok_SV5.db");
        remote->setSessionFactory([store] {
            auto module = std::make_unique<TsmMain>(store);
            module->DSServerModuleCreate();
            return module;
        });
        QCOMPARE(remote->start(port), QString());
    }
    void cleanup() {
        remote.reset();
        f.reset();
        remoteDir.reset();
    }

    void addressListKeepsTheNewestFive_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("after");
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
        QCOMPARE(TfrmRemoteOptions::AddAddress(before, added), after);
    }

    void wizardOpensWithTheStoredSettings() {
        writeIps("1.1.1.1\n2.2.2.2\n");
        IniOptions->DSClientConIP = "2.2.2.2";
        IniOptions->DSClientPort = 12111;
        IniOptions->DSClientConPassword = EncodePassword("存的");
        TfrmRemoteOptions wizard;
        QCOMPARE(wizard.windowTitle(), QStringLiteral("远程获取数据选项"));
        QCOMPARE(wizard.cbbIP->count(), 2);
        QCOMPARE(wizard.cbbIP->currentText(), QStringLiteral("2.2.2.2"));
        QCOMPARE(wizard.spinEdtPort->value(), 12111);
        QCOMPARE(wizard.txtEdtPWD->text(), QStringLiteral("存的"));
        QCOMPARE(wizard.txtEdtPWD->echoMode(), QLineEdit::Password);
        QVERIFY(wizard.rbQuestion->isChecked());
        QVERIFY(wizard.rbStudent->isHidden());
        QVERIFY(wizard.btnFinish->isHidden());
        QVERIFY(wizard.pnlInfo->isHidden());
        QCOMPARE(wizard.lblInfo->text().split('\n').size(), 3);
    }

    void refusedLoginChangesNothing() {
        writeIps("1.1.1.1\n");
        TfrmRemoteOptions wizard;
        typeConnection(wizard, "错的");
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
        for (int round = 0; round < 2; ++round) {
            TfrmRemoteOptions wizard;
            wizard.myOptions->selectPackId = [] { return kLocalPack; };
            typeConnection(wizard, "远程密码");
            wizard.btnNextClick();
            QCOMPARE(f->messages.count(MessageService::Kind::Error), 0);
            QCOMPARE(wizard.pcGuide->currentWidget(), wizard.tsPack);
            QVERIFY(wizard.btnNext->isHidden());
            QVERIFY(!wizard.btnFinish->isHidden());
            // Categories by grade: 初一 first.
            QCOMPARE(wizard.extLookupCbbCate->currentId().toString(), QStringLiteral("rc0"));
            QCOMPARE(wizard.treeMuLuModel->absoluteCount(), 0);
            wizard.extLookupCbbCate->setCurrentId("rc1");
            QCOMPARE(wizard.treeMuLuModel->absoluteCount(), 2);
            QCOMPARE(wizard.treeLstMuLu->focusedId(), QStringLiteral("rp1"));
            // A look at the packs page: KX_SCREENSHOT_DIR=/some/folder.
            if (qEnvironmentVariableIsSet("KX_SCREENSHOT_DIR"))
                wizard.grab().save(qEnvironmentVariable("KX_SCREENSHOT_DIR") + "/wizard-packs.png");
            wizard.btnFinishClick();
            QCOMPARE(wizard.result(), int(QDialog::Accepted));
        }
        const auto rows =
            OpenSQL("select Id, packId, lvl from tb_Question where Id like 'rq%' order by Id");
        QCOMPARE(rows->recordCount(), 2);
        QCOMPARE(rows->texts("packId"), QStringList({kLocalPack, kLocalPack}));
        QCOMPARE(rows->texts("lvl"), QStringList({"2", "4"}));
        // The address and the password were kept, and the address list written.
        QCOMPARE(IniOptions->DSClientConIP, QStringLiteral("127.0.0.1"));
        QCOMPARE(IniOptions->DSClientPort, port);
        QCOMPARE(DecodePassword(IniOptions->DSClientConPassword), QStringLiteral("远程密码"));
        QCOMPARE(readIps(), QStringLiteral("127.0.0.1"));
    }

    void cancelledTargetImportsNothingAndCloses() {
        TfrmRemoteOptions wizard;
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
        ExecSQL("create trigger refuse before insert on tb_Question when new.Id = 'rq2' "
                "begin select raise(abort, 'refused'); end");
        ExecSQL("insert into tb_Question (Id, packId, description) values ('rq1', 'x', '本地')");
        TfrmRemoteOptions wizard;
        wizard.myOptions->selectPackId = [] { return kLocalPack; };
        typeConnection(wizard, "远程密码");
        wizard.btnNextClick();
        wizard.extLookupCbbCate->setCurrentId("rc1");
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
        wizard.btnPriorClick();
        QCOMPARE(wizard.pcGuide->currentWidget(), wizard.tsImportOption);
        QVERIFY(wizard.btnFinish->isHidden());
        QVERIFY(!wizard.btnNext->isHidden());
    }

private:
    void typeConnection(TfrmRemoteOptions& wizard, const QString& password) {
        wizard.cbbIP->setCurrentText("127.0.0.1");
        wizard.spinEdtPort->setValue(port);
        wizard.txtEdtPWD->setText(password);
    }
    void writeIps(const QByteArray& text) {
        QFile file(AppPath + "ips.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString readIps() {
        QFile file(AppPath + "ips.txt");
        if (!file.open(QIODevice::ReadOnly))
            return "<none>";
        return QString::fromUtf8(file.readAll()).trimmed();
    }

    std::unique_ptr<QTemporaryDir> remoteDir;
};

QTEST_MAIN(TestRemoteOptions)
#include "test_remote_options.moc"
