/*
 * Builds the data module that the program shares: store connections, queries and their models,
 * remote data sets, pick lists and the data service. The constructor creates and wires these
 * objects; DataModuleCreate then loads the settings, starts the service, opens the store and fills
 * the lists, in that order, because later steps read what earlier ones set. The free query
 * routines run on the connection passed to them or, without one, on dmMain's conMain. Store
 * failures travel as DatabaseError; start-up catches them and keeps the text in m_storeProblem,
 * which storeAcceptsWork reports later. DataModuleDestroy saves the settings, and the destructor
 * calls it if nobody has.
 */
#include "uDmMain.h"

#include "LegacyTextCodec.h"

#include "AlertWindow.h"
#include "ClientDataSet.h"
#include "CommaText.h"
#include "GridFilterModel.h"
#include "GridRoles.h"
#include "GridView.h"
#include "GroupedRowsModel.h"
#include "LookupCombo.h"
#include "PickListModel.h"
#include "ProgramFolder.h"
#include "RemoteClient.h"
#include "RemoteServer.h"
#include "ShortDateFormat.h"
#include "StoreConnections.h"
#include "StoreKey.h"
#include "uCLS_Student.h"
#include "uDevPublic.h"
#include "uIniOptions.h"
#include "uPinYinOperate.h"
#include "uSMMain.h"
#include "uWinPublic.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QHostAddress>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>

#include <unistd.h>

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Query;
using dataset::QueryModel;
using dataset::StoreConnections;
using dataset::appendRows;
using dataset::storeKey;

static_assert(QueryModel::kFieldNameRole == GridRoles::kFieldNameRole,
              "grids find the store's columns by this role");

// While this is null, mainConnection() throws for callers that pass no connection of their own.
TdmMain* dmMain = nullptr;
// File names are appended to it without a separator, so the path has to end in one.
// DataModuleCreate sets it before anything here reads a file.
QString AppPath;
int CaptureState = 0;
// Null until DataModuleCreate has tried to open the store; the object exists afterwards even when
// that failed.
TStudent* CurStudent = nullptr;
// One entry per line of fields.txt, empty when that file cannot be opened.
QStringList FieldLabels;
// Null until InitBaseWords succeeds, so it stays null when QuestionAutoComplete is off or the
// store cannot be read. Each reload replaces the list object, so do not keep the pointer across
// one.
QStringList* BaseWords = nullptr;
QString LocalIP;

// Q_INIT_RESOURCE declares a function and cannot be used inside a namespace, which is why this
// helper stands outside the anonymous one. Resources linked in from a static library may be
// missing at run time without this call.
static void initBuiltInSkins() {
    Q_INIT_RESOURCE(BuiltInSkins);
}

namespace {

const QString kStoreFile = QStringLiteral("Varnok_SV5.db");
const QString kIniFile = QStringLiteral("conf_sv5.ini");

// The tables of the store; the only names GetChildIds puts into a statement.
const QStringList kStoreTables = {
    QStringLiteral("tb_XueSheng"),  QStringLiteral("tb_Ban"),      QStringLiteral("tb_Category"),
    QStringLiteral("tb_Pack"),      QStringLiteral("tb_Question"), QStringLiteral("tb_plan"),
    QStringLiteral("tb_ExamPaper"), QStringLiteral("tb_Score"),    QStringLiteral("TB_Word")};

// The lines of a labels file, in whichever encoding it came (see LegacyTextCodec).
QStringList decodeLines(const QByteArray& bytes) {
    const QString text = LegacyTextCodec::decode(bytes);
    // Splitting at the line feed and then chopping one carriage return gives the same lines for
    // both line-ending styles.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A final line break leaves one empty piece, and just that piece is dropped: "a\r\nb\r\n"
    // splits into "a", "b" and "", and gives two lines. Blank lines further up stay, so line
    // positions do not shift. An empty file gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// An explicit connection wins over the shared one. A missing module is reported as a
// DatabaseError, so callers need just the one catch they already have for store failures.
Connection& mainConnection(Connection* connection) {
    if (connection)
        return *connection;
    if (!dmMain)
        throw DatabaseError(QStringLiteral("数据模块还没有创建。"));
    return *dmMain->conMain;
}

// Table and column names cannot be bound as statement parameters, so the name that goes into the
// SQL is the list's own spelling and not the caller's text: "TB_PACK" comes back as "tb_Pack". A
// name outside the list throws.
QString fixedName(const QStringList& allowed, const QString& name) {
    for (const QString& candidate : allowed) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    throw DatabaseError(QStringLiteral("不允许的表名或字段名：%1").arg(name));
}

} // namespace

// Query routines ----------------------------------------------------------------------------

std::unique_ptr<Query> OpenSQL(const QString& SQL, const QVariantList& values,
                               Connection* connection) {
    // The caller owns the result. If open() throws, the unique_ptr frees the query on the way out.
    auto query = std::make_unique<Query>(&mainConnection(connection));
    query->open(SQL, values);
    return query;
}

int ExecSQL(const QString& SQL, const QVariantList& values, Connection* connection) {
    return mainConnection(connection).exec(SQL, values);
}

// Rows are appended whichever mode is passed. Destination supplies the connection and the update
// table, and one that lacks a connection or is not editable is refused before anything is written.
int BatchMoveData(const Query& Source, Query& Destination, BatchMode) {
    if (!Destination.isEditable() || !Destination.connection())
        throw DatabaseError(QStringLiteral("目标查询不能写入数据。"));
    return appendRows(Source, *Destination.connection(), Destination.updateTable());
}

// The result begins with RootId itself, even when it has no children. With A and C under R, and B
// under A, starting at R gives R, A, B, C if the store returns A before C.
QStringList GetChildIds(const QString& IdField, const QString& ParentField,
                        const QString& TableName, const QString& RootId, bool Quote) {
    const QString table = fixedName(kStoreTables, TableName);
    // The columns come from the table as it is in the store, so an unknown field name throws
    // before the select is built.
    const QStringList columns = mainConnection(nullptr).tableColumns(table);
    const QString idColumn = fixedName(columns, IdField);
    const QString parentColumn = fixedName(columns, ParentField);
    const QString sql =
        QStringLiteral("select %1 from %2 where %3 = ?").arg(idColumn, table, parentColumn);

    QStringList result;
    // Keeps a loop in the parent links from recursing forever: if X and Y are each other's parent,
    // starting at X adds X, then Y, and then skips X. It holds the unquoted ids, so Quote has no
    // effect on the check.
    QSet<QString> seen;
    auto add = [&](const QString& id) {
        seen.insert(id);
        result << (Quote ? quotedSqlText(id) : id);
    };
    // Depth first, each parent before its children, children in the order the store gives.
    std::function<void(const QString&)> collect = [&](const QString& parent) {
        // One select runs for each id collected, so the cost grows with the size of the subtree
        // and the recursion goes as deep as the tree.
        const auto children = OpenSQL(sql, {parent});
        for (const QString& id : children->texts(idColumn)) {
            if (seen.contains(id))
                continue;
            add(id);
            collect(id);
        }
    };
    add(RootId);
    collect(RootId);
    return result;
}

// The data module ---------------------------------------------------------------------------

TdmMain::TdmMain(QObject* parent) : QObject(parent) {
    initBuiltInSkins();
    conMain = new Connection(this);
    conImport = new Connection(this);
    // A restore closes both before it replaces the store file.
    StoreConnections::instance().add(conMain);
    StoreConnections::instance().add(conImport);

    qryBan = makeQuery(QStringLiteral("select * from tb_Ban"), QStringLiteral("tb_Ban"),
                       QStringLiteral("Id"));
    qryXueSheng = makeQuery(QStringLiteral("Select * from tb_XueSheng"),
                            QStringLiteral("tb_XueSheng"), QStringLiteral("Id"));
    qryXueSheng->setRefreshAfterPost(true);
    qryXueSheng->onNewRecord = [this](Query& row) { qryXueShengNewRecord(row); };
    qryXueSheng->onBeforePost = [this](Query& row) { qryXueShengBeforePost(row); };
    qryCategory = makeQuery(QStringLiteral("select * from tb_Category order by NianJi"),
                            QStringLiteral("tb_Category"), QStringLiteral("id"));
    // No statement yet: it has to be given one before it is opened, like the two tb_Question
    // queries below. The update table and key are already fixed here.
    qryPack = makeQuery({}, QStringLiteral("tb_Pack"), QStringLiteral("Id"));
    qryPlan = makeQuery(QStringLiteral("select * from tb_plan order by RiQi desc limit 100"),
                        QStringLiteral("tb_plan"), QStringLiteral("Id"));
    qryBankQuestions = makeQuery({}, QStringLiteral("tb_Question"), QStringLiteral("Id"));
    qryBankSingleQuestion = makeQuery({}, QStringLiteral("tb_Question"), QStringLiteral("Id"));
    qryTestCategory = makeQuery(QStringLiteral("select * from tb_category"), {}, {});
    qryPaper = makeQuery(paperSql(), QStringLiteral("tb_ExamPaper"), QStringLiteral("id"));
    qryPaper->onBeforePost = [this](Query& row) { qryPaperBeforePost(row); };
    mdtTmp = new QStandardItemModel(this);

    dsServerMain = new RemoteServer(this);
    // The listening address is taken once, here, so the environment variable must be set before
    // the module is constructed. The port is looked up later, in StartDSServer.
    dsServerMain->setAddress(QHostAddress(dataServiceAddress()));
    dsServerMain->setConnectCheck(
        [this](const LoginRequest& request) { return dsServerMainConnect(request); });
    dsServerMain->setSessionFactory([this] { return svrClassMainGetClass(); });
    // The sessions' store connections live on their threads: a restore drops the sessions.
    m_sessionsCloser =
        StoreConnections::instance().addCloser([this] { dsServerMain->closeSessions(); });
    sqlConMain = new RemoteClient(this);
    cdBan = makeClientDataSet();
    cdCategory = makeClientDataSet();
    cdPack = makeClientDataSet();
    cdQuestion = makeClientDataSet();
    cdXueSheng = makeClientDataSet();
    cdPlan = makeClientDataSet();
    cdScore = makeClientDataSet();
    dsRBan = makeModel(cdBan);
    dsRCategory = makeModel(cdCategory);
    dsRPack = makeModel(cdPack);
    dsRQuestion = makeModel(cdQuestion);
    dsRXueSheng = makeModel(cdXueSheng);
    dsRPlan = makeModel(cdPlan);
    dsScore = makeModel(cdScore);

    dsBan = makeModel(qryBan);
    dsXueSheng = makeModel(qryXueSheng);
    dsCategory = makeModel(qryCategory);
    dsPack = makeModel(qryPack);
    dsPlan = makeModel(qryPlan);
    dsBankQuestions = makeModel(qryBankQuestions);
    dsBankSingleQuestion = makeModel(qryBankSingleQuestion);
    dsTestCategory = makeModel(qryTestCategory);
    dsPaper = makeModel(qryPaper);

    using Entry = PickListModel::Entry;
    cbbItemNianJi = new PickListModel(Entry::ListedOnly, this);
    cbbItemXueQi = new PickListModel(Entry::ListedOnly, this);
    cbbItemXueKe = new PickListModel(Entry::ListedOnly, this);
    cbbItemDifficulty = new PickListModel(Entry::ListedOnly, this);
    cbbItemQuesTypes = new PickListModel(Entry::ListedOnly, this);
    cbbItemRuXueFS = new PickListModel(Entry::FreeText, this);
    cbbItemXingBie = new PickListModel(Entry::ListedOnly, this);
    cbbItemXingBie->setItems({QStringLiteral("男"), QStringLiteral("女")});
    lookupItemBanJi = new PickListModel(Entry::ListedOnly, this);
    // The class list is refilled after qryBan is reopened, after a post and after a row is
    // removed, so the lookup follows edits without being told.
    connect(qryBan, &Query::reset, this, &TdmMain::fillBanJiLookup);
    connect(qryBan, &Query::posted, this, &TdmMain::fillBanJiLookup);
    connect(qryBan, &Query::rowRemoved, this, &TdmMain::fillBanJiLookup);
}

TdmMain::~TdmMain() {
    // m_created is true between DataModuleCreate and DataModuleDestroy. The test keeps the
    // settings from being saved twice, and from being written over the file when they were never
    // loaded from it.
    if (m_created)
        DataModuleDestroy();
    // No client thread may still read the store or the settings once the module is gone.
    StoreConnections::instance().removeCloser(m_sessionsCloser);
    dsServerMain->stop();
}

ClientDataSet* TdmMain::makeClientDataSet() {
    return new ClientDataSet(sqlConMain, this);
}

Query* TdmMain::makeQuery(const QString& sql, const QString& table, const QString& key) {
    auto* query = new Query(conMain, this);
    query->setSql(sql);
    // A query without an update table, such as qryTestCategory, skips this step.
    if (!table.isEmpty())
        query->setUpdateTable(table, key);
    return query;
}

QueryModel* TdmMain::makeModel(Query* query) {
    auto* model = new QueryModel(query, this);
    // A post started from a grid has no caller that could catch an exception, so the model signals
    // the failure and the message is shown from here.
    connect(model, &QueryModel::postFailed, this, [](const QString& text) { ShowError(text); });
    return model;
}

QString TdmMain::paperSql() {
    return QStringLiteral("select a.[id],a.[title],a.[NianJi],a.[XueQi],a.[XueKe],\n"
                          "a.[examDate],a.[duration],a.[src],a.[remark] \n"
                          "from tb_ExamPaper a\n"
                          "order by a.[examDate] desc");
}

void TdmMain::reportStartupError(const QString& text) {
    ShowError(text);
}

void TdmMain::DataModuleCreate() {
    m_created = true;
    // 1-3: program folder and settings.
    AppPath = ProgramFolder::path();
    // A failed load just warns; start-up goes on with the values IniOptions holds at that point.
    if (!IniOptions->LoadFromFile(AppPath + kIniFile))
        ShowWarning(IniOptions->lastError());
    InitIniDefaults();
    // Nothing the user does could be kept in a folder that cannot be written; say so now rather
    // than at the first save.
    m_storeProblem.clear();
    // encodeName() converts the path to the byte encoding the file system uses, which access()
    // needs. The text stored here makes storeAcceptsWork refuse work, but the store is still
    // opened below so that it can be read.
    if (::access(QFile::encodeName(AppPath).constData(), W_OK) != 0) {
        m_storeProblem = QStringLiteral("程序目录“%1”不能写入：新的题目、设置和备份都无法保存。"
                                        "请把程序目录放在您自己有写权限的位置。")
                             .arg(AppPath);
        ShowWarning(m_storeProblem);
    }
    // 4: the skin is cosmetic; a problem with it never keeps the store closed.
    LoadSkin(IniOptions->SystemSkin);
    // 5: a port that cannot be bound is reported and the notebook goes on without the service.
    StartDSServer();
    // 6-7: the store. Opening reports nothing itself; the class list, opened next on the same
    // connection, fails with the database's own words, which are shown.
    ConnectDatabase(conMain, AppPath + kStoreFile);
    bool storeReady = true;
    try {
        InitConst();
    } catch (const DatabaseError& error) {
        reportStartupError(error.message());
        storeReady = false;
        // Replaces a folder message stored above: a store that cannot be read is the more serious
        // problem.
        m_storeProblem = error.message();
    }
    // Skipped when a problem is already recorded, so the user gets one warning about writing and
    // not two for the same cause.
    if (storeReady && m_storeProblem.isEmpty() && storeIsReadOnly()) {
        m_storeProblem = QStringLiteral("题库文件“%1”只能读取，不能写入：新的题目无法保存。"
                                        "请检查该文件的写权限。")
                             .arg(AppPath + kStoreFile);
        ShowWarning(m_storeProblem);
    }
    // 8-9.
    CaptureState = 0;
    CurStudent = new TStudent;
    try {
        // Without a store the public bank still takes its current values from the settings.
        CurStudent->LoadData(TStudent::publicId());
    } catch (const DatabaseError& error) {
        // If the store failed above, the user has already seen why, and this follow-up error is
        // dropped.
        if (storeReady)
            reportStartupError(error.message());
    }
    // 10-11 are cosmetic too.
    loadFieldLabels();
    readLocalIP();
}

bool TdmMain::storeIsReadOnly() {
    try {
        return conMain->isReadOnly();
    } catch (const DatabaseError&) {
        // A failure to answer is not reported as read-only, because the user would then be told to
        // check the wrong thing.
        return false;
    }
}

// Answers from what DataModuleCreate found and does not test again, so a permission corrected
// while the program runs is not noticed. The message is shown here, and a caller can simply stop
// on false.
bool TdmMain::storeAcceptsWork() {
    if (m_storeProblem.isEmpty())
        return true;
    ShowError(m_storeProblem);
    return false;
}

void TdmMain::DataModuleDestroy() {
    // Cleared first, so that the destructor does not run this a second time.
    m_created = false;
    const QString file = AppPath + kIniFile;
    if (!IniOptions->SaveToFile(file)) {
        const QString reason = IniOptions->lastError();
        ShowError(reason.isEmpty() ? QStringLiteral("无法保存设置文件：%1").arg(file) : reason);
    }
    delete BaseWords;
    BaseWords = nullptr;
}

// The data service -------------------------------------------------------------------------

namespace {
// Empty means the port is usable. The text has no closing full stop because StartDSServer puts it
// in the middle of a sentence.
QString portError(int port) {
    if (port < 1 || port > 65535)
        return QStringLiteral("端口 %1 不在 1 到 65535 之间").arg(port);
    return {};
}
} // namespace

namespace {
// $KX_DATA_SERVICE_LISTEN: "address" or "address:port" (port 0: any free one).
QStringList listenOverride() {
    const QString value = qEnvironmentVariable("KX_DATA_SERVICE_LISTEN").trimmed();
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (value.isEmpty())
        return {};
    // Gives no item, one item (the address) or two (address and port); callers read them with
    // value(), which yields an empty string for a missing one. Several colons mean an IPv6
    // address, which is taken whole, so a port cannot be added to one in this form.
    if (colon < 0 || value.count(QLatin1Char(':')) > 1)
        return {value};
    return {value.left(colon), value.mid(colon + 1)};
}
} // namespace

QString TdmMain::dataServiceAddress() {
    const QString address = listenOverride().value(0);
    // QHostAddress parses numeric addresses and resolves no names, so a host name is treated like
    // an unset variable and the service listens on all interfaces.
    return QHostAddress(address).isNull() ? QHostAddress(QHostAddress::Any).toString() : address;
}

QString TdmMain::StartDSServer() {
    int port = IniOptions->DSServerPort;
    QString error = portError(port);
    bool portGiven = false;
    const int overridden = listenOverride().value(1).toInt(&portGiven);
    // A usable port from the environment beats the setting and also clears a complaint about it:
    // with 0 in the settings and 8080 in the variable, the service starts on 8080. A value such as
    // 70000 is ignored and the settings' port stays in force.
    if (portGiven && overridden >= 0 && overridden <= 65535) {
        port = overridden;
        error.clear();
    }
    if (error.isEmpty())
        error = dsServerMain->start(port);
    if (!error.isEmpty())
        showAlert(
            QStringLiteral("数据服务没有启动：%1。其他机器暂时无法连接本机题库；请在“设置远程连接”"
                           "中改用 1024 以上、没有被占用的端口。")
                .arg(error));
    return error;
}

// Uses the port as given, without the environment override. A port out of range is refused before
// the running service is touched, and the caller has to show the returned text, as no alert
// appears here.
QString TdmMain::restartDSServer(int port) {
    const QString error = portError(port);
    return error.isEmpty() ? dsServerMain->restart(port) : error;
}

bool TdmMain::dsServerMainConnect(const LoginRequest& request) {
    // Read once, under the settings' lock: the dialog may replace it on the UI thread.
    const QString stored = IniOptions->serverConPassword();
    // While no password has been set, every login is refused.
    if (stored == TIniOptions::unsetMarker())
        return false;
    // The proof is checked whatever the name, so a wrong name takes as long as a wrong password.
    const bool passwordRight = request.passwordMatches(DecodePassword(stored));
    return passwordRight && request.userName() == QLatin1String("Admin");
}

// Each session gets its own module, built from the store's path and not from conMain, because a
// session works on its own thread. AppPath must therefore be set before the service starts, as
// DataModuleCreate does.
std::unique_ptr<RemoteSessionHandler> TdmMain::svrClassMainGetClass() {
    auto module = std::make_unique<TsmMain>(AppPath + kStoreFile);
    module->DSServerModuleCreate();
    return module;
}

void TdmMain::extLookupItemRCategory(GridLookupCombo* combo) {
    dsRCategory->setHeaderLabel(QStringLiteral("NianJi"), QStringLiteral("年级"));
    // The grid of tbViewRCategory groups by grade: a heading row over each grade's categories.
    auto* byGrade = new GroupedRowsModel(combo);
    byGrade->setSource(dsRCategory, QStringLiteral("NianJi"), QueryModel::kFieldNameRole);
    bindCategoryLookup(combo, byGrade);
    QTableView* table = combo->popupTable();
    // The table takes the model now, so the columns set below outlive its first showing.
    table->setModel(byGrade);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The columns come with each answer, so they are set each time; the grade is in the
    // headings, the closed list shows the title.
    const auto showColumns = [byGrade, table, combo] {
        const QStringList shown = {QStringLiteral("title"), QStringLiteral("XueQi"),
                                   QStringLiteral("XueKe"), QStringLiteral("remark")};
        for (int c = 0; c < byGrade->columnCount(); ++c) {
            const QString name =
                byGrade->headerData(c, Qt::Horizontal, QueryModel::kFieldNameRole).toString();
            table->setColumnHidden(c, !shown.contains(name, Qt::CaseInsensitive));
            if (name.compare(QStringLiteral("title"), Qt::CaseInsensitive) == 0)
                combo->setModelColumn(c);
        }
    };
    showColumns();
    // With the table as context object, the connection ends when the table is destroyed, so the
    // captured pointers are not used after that.
    connect(byGrade, &QAbstractItemModel::modelReset, table, showColumns);
}

void TdmMain::InitIniDefaults() {
    // Must follow loading: a date read from the file stays, and just the unset marker is replaced
    // by today.
    if (IniOptions->BackupLastDate == TIniOptions::unsetMarker())
        IniOptions->BackupLastDate = dateToText(QDate::currentDate());
}

void TdmMain::InitConst() {
    // The lists that come from the settings are filled before the store is touched, so they are
    // usable even when qryBan->open() throws. In that case the word list below is not loaded
    // either.
    cbbItemDifficulty->setItems(CommaText::split(IniOptions->ConstDifficulty));
    cbbItemNianJi->setItems(CommaText::split(IniOptions->ConstNianJi));
    cbbItemXueQi->setItems(CommaText::split(IniOptions->ConstXueQi));
    cbbItemXueKe->setItems(CommaText::split(IniOptions->ConstXueKe));
    cbbItemRuXueFS->setItems(CommaText::split(IniOptions->ConstRuXueFS));
    cbbItemQuesTypes->setItems(CommaText::split(IniOptions->ConstTiXing));
    qryBan->open();
    if (IniOptions->QuestionAutoComplete)
        InitBaseWords();
}

void TdmMain::InitBaseWords() {
    const auto words = OpenSQL(QStringLiteral("select oText from TB_Word order by otext"));
    auto* list = new QStringList(GetFieldValues(*words, QStringLiteral("oText"), false));
    // The old list is deleted after the new one is complete, so an exception while reading leaves
    // BaseWords as it was.
    delete BaseWords;
    BaseWords = list;
}

void TdmMain::fillBanJiLookup() {
    lookupItemBanJi->setItems(qryBan->isOpen() ? qryBan->texts(QStringLiteral("BanJi"))
                                               : QStringList());
}

// The file and key have to be in place before open(), and the old connection is closed before they
// change. Failure is returned and its text kept in m_connectError, not thrown; a later success
// clears that text.
bool TdmMain::ConnectDatabase(Connection* connection, const QString& DatabaseFile) {
    connection->close();
    connection->setDatabase(DatabaseFile);
    connection->setKey(storeKey());
    try {
        connection->open();
        m_connectError.clear();
        return true;
    } catch (const DatabaseError& error) {
        m_connectError = error.message();
        return false;
    }
}

bool TdmMain::checkStore() {
    try {
        // Called just for the exception it throws when the store cannot be used; the handle itself
        // is not needed. Unlike storeAcceptsWork, this asks the connection now.
        conMain->handle();
        return true;
    } catch (const DatabaseError& error) {
        ShowError(error.message());
        return false;
    }
}

bool TdmMain::LoadSkin(const QString& SkinName) {
    // The name is stored before loading, so a skin whose file is missing at the moment remains the
    // user's choice.
    IniOptions->SystemSkin = SkinName;
    QString sheet;
    bool loaded = false;
    const QString file = AppPath + QStringLiteral("custom/%1").arg(SkinName);
    QFile custom(file);
    if (SkinName.endsWith(QStringLiteral(".qss"), Qt::CaseInsensitive) &&
        custom.open(QIODevice::ReadOnly)) {
        sheet = QString::fromUtf8(custom.readAll());
        loaded = true;
    } else {
        // The default name normally ends up in this branch, so it gets no alert. For a missing
        // "blue.qss" the alert appears, the built-in sheet is applied and the result is false.
        if (SkinName != defaultSkinName())
            showAlert(QStringLiteral("无法读取皮肤文件 %1，已改用默认皮肤。").arg(file));
        QFile builtIn(QStringLiteral(":/skins/Metropolis.qss"));
        if (builtIn.open(QIODevice::ReadOnly))
            sheet = QString::fromUtf8(builtIn.readAll());
        loaded = SkinName == defaultSkinName();
    }
    // Style sheets exist on QApplication, not on QCoreApplication, so a process without widgets
    // skips this.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(sheet);
    return loaded;
}

void TdmMain::loadFieldLabels() {
    QFile file(AppPath + QStringLiteral("fields.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        FieldLabels.clear();
        showAlert(
            QStringLiteral("找不到字段名称文件 %1，列标题将显示字段名。").arg(file.fileName()));
        return;
    }
    FieldLabels = decodeLines(file.readAll());
}

void TdmMain::readLocalIP() {
    LocalIP.clear();
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        // Takes the first IPv4 address of an interface that is up, running and not loopback. With
        // several network cards the system's order decides which one is reported.
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                LocalIP = entry.ip().toString();
                return;
            }
        }
    }
    // Without a network the loopback address is used, so LocalIP is not left empty.
    LocalIP = QStringLiteral("127.0.0.1");
}

void TdmMain::showAlert(const QString& text, bool warning) {
    // A popup needs a QApplication; without one the text is dropped, and start-up can run without
    // a user interface.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    AlertWindow::popup(warning ? AlertWindow::Kind::Warning : AlertWindow::Kind::Notice, text);
}

// Events ------------------------------------------------------------------------------------

void TdmMain::qryXueShengNewRecord(Query& row) {
    row.setValue(QStringLiteral("Id"), NewId());
    row.setValue(QStringLiteral("BanJi"), IniOptions->ConstCurBanJi);
}

// The initials are derived again at each post with a non-empty name, so a PinYin value typed by
// hand is overwritten. An empty name leaves the column alone. GetPinYinInitials is given GBK
// bytes, hence the conversion.
void TdmMain::qryXueShengBeforePost(Query& row) {
    const QString name = row.text(QStringLiteral("XingMing"));
    if (!name.isEmpty())
        row.setValue(QStringLiteral("PinYin"),
                     QString::fromLatin1(GetPinYinInitials(LegacyTextCodec::toGbk(name))));
}

// Remembers the paper's grade, term, subject and duration in the settings. This happens before the
// post, so the values are kept even if the store then refuses the row; DataModuleDestroy writes
// them to the file.
void TdmMain::qryPaperBeforePost(Query& row) {
    const struct {
        const char* column;
        QString* setting;
    } texts[] = {{"NianJi", &IniOptions->ExamPaperCurNianJi},
                 {"XueQi", &IniOptions->ExamPaperCurXueQi},
                 {"XueKe", &IniOptions->ExamPaperCurXueKe}};
    for (const auto& t : texts) {
        const QString value = row.text(QLatin1String(t.column));
        if (!value.isEmpty())
            *t.setting = value;
    }
    bool isNumber = false;
    const int duration =
        row.value(QStringLiteral("Duration")).toString().trimmed().toInt(&isNumber);
    // An empty duration or one with other characters keeps the earlier setting: " 90 " is stored
    // as 90, "90m" is ignored.
    if (isNumber)
        IniOptions->ExamPaperCurDuration = duration;
}

// Grid helpers ------------------------------------------------------------------------------

void TdmMain::viewFilterEnable(GridView* view, const QString& fieldName, QLineEdit* Sender) {
    // Text made of spaces alone counts as empty and removes the filter. Otherwise the text is
    // matched untrimmed, so a space typed at either end matters.
    if (Sender->text().trimmed().isEmpty()) {
        view->filterModel()->setRowFilter({});
        Sender->clear();
        return;
    }
    const int column = view->columnOfField(fieldName);
    const QString text = Sender->text();
    // The typed text is matched as it stands: "%" and "_" are no wildcards here.
    view->filterModel()->setRowFilter([view, column, text](int record) {
        return column >= 0 && view->displayText(record, column).contains(text, Qt::CaseInsensitive);
    });
    // The record focused before may now be hidden, so the focus moves to the first row still
    // shown.
    if (view->shownRowCount() > 0)
        view->setFocusedRecord(view->recordOfShownRow(0));
}

void TdmMain::viewFilterDisable(GridView* view, QComboBox* Sender) {
    // Read before the filter is removed at the end, while the focused record is still the one the
    // user picked from the filtered rows.
    const int focused = view->focusedRecord();
    if (view->shownRowCount() > 0 && Sender->currentText().isEmpty() && focused >= 0) {
        // The second column the user sees (hidden ones do not count).
        const QHeaderView* header = view->horizontalHeader();
        int second = -1;
        // Walks the columns in screen order, since the user may have moved them. With a hidden id
        // followed by title and NianJi, id is not counted, title is 1 and NianJi is 2, so NianJi's
        // index is taken. With fewer than two visible columns the value is empty.
        for (int visual = 0, shown = 0; visual < header->count() && second < 0; ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!view->isColumnHidden(logical) && ++shown == 2)
                second = logical;
        }
        const QString value = second >= 0 ? view->displayText(focused, second) : QString();
        if (Sender->isEditable())
            Sender->setEditText(value);
        else
            Sender->setCurrentText(value);
    }
    view->filterModel()->setRowFilter({});
}

void TdmMain::setupCategoryView(GridView* view, QAbstractItemModel* model, bool withOwner) {
    view->setDataModel(model);
    QStringList shown = {QStringLiteral("id"),    QStringLiteral("title"), QStringLiteral("NianJi"),
                         QStringLiteral("XueQi"), QStringLiteral("XueKe"), QStringLiteral("remark"),
                         QStringLiteral("Show")};
    if (withOwner)
        shown << QStringLiteral("uId");
    // Columns are chosen by field name, so their order in the select does not matter. They must
    // already be known here; the loop does nothing for a model without columns.
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        const bool keep = shown.contains(view->fieldName(c), Qt::CaseInsensitive);
        view->setColumnHidden(c, !keep);
    }
    // Labels and the check column are features of QueryModel; any other model is shown without
    // them.
    if (auto* queryModel = qobject_cast<QueryModel*>(model)) {
        queryModel->setHeaderLabel(QStringLiteral("NianJi"), QStringLiteral("年级"));
        queryModel->setCheckColumn(QStringLiteral("Show"));
    }
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setShowGrid(false);
    view->setFixedRowHeight(28);
}

void TdmMain::bindCategoryLookup(GridLookupCombo* combo, QAbstractItemModel* model) {
    if (!model)
        model = dsCategory;
    // These positions apply when the model has no columns yet or does not name them; a column
    // called id or title replaces them.
    int idColumn = 0;
    int titleColumn = 1;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString name =
            model->headerData(c, Qt::Horizontal, QueryModel::kFieldNameRole).toString();
        if (name.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0)
            idColumn = c;
        else if (name.compare(QStringLiteral("title"), Qt::CaseInsensitive) == 0)
            titleColumn = c;
    }
    combo->setLookupModel(model, idColumn, titleColumn);
}
