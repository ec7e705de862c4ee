// The notebook's data service over loopback: the providers on a store of their own, the login
// check of the data module, the start-up with a port that cannot be bound, the password and
// port dialog behind its tile, and the client datasets filled through RefreshClientData.
#include "../support/DataModuleFixture.h"
#include "../support/LoopbackPort.h"
#include "../support/ModalDialogStep.h"

#include "AlertWindow.h"
#include "ClientDataSet.h"
#include "Connection.h"
#include "QueryRoutines.h"
#include "RemoteClient.h"
#include "RemoteError.h"
#include "RemoteServer.h"
#include "StoreConnections.h"
#include "TileControl.h"
#include "uChangePWD_Port.h"
#include "uPinYinOperate.h"
#include "uSMMain.h"
#include "uVarnokMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QtTest>

using dataset::Connection;
using dataset::DatabaseError;
using dataset::StoreConnections;
using dataset::storeKey;

namespace {

// Clients connect to the same loopback address that initTestCase makes the service listen on.
const QString kHost = QStringLiteral("127.0.0.1");

// Two classes with students, a public category with a pack of two questions carrying blobs,
// a pack elsewhere, a score and a plan.
QString fixtureRows() {
    // Doubled quotes are SQL escapes, so the name of class b2 is literally x' or '1'='1. The blobs
    // contain 00 and FF bytes, which would not survive being handled as text. Pack p2 is a child
    // of p1 and has a question of its own, so a query for p1 that also took in child packs would
    // return q3 as well.
    QString sql = QStringLiteral(
        "insert into tb_Ban values ('b1', '初一.1', '2024-09-01 08:00:00');"
        "insert into tb_Ban values ('b2', 'x'' or ''1''=''1', '2024-09-01 08:00:00');"
        "insert into tb_XueSheng (Id, XingMing, BanJi) values ('s1', '张三', '初一.1');"
        "insert into tb_XueSheng (Id, XingMing, BanJi) values ('s2', '李四', '初一.1');"
        "insert into tb_XueSheng (Id, XingMing, BanJi) values ('s3', '王五', '初二.3');"
        "insert into tb_Category (id, uId, title, NianJi) values ('c1', '888888ABCD', '初一数学', "
        "'初一');"
        "insert into tb_Category (id, uId, title, NianJi) values ('c2', 'someone', '私人', '初一');"
        "insert into tb_Pack (Id, PID, cateId, Title) values ('p1', '-1', 'c1', '第一章');"
        "insert into tb_Pack (Id, PID, cateId, Title) values ('p2', 'p1', 'c1', '第一节');"
        "insert into tb_Question (Id, packId, lvl, question, answer) values"
        " ('q1', 'p1', 3, x'00FF10', x'0102');"
        "insert into tb_Question (Id, packId, question) values ('q2', 'p1', x'AB');"
        "insert into tb_Question (Id, packId, question) values ('q3', 'p2', x'CD');"
        "insert into tb_Score (id, uId, packId, score) values ('sc1', 's1', 'p1', 90);"
        "insert into tb_plan (Id) values ('pl1');");
    return sql;
}

// Keeps what a provider sends in memory. The calls to begin are counted because a request has to
// announce its columns once, even when it runs several statements or finds no rows.
struct Collected : RowSink {
    void begin(const QStringList& names) override {
        ++begins;
        columns = names;
    }
    void row(const QVariantList& values) override { rows << values; }
    // The name must match in case. For an unknown name the index is -1 and every entry becomes an
    // empty string, so callers check first that the column exists.
    QStringList column(const QString& name) const {
        QStringList out;
        const int c = columns.indexOf(name);
        for (const auto& row : rows)
            out << row.value(c).toString();
        return out;
    }
    int begins = 0;
    QStringList columns;
    QList<QVariantList> rows;
};

// A data module started with its service on a free loopback port and a password set.
struct ServingNotebook {
    // A null password and an empty one differ here: null skips the setting and leaves it as
    // loaded, while an empty string is encoded and stored as a real password. The password is
    // stored after the service has started, so logins have to be checked against the current
    // setting.
    explicit ServingNotebook(const QString& password = QStringLiteral("班级密码")) {
        // The port is chosen and written to the ini file before DataModuleCreate, which loads the
        // settings and starts the service with them.
        port = unusedLoopbackPort();
        QFile ini(f.dir.filePath(QStringLiteral("conf_sv5.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[DSServer]\nPort=%1\n").arg(port).toUtf8());
        ini.close();
        f.dm->DataModuleCreate();
        if (!password.isNull())
            IniOptions->setServerConPassword(EncodePassword(password));
    }
    // Built before the constructor body runs, so the directory for the ini file already exists
    // there. The first argument asks for a store, which is filled with the fixture rows.
    DataModuleFixture f{true, fixtureRows()};
    int port = 0;
};

// Gives each visible alert as "title|text", so a test can check the title with startsWith and the
// body with contains. Alerts that were closed are not counted.
QStringList alertTexts() {
    QStringList texts;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* alert = qobject_cast<AlertWindow*>(widget); alert && alert->isVisible())
            texts << alert->title() + QLatin1Char('|') + alert->text();
    return texts;
}

// Alerts are top-level windows without an owner in the test, so they are found through the
// application's widget list.
void closeAlerts() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<AlertWindow*>(widget))
            widget->close();
}

} // namespace

class TestDataService : public QObject {
    Q_OBJECT
private slots:
    // The ports of these tests come from the settings, on loopback.
    void initTestCase() { qputenv("KX_DATA_SERVICE_LISTEN", "127.0.0.1"); }
    // Runs after each test function and each data row. An alert left open would otherwise be
    // counted by the next test that calls alertTexts.
    void cleanup() { closeAlerts(); }

    void listenOverrideTakesAnyFreePort() {
        // Port 0 lets the system pick a free port, and the override takes the place of the port in
        // the settings.
        qputenv("KX_DATA_SERVICE_LISTEN", "127.0.0.1:0");
        DataModuleFixture f(true, fixtureRows());
        f.dm->DataModuleCreate();
        // Put back before the first check, because a failing QVERIFY returns at once and would
        // leave the override in force for the tests that follow.
        qputenv("KX_DATA_SERVICE_LISTEN", "127.0.0.1");
        QVERIFY(dmMain->dsServerMain->isListening());
        QVERIFY(dmMain->dsServerMain->port() != 211);
        QCOMPARE(alertTexts(), QStringList());
    }

    // The provider names vary in case, as in "DSProvBan" and "dsprovpack", so the rows also show
    // that the lookup ignores case. Expected values are listed in sorted order, since the test
    // sorts what it receives.
    void providersAnswerTheirFixedQueries_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("expected");
        // The long id does not come from fixtureRows: the store already holds a class before the
        // fixture is added. The same goes for two of the categories below.
        QTest::newRow("classes") << "DSProvBan" << QVariantList{} << "Id"
                                 << QStringList{"20150605170040046975B294FC0001", "b1", "b2"};
        QTest::newRow("public categories") << "dsProvCategory" << QVariantList{"888888ABCD"} << "id"
                                           << QStringList{"20150605170040046975B294FC98E4",
                                                          "20150605213108752BB450E8FBEF04", "c1"};
        QTest::newRow("packs of a category")
            << "dsprovpack" << QVariantList{"c1"} << "Id" << QStringList{"p1", "p2"};
        QTest::newRow("questions of one pack only")
            << "dsProvQuestion" << QVariantList{"p1"} << "Id" << QStringList{"q1", "q2"};
        // Two names give the students of both classes: 张三 and 李四 from 初一.1, 王五 from 初二.3. The
        // second class has no row in tb_Ban, so the students are matched by their own class text.
        QTest::newRow("students of the named classes")
            << "DSProvXueSheng" << QVariantList{"初一.1", "初二.3"} << "XingMing"
            << QStringList{"张三", "李四", "王五"};
        // Bound as a value, this text matches no student's class and the result is empty. Pasted
        // into the statement, it would turn the condition into one that is true for all three
        // students.
        QTest::newRow("a class name that is SQL")
            << "DSProvXueSheng" << QVariantList{"x' or '1'='1"} << "Id" << QStringList{};
        QTest::newRow("an injected category owner")
            << "dsProvCategory" << QVariantList{"' or 1=1 --"} << "id" << QStringList{};
        // An empty class list is a valid request: it gives no rows, yet the columns are still
        // announced, as the check on begins requires.
        QTest::newRow("no class asked")
            << "DSProvXueSheng" << QVariantList{} << "Id" << QStringList{};
        QTest::newRow("scores by pack")
            << "dsProvScore" << QVariantList{"p1"} << "id" << QStringList{"sc1"};
        QTest::newRow("plans") << "dsProvPlan" << QVariantList{} << "Id" << QStringList{"pl1"};
    }
    void providersAnswerTheirFixedQueries() {
        QFETCH(QString, provider);
        QFETCH(QVariantList, values);
        QFETCH(QString, column);
        QFETCH(QStringList, expected);
        DataModuleFixture f(true, fixtureRows());
        TsmMain module(f.storePath);
        module.DSServerModuleCreate();
        Collected sink;
        module.request(provider, values, sink);
        // Holds for the rows with an empty result too, so a receiver learns the columns even when
        // no data follows.
        QCOMPARE(sink.begins, 1);
        QVERIFY(sink.columns.contains(column));
        QStringList got = sink.column(column);
        got.sort();
        QCOMPARE(got, expected);
    }

    void questionsCarryEveryColumnAndTheirBlobs() {
        DataModuleFixture f(true, fixtureRows());
        TsmMain module(f.storePath);
        module.DSServerModuleCreate();
        Collected sink;
        module.request(QStringLiteral("dsProvQuestion"), {QStringLiteral("p1")}, sink);
        // A second connection to the same file, opened with the store's key, supplies the real
        // column list. The provider is thus measured against the table itself and not against a
        // list kept in the test.
        Connection con;
        con.setDatabase(f.storePath);
        con.setKey(storeKey());
        QCOMPARE(sink.columns, con.tableColumns(QStringLiteral("tb_Question")));
        const int q = sink.columns.indexOf(QStringLiteral("question"));
        const int id = sink.columns.indexOf(QStringLiteral("Id"));
        for (const auto& row : sink.rows)
            if (row.at(id) == QStringLiteral("q1")) {
                // The length is given because the bytes start with a zero. Without it the literal
                // would be read as an empty string.
                QCOMPARE(row.at(q).toByteArray(), QByteArray("\x00\xff\x10", 3));
                QCOMPARE(row.at(sink.columns.indexOf(QStringLiteral("lvl"))).toInt(), 3);
            }
    }

    // A long class list is split so no statement passes the store's limit of bound values.
    void longClassListIsChunked() {
        // Each of the 1203 students gets a class of their own, so each name in the request
        // accounts for exactly one row. A lost or repeated chunk would change the count, and a
        // header sent per chunk would raise begins above 1.
        QString sql;
        QVariantList names;
        for (int i = 0; i < 1203; ++i) {
            // The single argument replaces both markers: for i = 5 the row is ('x5', 'c5').
            sql +=
                QStringLiteral("insert into tb_XueSheng (Id, BanJi) values ('x%1', 'c%1');").arg(i);
            names << QStringLiteral("c%1").arg(i);
        }
        DataModuleFixture f(true, sql);
        TsmMain module(f.storePath);
        module.DSServerModuleCreate();
        Collected sink;
        module.request(QStringLiteral("dsProvXueSheng"), names, sink);
        QCOMPARE(sink.begins, 1);
        QCOMPARE(sink.rows.size(), 1203);
    }

    // Each provider takes a fixed shape of arguments: none for classes, one for packs and for
    // questions. Both too few and too many values have to fail instead of being ignored or filled
    // in.
    void badRequestsAreErrors_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("unknown provider") << "dsProvWord" << QVariantList{};
        QTest::newRow("a value too many") << "dsProvBan" << QVariantList{"x"};
        QTest::newRow("a value missing") << "dsProvPack" << QVariantList{};
        QTest::newRow("two pack ids") << "dsProvQuestion" << QVariantList{"p1", "p2"};
    }
    void badRequestsAreErrors() {
        QFETCH(QString, provider);
        QFETCH(QVariantList, values);
        DataModuleFixture f(true, fixtureRows());
        TsmMain module(f.storePath);
        module.DSServerModuleCreate();
        Collected sink;
        // Checked against the base class, so the test does not tie the provider to a particular
        // exception type.
        QVERIFY_THROWS_EXCEPTION(std::exception, module.request(provider, values, sink));
    }

    void sessionConnectionOnlyReads() {
        DataModuleFixture f(true, fixtureRows());
        TsmMain module(f.storePath);
        module.DSServerModuleCreate();
        QVERIFY(module.conMain);
        // The refusal has to come from the connection itself, since this statement bypasses the
        // providers and their fixed queries.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 module.conMain->exec(QStringLiteral("delete from tb_Question")));
        // Also after the connection was closed and opened again.
        module.conMain->close();
        // Running a statement opens the closed connection again, so the restriction has to be
        // applied on every opening and not just on the first.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 module.conMain->exec(QStringLiteral("delete from tb_Ban")));
    }

    void missingStoreAnswersWithTheReason() {
        // With false the fixture creates no store, so the path handed to the module leads to no
        // file.
        DataModuleFixture f(false);
        TsmMain module(f.storePath);
        module.DSServerModuleCreate();
        // Creating the module does not throw when the store is missing. It leaves conMain null,
        // and the error comes with the first request, where it can reach the client.
        QVERIFY(!module.conMain);
        Collected sink;
        // Written as try and catch because the message is checked as well as the throw. QFAIL
        // returns from the test and is not caught below.
        try {
            module.request(QStringLiteral("dsProvBan"), {}, sink);
            QFAIL("a module without a store answered");
        } catch (const std::exception& error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("不存在")));
        }
    }

    // A stored plain "test" stands for no password set, and then no login gets in, not even one
    // typing "test". The encoded form of "test" is a different text and counts as a real password,
    // as does an encoded empty one. The user name is compared with its case, and one missing space
    // makes a password wrong.
    void loginCheckOfTheDataModule_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Admin, right") << EncodePassword("班级 pw") << "Admin"
                                      << "班级 pw" << true;
        QTest::newRow("admin, right") << EncodePassword("班级 pw") << "admin"
                                      << "班级 pw" << false;
        QTest::newRow("Admin, wrong") << EncodePassword("班级 pw") << "Admin"
                                      << "班级pw" << false;
        QTest::newRow("unset, test") << "test"
                                     << "Admin"
                                     << "test" << false;
        QTest::newRow("unset, other") << "test"
                                      << "Admin"
                                      << "abc" << false;
        QTest::newRow("password is test") << EncodePassword("test") << "Admin"
                                          << "test" << true;
        QTest::newRow("empty password") << EncodePassword("") << "Admin"
                                        << "" << true;
    }
    void loginCheckOfTheDataModule() {
        QFETCH(QString, stored);
        QFETCH(QString, user);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // The null string keeps the constructor from storing a password, so the value of the data
        // row is the one in force.
        ServingNotebook notebook(QString{});
        dmMain->dsServerMain->setFailureDelay(10, 20);
        IniOptions->setServerConPassword(stored);
        RemoteClient client;
        try {
            // Returns only when the login succeeded. Execution therefore reaches the next line for
            // accepted logins and the catch block for refused ones, and each branch checks that
            // this was the expected outcome.
            client.connectToServer(kHost, notebook.port, typed, user);
            QVERIFY2(accepted, "a login that must be refused got in");
            QCOMPARE(client.greeting(), TsmMain::SayHello());
        } catch (const RemoteError& error) {
            QVERIFY2(!accepted, qPrintable(error.message()));
            // The kind matters: a service that could not be reached would also raise a
            // RemoteError, and the refused rows would then pass without any password having been
            // checked.
            QCOMPARE(error.kind(), RemoteError::Refused);
        }
    }

    void refreshClientDataFillsTheClientDatasets() {
        ServingNotebook notebook;
        // The data module is client and server at once here: its own connection logs in to the
        // service it started, and RefreshClientData is given no other connection to use.
        dmMain->sqlConMain->connectToServer(kHost, notebook.port, QStringLiteral("班级密码"));
        RefreshClientData(*dmMain->cdQuestion, QStringLiteral("dsProvQuestion"), {"p1"});
        QCOMPARE(dmMain->cdQuestion->providerName(), QStringLiteral("dsProvQuestion"));
        QCOMPARE(dmMain->cdQuestion->recordCount(), 2);
        // The data source reports the same two rows without being told of the refresh, so it
        // follows its dataset.
        QCOMPARE(dmMain->dsRQuestion->rowCount(), 2);
        dmMain->cdQuestion->first();
        // The column is called "Id" in the store, so lookup by name ignores case in the client
        // dataset.
        QCOMPARE(dmMain->cdQuestion->text("id"), QStringLiteral("q1"));
        QCOMPARE(dmMain->cdQuestion->bytes("question"), QByteArray("\x00\xff\x10", 3));
        // The next request replaces the rows; a failing one leaves the dataset closed.
        RefreshClientData(*dmMain->cdQuestion, QStringLiteral("dsProvQuestion"), {"p2"});
        QCOMPARE(dmMain->cdQuestion->recordCount(), 1);
        QVERIFY_THROWS_EXCEPTION(
            RemoteError, RefreshClientData(*dmMain->cdQuestion, QStringLiteral("nothing"), {}));
        QVERIFY(!dmMain->cdQuestion->isOpen());
        // A refused provider name costs the dataset its rows but not the login, so the next
        // request needs no new connection.
        QVERIFY(dmMain->sqlConMain->isConnected());
    }

    // A restore closes every store connection: the sessions' ones go with their clients, and
    // the next login reads the new file.
    void restoreClosesTheSessions() {
        ServingNotebook notebook;
        RemoteClient client;
        client.connectToServer(kHost, notebook.port, QStringLiteral("班级密码"));
        QCOMPARE(dmMain->dsServerMain->sessionCount(), 1);
        StoreConnections::instance().closeAll();
        // Checked directly after closeAll with no waiting in between: the sessions have to be gone
        // by the time it returns, or a restore could replace the file under an open connection.
        QCOMPARE(dmMain->dsServerMain->sessionCount(), 0);
        QVERIFY_THROWS_EXCEPTION(RemoteError, client.ping());
        // The same client object can log in again after the server dropped it. Category c1 holds
        // p1 and p2, hence the two rows below.
        client.connectToServer(kHost, notebook.port, QStringLiteral("班级密码"));
        QCOMPARE(client.fetch(QStringLiteral("dsProvPack"), {"c1"}).rows.size(), 2);
    }

    void unbindablePortIsAlertedAndTheNotebookGoesOn() {
        QTcpServer other;
        // Port 0 again lets the system choose, and this server keeps the port taken until the test
        // ends. It must be listening before the data module starts.
        QVERIFY(other.listen(QHostAddress::Any, 0));
        DataModuleFixture f(true, fixtureRows());
        QFile ini(f.dir.filePath(QStringLiteral("conf_sv5.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[DSServer]\nPort=%1\n").arg(other.serverPort()).toUtf8());
        ini.close();
        f.dm->DataModuleCreate();
        QVERIFY(!dmMain->dsServerMain->isListening());
        const QStringList alerts = alertTexts();
        // One failed start gives one alert. Its text has to name the port, the tile that changes
        // it and the number 1024.
        QCOMPARE(alerts.size(), 1);
        QVERIFY(alerts.first().startsWith(QStringLiteral("警告|")));
        QVERIFY(alerts.first().contains(QString::number(other.serverPort())));
        QVERIFY(alerts.first().contains(QStringLiteral("设置远程连接")));
        QVERIFY(alerts.first().contains(QStringLiteral("1024")));
        // The store works all the same.
        QVERIFY(dmMain->qryBan->isOpen());
        // The failure is reported in the alert window alone. A message through the message service
        // would interrupt the start-up of a notebook that can work without the service.
        QCOMPARE(f.messages.records.size(), 0);
        // A port outside the range is named too.
        closeAlerts();
        // Port numbers end at 65535, so this value cannot be bound on any machine. StartDSServer
        // returns the reason as text besides raising the alert.
        IniOptions->DSServerPort = 70000;
        QVERIFY(dmMain->StartDSServer().contains(QStringLiteral("70000")));
        // Counts one because the earlier alert was closed first; otherwise there would be two.
        QCOMPARE(alertTexts().size(), 1);
    }

    // For an unset password the field stays empty and does not show the stored marker "test". A
    // set password is decoded, including its space.
    void dialogOpensWithTheCurrentSettings_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("unset") << "test"
                               << "";
        QTest::newRow("set") << EncodePassword("旧 密码") << "旧 密码";
    }
    void dialogOpensWithTheCurrentSettings() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        ServingNotebook notebook;
        IniOptions->setServerConPassword(stored);
        TfrmChangePWD_Port dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("修改连接密码及端口"));
        QCOMPARE(dialog.NewPWD(), shown);
        // The field contains the real password, so it has to be masked on the screen.
        QCOMPARE(dialog.txtEdtPWD->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.NewPort(), notebook.port);
    }

    void dialogMovesThePortAndPasswordAtOnce() {
        ServingNotebook notebook;
        dmMain->dsServerMain->setFailureDelay(10, 20);
        const int oldPort = notebook.port;
        // Asked for while the service still occupies the old port, so the two numbers differ.
        const int newPort = unusedLoopbackPort();
        TfrmChangePWD_Port dialog;
        dialog.setNewPWD(QStringLiteral("新密码1"));
        dialog.setNewPort(newPort);
        // The click does all the work before it returns: the service is listening on the new port
        // and both settings are changed when the checks below begin.
        dialog.btnOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(IniOptions->DSServerPort, newPort);
        QCOMPARE(DecodePassword(IniOptions->serverConPassword()), QStringLiteral("新密码1"));
        RemoteClient client;
        QVERIFY_THROWS_EXCEPTION(RemoteError,
                                 client.connectToServer(kHost, oldPort, QStringLiteral("新密码1")));
        // The failed login at the old port shows that the listener moved; this one shows that the
        // old password went with it.
        QVERIFY_THROWS_EXCEPTION(
            RemoteError, client.connectToServer(kHost, newPort, QStringLiteral("班级密码")));
        client.connectToServer(kHost, newPort, QStringLiteral("新密码1"));
        QVERIFY(client.isConnected());
    }

    void dialogKeepsEverythingWhenThePortCannotBeBound() {
        ServingNotebook notebook;
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::Any, 0));
        // The encoded text is kept for comparison, so the later check also notices a rewrite of
        // the same setting.
        const QString before = IniOptions->serverConPassword();
        TfrmChangePWD_Port dialog;
        // Needed for the visibility check after the click: a dialog that was never shown would be
        // invisible whether or not it had accepted.
        dialog.show();
        dialog.setNewPWD(QStringLiteral("别的"));
        dialog.setNewPort(other.serverPort());
        dialog.btnOK->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(notebook.f.messages.count(MessageService::Kind::Error), 1);
        QVERIFY(notebook.f.messages.lastText(MessageService::Kind::Error)
                    .contains(QString::number(other.serverPort())));
        // Neither value may change, although only the port was at fault. The password and the port
        // are taken together or not at all.
        QCOMPARE(IniOptions->DSServerPort, notebook.port);
        QCOMPARE(IniOptions->serverConPassword(), before);
        RemoteClient client;
        // The old port still answers with the old password, so a failed move must not leave the
        // notebook without its service.
        client.connectToServer(kHost, notebook.port, QStringLiteral("班级密码"));
        QVERIFY(client.isConnected());
    }

    // The tile asks for the current password first, then shows the dialog; with an empty
    // password set (which the prompt cannot take) it goes straight to the dialog.
    void tileOpensTheDialogAfterTheCheck_data() {
        // In the rows where no question is asked, the typed value plays no part. The wrong
        // password is the one case in which the dialog must not appear.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("opened");
        QTest::newRow("right") << EncodePassword("pw") << "pw" << true << true;
        QTest::newRow("wrong") << EncodePassword("pw") << "px" << true << false;
        QTest::newRow("unset") << "test"
                               << "" << false << true;
        QTest::newRow("empty password set") << EncodePassword("") << "" << false << true;
    }
    void tileOpensTheDialogAfterTheCheck() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, asked);
        QFETCH(bool, opened);
        ServingNotebook notebook;
        IniOptions->setServerConPassword(stored);
        TfrmVarnokMain window;
        bool prompted = false;
        // Replaces the real prompt, which would block the test. It records that it was called, and
        // returning true means that the user confirmed the answer.
        window.askPassword = [&](const QString&, const QString&, QString* answer) {
            prompted = true;
            *answer = typed;
            return true;
        };
        bool shown = false;
        bool tilesHidden = false;
        // Has to be set up before the click on the tile, because that click does not return while
        // the modal dialog is open. The callback runs during that time and closes the dialog with
        // Cancel.
        actOnModalDialog<TfrmChangePWD_Port>(&window, [&](TfrmChangePWD_Port* dialog) {
            shown = true;
            // Recorded while the dialog is open, as the tiles are back by the time the click
            // returns.
            tilesHidden = !window.tileCtrlMain->isVisible();
            dialog->btnCancel->click();
        });
        // The tiles count as visible only inside a shown window, so without this the checks on
        // tileCtrlMain would say nothing.
        window.show();
        QVERIFY(window.tileItemRemotePwd->isEnabled());
        window.tileItemRemotePwd->click();
        QCOMPARE(prompted, asked);
        QCOMPARE(shown, opened);
        if (opened)
            QVERIFY(tilesHidden);
        // Holds in all rows: the tiles return after the dialog closes and stay in place when a
        // wrong password stops the way to it.
        QVERIFY(window.tileCtrlMain->isVisible());
        QCOMPARE(IniOptions->serverConPassword(), stored);
    }
};

QTEST_MAIN(TestDataService)
#include "test_data_service.moc"
