#pragma once

#include "BatchAppend.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "Query.h"
#include "QueryModel.h"
#include "SqlCondition.h"
#include "Transaction.h"

#include <QObject>
#include <QStringList>
#include <memory>

class AlertWindow;
class ClientDataSet;
class LoginRequest;
class RemoteClient;
class RemoteServer;
class RemoteSessionHandler;
class GridLookupCombo;
class GridView;
class PickListModel;
class QComboBox;
class QLineEdit;
class QStandardItemModel;
class TStudent;

// The notebook's data module: the connection to the question store, the shared queries and
// the models the modules bind to, the shared pick lists, the skin and the alert window. One
// instance, dmMain, lives from the first step of the main routine to the shut-down.
class TdmMain : public QObject {
    Q_OBJECT
public:
    explicit TdmMain(QObject* parent = nullptr);
    ~TdmMain() override;

    // The start-up of the data module, run by the main routine right after construction. The
    // destructor runs DataModuleDestroy (writing the settings file) when it has run.
    void DataModuleCreate();
    void DataModuleDestroy();

    void InitIniDefaults();
    // Fills the pick lists from the settings, opens the class list and, with auto-complete on,
    // the auto-complete words.
    void InitConst();
    void InitBaseWords();
    // Loads custom/<SkinName> (a Qt style sheet); the default skin is built in. A missing or
    // unreadable skin is reported in the alert window and the built-in one is used. Returns
    // whether the named skin itself was loaded.
    bool LoadSkin(const QString& SkinName);
    // Closes `connection`, points it at `DatabaseFile` with the store key and opens it; false on
    // any failure, which is not reported (lastConnectError() keeps its text).
    bool ConnectDatabase(dataset::Connection* connection, const QString& DatabaseFile);
    QString lastConnectError() const { return m_connectError; }

    // True when the store can be used; otherwise the reason is shown in an error box. Functions
    // that need the store call this before they start.
    bool checkStore();
    // Why new work could not be stored (the store did not open, is read-only, or the program
    // folder cannot be written); empty when it can. Functions that create work that has to be
    // stored (a new question, a capture, a picture opened as a question) ask first.
    QString storeProblem() const { return m_storeProblem; }
    // True when new work can be stored; otherwise storeProblem() is shown in an error box.
    bool storeAcceptsWork();

    // The events of the shared queries.
    void qryXueShengNewRecord(dataset::Query& row);
    void qryXueShengBeforePost(dataset::Query& row);
    void qryPaperBeforePost(dataset::Query& row);

    // Incremental filtering of a grid by the text of a search box.
    void viewFilterEnable(GridView* view, const QString& fieldName, QLineEdit* Sender);
    void viewFilterDisable(GridView* view, QComboBox* Sender);

    // The category grid and lookups: id, title, 年级, term, subject, remark and Show (plus the
    // owner for the test view); read-only, no header, no grid lines, rows 28 pixels high.
    void setupCategoryView(GridView* view, QAbstractItemModel* model, bool withOwner = false);
    void bindCategoryLookup(GridLookupCombo* combo, QAbstractItemModel* model = nullptr);

    // The data service ------------------------------------------------------------------
    // Starts the service on DSServerPort. A port that cannot be bound (below 1024 without the
    // privilege, in use, outside 1 to 65535) is named in the alert window with the remedy, and
    // the notebook goes on without the service. Returns the reason, empty on success.
    QString StartDSServer();
    // Moves the service to `port`: the new port is bound first; on failure the old one keeps
    // serving and the reason is returned.
    QString restartDSServer(int port);
    // The login check, on the client's thread: user "Admin" exactly and the configured
    // password; while the password is unset every login is refused.
    bool dsServerMainConnect(const LoginRequest& request);
    // A new client's server module with its own store connection, on the client's thread.
    std::unique_ptr<RemoteSessionHandler> svrClassMainGetClass();
    // The lookup of the other machine's categories over cdCategory: key id, shows title, the
    // grid of tbViewRCategory in its popup, by grade.
    void extLookupItemRCategory(GridLookupCombo* combo);
    // The address the service listens on: every interface unless $KX_DATA_SERVICE_LISTEN
    // names one ("address" or "address:port"; a port there replaces DSServerPort at start,
    // 0 taking any free port, which is how tests keep their notebooks apart).
    static QString dataServiceAddress();

    // Non-modal notices ("警告" or "提示") that close themselves.
    void showAlert(const QString& text, bool warning = true);

    dataset::Connection* conMain;
    dataset::Connection* conImport;

    dataset::Query* qryBan;
    dataset::Query* qryXueSheng;
    dataset::Query* qryCategory;
    dataset::Query* qryPack;
    dataset::Query* qryPlan;
    dataset::Query* qryBankQuestions;
    dataset::Query* qryBankSingleQuestion;
    dataset::Query* qryTestCategory;
    dataset::Query* qryPaper;
    QStandardItemModel* mdtTmp;

    RemoteServer* dsServerMain;
    RemoteClient* sqlConMain;
    ClientDataSet* cdBan;
    ClientDataSet* cdCategory;
    ClientDataSet* cdPack;
    ClientDataSet* cdQuestion;
    ClientDataSet* cdXueSheng;
    ClientDataSet* cdPlan;
    ClientDataSet* cdScore;
    dataset::QueryModel* dsRBan;
    dataset::QueryModel* dsRCategory;
    dataset::QueryModel* dsRPack;
    dataset::QueryModel* dsRQuestion;
    dataset::QueryModel* dsRXueSheng;
    dataset::QueryModel* dsRPlan;
    dataset::QueryModel* dsScore;

    dataset::QueryModel* dsBan;
    dataset::QueryModel* dsXueSheng;
    dataset::QueryModel* dsCategory;
    dataset::QueryModel* dsPack;
    dataset::QueryModel* dsPlan;
    dataset::QueryModel* dsBankQuestions;
    dataset::QueryModel* dsBankSingleQuestion;
    dataset::QueryModel* dsTestCategory;
    dataset::QueryModel* dsPaper;

    PickListModel* cbbItemNianJi;
    PickListModel* cbbItemXueQi;
    PickListModel* cbbItemXueKe;
    PickListModel* cbbItemDifficulty;
    PickListModel* cbbItemQuesTypes;
    PickListModel* cbbItemRuXueFS;
    PickListModel* cbbItemXingBie;
    PickListModel* lookupItemBanJi;

    // The exam-paper statement of qryPaper.
    static QString paperSql();
    // The name the default skin setting carries; it maps to the built-in style sheet.
    static QString defaultSkinName() { return QStringLiteral("Metropolis.skinres"); }

private:
    dataset::Query* makeQuery(const QString& sql, const QString& table, const QString& key);
    ClientDataSet* makeClientDataSet();
    dataset::QueryModel* makeModel(dataset::Query* query);
    void fillBanJiLookup();
    void loadFieldLabels();
    void readLocalIP();
    void reportStartupError(const QString& text);

    bool storeIsReadOnly();

    QString m_connectError;
    QString m_storeProblem;
    bool m_created = false;
    int m_sessionsCloser = 0;
};

// The shared values of the data module, living for the whole run.
extern TdmMain* dmMain;
extern QString AppPath;         // the program folder, with a trailing "/"
extern int CaptureState;        // 0 idle, 1 a screen capture is running
extern TStudent* CurStudent;    // the current student; the public bank at start
extern QStringList FieldLabels; // the lines of fields.txt: field name "=" display label
extern QStringList* BaseWords;  // auto-complete words; none until InitBaseWords runs
extern QString LocalIP;         // the machine's local IPv4 address

// The query routines every module uses. The statement's "?" take `values` in order; without a
// connection they run on conMain, which opens itself again after a close. Errors (a
// DatabaseError with the database's own text) reach the caller unchanged.
std::unique_ptr<dataset::Query> OpenSQL(const QString& SQL, const QVariantList& values = {},
                                        dataset::Connection* connection = nullptr);
int ExecSQL(const QString& SQL, const QVariantList& values = {},
            dataset::Connection* connection = nullptr);

enum class BatchMode { append };
// Appends the rows of Source to Destination's table, columns matched by name; stops at the
// first problem. Returns the number of rows written.
int BatchMoveData(const dataset::Query& Source, dataset::Query& Destination,
                  BatchMode Mode = BatchMode::append);

// RootId followed by every descendant's id in a self-referencing table, depth first, each
// parent before its children, every id once (a cycle ends the walk). Quoted as SQL text
// literals when Quote. The table must be one of the store's tables and the two names its
// columns.
QStringList GetChildIds(const QString& IdField, const QString& ParentField,
                        const QString& TableName, const QString& RootId, bool Quote);
