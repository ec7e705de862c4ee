/*
 * Fetches public questions or student data from another machine and stores them in the local
 * database. The wizard connects on its first page, fills the packs or classes page from the remote
 * data sets, and on Finish puts the user's choice into myOptions, whose ImportData does the work.
 * Both imports fetch and copy the remote rows first and write them afterwards in a single local
 * transaction, so a failed fetch comes before any local change. The import methods show their own
 * errors and return false, which keeps the wizard open for another try. Recently used addresses
 * live in the combo box while the wizard is open and go to a text file when it closes.
 */
#include "uRemoteOptions.h"

#include "BatchAppend.h"
#include "ClientDataSet.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "GridView.h"
#include "IdTreeModel.h"
#include "LookupCombo.h"
#include "PartDocumentReader.h"
#include "QueryRoutines.h"
#include "QuestionParts.h"
#include "RemoteClient.h"
#include "RemoteError.h"
#include "ShortDateFormat.h"
#include "Transaction.h"
#include "TreeList.h"
#include "uCLS_Student.h"
#include "uConst.h"
#include "uDevPublic.h"
#include "uDmMain.h"
#include "uIniOptions.h"
#include "uPinYinOperate.h"
#include "uWinPublic.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Query;
using dataset::Transaction;
using dataset::appendRows;

namespace {

// addAddress drops entries from the front of the list until this many are left.
constexpr int kMaxAddresses = 5;
// Ids per delete statement: well below the store's limit of bound values.
constexpr int kIdsPerStatement = 500;

// Remote rows are outside input: every part document must read as one before anything is
// written.
void checkPartDocuments(const Query& rows) {
    // Part columns that the fetched rows don't have are skipped, and an empty part is accepted.
    // The first damaged part throws, and ImportQuestions catches that before it has opened its
    // transaction.
    for (const QString& part : questionPartColumns()) {
        const int column = rows.fieldIndex(part);
        if (column < 0)
            continue;
        for (int r = 0; r < rows.recordCount(); ++r) {
            const QByteArray blob = rows.value(r, column).toByteArray();
            QString reason;
            if (!blob.isEmpty() && !PartDocumentReader::validate(blob, &reason))
                throw DatabaseError(
                    QStringLiteral("远程题目 %1 的 %2 部分已损坏：%3")
                        .arg(rows.value(r, rows.fieldIndex(QStringLiteral("Id"))).toString(), part,
                             reason));
        }
    }
}

// Deletes the rows of `table` whose `column` is one of `values`, a chunk at a time.
void deleteWhereIn(Connection& connection, const QString& table, const QString& column,
                   const QVariantList& values) {
    // With 1201 values this runs three statements, for 500, 500 and 201 of them; with an empty
    // list it runs none. Table and column names go into the SQL text as they are, so pass only
    // names fixed in the code. The chunks are separate statements, so the caller must hold a
    // transaction if they are to succeed or fail together.
    for (int from = 0; from < values.size(); from += kIdsPerStatement) {
        const QVariantList chunk = values.mid(from, kIdsPerStatement);
        const QString marks = QStringList(chunk.size(), QStringLiteral("?")).join(QLatin1Char(','));
        connection.exec(QStringLiteral("delete from %1 where %2 in (%3)").arg(table, column, marks),
                        chunk);
    }
}

// The copy lets a caller close or refill the data set and still work with its rows.
QList<QVariantList> rowsOf(const Query& query) {
    QList<QVariantList> rows;
    for (int r = 0; r < query.recordCount(); ++r)
        rows << query.row(r);
    return rows;
}

} // namespace

// The import ----------------------------------------------------------------------------------

TRemoteImportOptions::TRemoteImportOptions() : selectPackId(&SelectPackId) {}

// True means that nothing failed, not that rows were written: an import with nothing chosen or
// nothing fetched also returns true.
bool TRemoteImportOptions::ImportData() {
    return ImportType == TRemoteDataType::rdStudent ? ImportStudents() : ImportQuestions();
}

// The text "null" is what btnFinishClick sets when no pack is focused. That case and an empty
// local target both end without an error, so the wizard closes as after a finished import. The
// target pack is asked for before anything is fetched.
bool TRemoteImportOptions::ImportQuestions() {
    if (PackId == QLatin1String("null"))
        return true;
    const QString target = selectPackId();
    if (target.isEmpty())
        return true;
    ClientDataSet& remote = *dmMain->cdQuestion;
    try {
        // Fetching and checking sit in one block ahead of the transaction, so a broken connection
        // or a damaged part leaves the local questions as they were.
        RefreshClientData(remote, QStringLiteral("dsProvQuestion"), {PackId});
        checkPartDocuments(remote);
    } catch (const RemoteError& error) {
        remote.close();
        ShowError(error.message());
        return false;
    } catch (const DatabaseError& error) {
        remote.close();
        ShowError(error.message());
        return false;
    }
    // The rows keep their ids and columns; only the pack is the local one.
    QList<QVariantList> rows = rowsOf(remote);
    const int packColumn = remote.fieldIndex(QStringLiteral("packId"));
    QVariantList ids;
    for (QVariantList& row : rows) {
        // If the fetched rows have no packId column, the index is negative and the rows go on
        // unchanged.
        if (packColumn >= 0)
            row[packColumn] = target;
        ids << row.value(remote.fieldIndex(QStringLiteral("Id")));
    }
    // The column names have to be read before the data set is closed, because appendRows needs
    // them to match the values of the copied rows.
    const QStringList columns = remote.columnNames();
    remote.close();
    if (rows.isEmpty())
        return true;
    try {
        // The ids stay those of the remote rows, so a question imported earlier is deleted first
        // and then added again; without the delete, its id would be there twice. This also
        // replaces a copy that sits in another local pack. The commit is reached only when both
        // steps succeed, and the message below relies on an uncommitted transaction being undone.
        Transaction transaction(*dmMain->conMain);
        deleteWhereIn(*dmMain->conMain, QStringLiteral("tb_Question"), QStringLiteral("Id"), ids);
        appendRows(columns, rows, *dmMain->conMain, QStringLiteral("tb_Question"));
        transaction.commit();
    } catch (const DatabaseError& error) {
        ShowError(QStringLiteral("导入题目失败，本机题库没有改变：%1").arg(error.message()));
        return false;
    }
    return true;
}

// Sorts the chosen classes before fetching: a class unknown here gets a new tb_Ban row, and for a
// known one the user decides whether its local students are deleted. With classes A and B chosen
// and only B known, A goes to newClasses and B is asked about. If the user declines, B's local
// students stay and the fetched ones are added to them.
bool TRemoteImportOptions::ImportStudents() {
    QVariantList classesToEmpty;
    QList<QVariantList> newClasses;
    try {
        const auto local = OpenSQL(QStringLiteral("select * from tb_Ban"));
        const QStringList known = local->texts(QStringLiteral("BanJi"));
        for (const QString& name : std::as_const(BanJis)) {
            if (!known.contains(name)) {
                // The three values must keep the order of the column list given to appendRows
                // below: Id, BanJi, RiQi_Update.
                newClasses << QVariantList{NewId(), name, dateToText(QDate::currentDate())};
            } else if (AskYesNo(QStringLiteral("%1数据已经存在，是否删除？").arg(name)) == IDYES) {
                classesToEmpty << name;
            }
        }
    } catch (const DatabaseError& error) {
        ShowError(error.message());
        return false;
    }
    // All chosen class names are passed to the provider, whatever the user answered about
    // deleting.
    ClientDataSet& remote = *dmMain->cdXueSheng;
    QVariantList names;
    for (const QString& name : std::as_const(BanJis))
        names << name;
    try {
        RefreshClientData(remote, QStringLiteral("DSProvXueSheng"), names);
    } catch (const RemoteError& error) {
        remote.close();
        ShowError(error.message());
        return false;
    }
    const QList<QVariantList> students = rowsOf(remote);
    const QStringList columns = remote.columnNames();
    remote.close();
    try {
        // All questions to the user have been answered by now, so no dialog is open while the
        // transaction is. The old students must be deleted before the new ones are added, or the
        // new rows of the same class would be deleted with them.
        Transaction transaction(*dmMain->conMain);
        appendRows({QStringLiteral("Id"), QStringLiteral("BanJi"), QStringLiteral("RiQi_Update")},
                   newClasses, *dmMain->conMain, QStringLiteral("tb_Ban"));
        deleteWhereIn(*dmMain->conMain, QStringLiteral("tb_XueSheng"), QStringLiteral("BanJi"),
                      classesToEmpty);
        // When no students were fetched, the new classes and the deletions are still committed.
        if (!students.isEmpty())
            appendRows(columns, students, *dmMain->conMain, QStringLiteral("tb_XueSheng"));
        transaction.commit();
    } catch (const DatabaseError& error) {
        ShowError(QStringLiteral("导入学生数据失败，本机数据没有改变：%1").arg(error.message()));
        return false;
    }
    return true;
}

// The wizard ----------------------------------------------------------------------------------

TfrmRemoteOptions::TfrmRemoteOptions(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    // buildPages has to run first, because FormCreate and its InitWizard fill the controls made
    // there.
    buildPages();
    FormCreate();
}

TfrmRemoteOptions::~TfrmRemoteOptions() {
    // The options object is created without a Qt parent, so nothing else in this class frees it.
    delete myOptions;
}

// Creates the three pages, the buttons and their connections, but sets no stored values; that is
// left to InitWizard. Widgets made without a parent get one when they are added to a page or
// layout, and so are destroyed with the dialog.
void TfrmRemoteOptions::buildPages() {
    pcGuide = new QStackedWidget(this);
    tsImportOption = new QWidget;
    tsPack = new QWidget;
    tsBanJi = new QWidget;
    pcGuide->addWidget(tsImportOption);
    pcGuide->addWidget(tsPack);
    pcGuide->addWidget(tsBanJi);

    // The first page: what to fetch, and from where.
    auto* picture = new QLabel;
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(64, 64));
    rbStudent = new QRadioButton(QStringLiteral("学生数据"));
    rbQuestion = new QRadioButton(QStringLiteral("公共题库"));
    cbbIP = new QComboBox;
    cbbIP->setEditable(true);
    cbbIP->setObjectName(QStringLiteral("cbbIP"));
    spinEdtPort = new QSpinBox;
    spinEdtPort->setRange(1, 65535);
    spinEdtPort->setObjectName(QStringLiteral("spinEdtPort"));
    txtEdtPWD = new QLineEdit;
    txtEdtPWD->setEchoMode(QLineEdit::Password);
    txtEdtPWD->setObjectName(QStringLiteral("txtEdtPWD"));
    auto* connection = new QGroupBox(QStringLiteral("远程连接设置"));
    auto* fields = new QFormLayout(connection);
    fields->addRow(QStringLiteral("IP"), cbbIP);
    fields->addRow(QStringLiteral("端口"), spinEdtPort);
    fields->addRow(QStringLiteral("密码"), txtEdtPWD);
    lblInfo = new QLabel;
    lblInfo->setWordWrap(true);
    auto* choice = new QVBoxLayout;
    choice->addWidget(rbStudent);
    choice->addWidget(rbQuestion);
    choice->addWidget(connection);
    choice->addWidget(lblInfo);
    choice->addStretch();
    auto* first = new QHBoxLayout(tsImportOption);
    first->addWidget(picture, 0, Qt::AlignTop);
    first->addLayout(choice, 1);

    // The packs page.
    extLookupCbbCate = new GridLookupCombo;
    extLookupCbbCate->setObjectName(QStringLiteral("extLookupCbbCate"));
    btnEdtFindMuLu = new QLineEdit;
    btnEdtFindMuLu->setObjectName(QStringLiteral("btnEdtFindMuLu"));
    auto* clear = btnEdtFindMuLu->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                                            QLineEdit::TrailingPosition);
    clear->setText(QStringLiteral("清空"));
    clear->setToolTip(QStringLiteral("清空"));
    auto* find = btnEdtFindMuLu->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                           QLineEdit::TrailingPosition);
    find->setText(QStringLiteral("查找"));
    find->setToolTip(QStringLiteral("查找"));
    treeMuLuModel = new IdTreeModel(this);
    treeMuLuModel->setColumns({QStringLiteral("目录结构")});
    treeLstMuLu = new TreeList;
    treeLstMuLu->setObjectName(QStringLiteral("treeLstMuLu"));
    treeLstMuLu->setTreeModel(treeMuLuModel);
    // The tree serves only for choosing a pack, so dragging and editing are turned off.
    treeLstMuLu->setDragDropMode(QAbstractItemView::NoDragDrop);
    treeLstMuLu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* packs = new QFormLayout(tsPack);
    packs->addRow(QStringLiteral("分类"), extLookupCbbCate);
    packs->addRow(QStringLiteral("查找目录"), btnEdtFindMuLu);
    packs->addRow(treeLstMuLu);

    // The classes page.
    tbViewBan = new GridView;
    tbViewBan->setObjectName(QStringLiteral("tbViewBan"));
    tbViewBan->setDataModel(dmMain->dsRBan);
    // The ticks in this column are the user's choice of classes, which btnFinishClick reads back
    // row by row.
    tbViewBan->setTickColumn(true);
    tbViewBan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* classes = new QVBoxLayout(tsBanJi);
    classes->addWidget(tbViewBan);

    btnCancel = new QPushButton(QStringLiteral("取消"));
    btnNext = new QPushButton(QStringLiteral("下一步"));
    btnPrior = new QPushButton(QStringLiteral("上一步"));
    btnFinish = new QPushButton(QStringLiteral("完成"));
    // Push buttons in a dialog are auto-default in Qt, so Enter in the search field would
    // otherwise press a wizard button as well as start the search.
    for (auto* button : {btnCancel, btnNext, btnPrior, btnFinish})
        button->setAutoDefault(false);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnPrior->setObjectName(QStringLiteral("btnPrior"));
    btnFinish->setObjectName(QStringLiteral("btnFinish"));
    pnlInfo = new QLabel(QStringLiteral("开始导入数据，请稍候..."));
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pnlInfo);
    buttons->addStretch();
    for (auto* button : {btnCancel, btnPrior, btnNext, btnFinish})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcGuide, 1);
    layout->addLayout(buttons);

    connect(btnNext, &QPushButton::clicked, this, &TfrmRemoteOptions::btnNextClick);
    connect(btnPrior, &QPushButton::clicked, this, &TfrmRemoteOptions::btnPriorClick);
    connect(btnFinish, &QPushButton::clicked, this, &TfrmRemoteOptions::btnFinishClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmRemoteOptions::btnCancelClick);
    connect(extLookupCbbCate, &QComboBox::currentIndexChanged, this,
            &TfrmRemoteOptions::extLookupCbbCatePropertiesEditValueChanged);
    // The number tells the shared handler which button was used: 0 clears the field, 1 searches.
    connect(clear, &QAction::triggered, this, [this] { btnEdtFindMuLuPropertiesButtonClick(0); });
    connect(find, &QAction::triggered, this, [this] { btnEdtFindMuLuPropertiesButtonClick(1); });
    // "查找" is the default button of the search box.
    connect(btnEdtFindMuLu, &QLineEdit::returnPressed, this,
            [this] { btnEdtFindMuLuPropertiesButtonClick(1); });
    // textEdited reports changes made by the user but not those made by code, so the clear button
    // has to reset finding itself.
    connect(btnEdtFindMuLu, &QLineEdit::textEdited, this,
            &TfrmRemoteOptions::btnEdtFindMuLuPropertiesChange);
    connect(tbViewBan, &GridView::tickHeaderClicked, this,
            &TfrmRemoteOptions::grdColSelHeaderClick);
}

void TfrmRemoteOptions::FormCreate() {
    setWindowTitle(QStringLiteral("远程获取数据选项"));
    resize(560, 420);
    // The centre is worked out from the size set just above, so resize must stay ahead of this
    // move.
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    lblInfo->setText(QStringLiteral("密码：对方机器在“设置远程连接”中设置的连接密码\n"
                                    "IP地址：远程机器的IP地址\n"
                                    "端口：两台机器须一致"));
    InitWizard();
    // Created once the pages are filled; btnNextClick and btnFinishClick use it without a null
    // check, so it must exist before the user can reach them.
    myOptions = new TRemoteImportOptions;
    myOptions->ImportType = TRemoteDataType::rdQuestion;
}

// The name is joined to AppPath without a separator, so AppPath has to end with one. InitWizard
// reads this file and FormClose writes it.
QString TfrmRemoteOptions::addressFile() const {
    return AppPath + QStringLiteral("ips.txt");
}

// Brings the wizard to its starting state. The student choice is hidden and the question choice
// ticked, so Next leads to the packs page unless rbStudent is shown or ticked by code.
void TfrmRemoteOptions::InitWizard() {
    pnlInfo->hide();
    rbStudent->hide();
    pcGuide->setCurrentWidget(tsImportOption);
    rbQuestion->setChecked(true);
    btnFinish->hide();
    // Adding entries to an empty combo box makes the first one current, so the remembered address
    // must be set after the list is loaded.
    cbbIP->addItems(loadAddressList(addressFile()));
    cbbIP->setCurrentText(IniOptions->DSClientConIP);
    const QString stored = IniOptions->DSClientConPassword;
    // The marker for a password that was not set yet is no encoded text, so it becomes an empty
    // field and is not decoded.
    txtEdtPWD->setText(stored == TIniOptions::unsetMarker() ? QString() : DecodePassword(stored));
    spinEdtPort->setValue(IniOptions->DSClientPort);
    treeLstMuLu->header()->hide();
    dmMain->extLookupItemRCategory(extLookupCbbCate);
}

// A file that can't be opened, such as on a first start, gives an empty list. Trimming also
// removes the carriage return of Windows line ends, and blank or repeated lines are dropped: the
// lines "a", an empty one and "a" again give just "a".
QStringList TfrmRemoteOptions::loadAddressList(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A few short lines; anything larger is not our file.
    const QString text = QString::fromUtf8(file.read(64 * 1024));
    QStringList list;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString address = line.trimmed();
        if (!address.isEmpty() && !list.contains(address))
            list << address;
    }
    return list;
}

// A new address goes to the end and the oldest ones leave from the front, so a, b, c, d, e plus f
// gives b, c, d, e, f. An address already listed keeps its place. The loop also shortens a longer
// list that was read from the file.
QStringList TfrmRemoteOptions::addAddress(QStringList list, const QString& address) {
    if (!list.contains(address))
        list << address;
    while (list.size() > kMaxAddresses)
        list.removeFirst();
    return list;
}

// Called by btnNextClick after a connection has succeeded, so an attempt that failed does not
// change the settings.
void TfrmRemoteOptions::SaveConnectionSettings() {
    QStringList list;
    for (int i = 0; i < cbbIP->count(); ++i)
        list << cbbIP->itemText(i);
    // The address has to be read before the combo box is cleared, since clearing also empties its
    // edit field. It is put back once the list is rebuilt.
    const QString address = cbbIP->currentText().trimmed();
    list = addAddress(list, address);
    cbbIP->clear();
    cbbIP->addItems(list);
    cbbIP->setCurrentText(address);
    IniOptions->DSClientConIP = address;
    IniOptions->DSClientPort = spinEdtPort->value();
    IniOptions->DSClientConPassword = EncodePassword(txtEdtPWD->text());
}

void TfrmRemoteOptions::btnNextClick() {
    RemoteClient* client = dmMain->sqlConMain;
    try {
        // Any earlier connection is closed first, so going back and pressing Next again uses the
        // address, port and password as they are now.
        client->disconnectFromServer();
        client->connectToServer(cbbIP->currentText().trimmed(), spinEdtPort->value(),
                                txtEdtPWD->text());
    } catch (const RemoteError&) {
        ShowError(QStringLiteral("远程连接被拒绝，请检查密码！"));
        return;
    }
    SaveConnectionSettings();
    myOptions->ImportType = TRemoteDataType::rdQuestion;
    // The page is only remembered here and shown after its data has been fetched, so an error
    // leaves the user on the first page with Next still visible.
    QWidget* next = tsPack;
    try {
        if (rbStudent->isChecked()) {
            next = tsBanJi;
            myOptions->ImportType = TRemoteDataType::rdStudent;
            GetBanJiData();
        } else {
            // Choosing the category would otherwise trigger
            // extLookupCbbCatePropertiesEditValueChanged, which loads the packs and shows its own
            // error. With the signals blocked, the packs are loaded once by the call below, and
            // its error reaches the handler of this method.
            const QSignalBlocker quiet(extLookupCbbCate);
            GetCateData();
            // The first category as listed (the list's first row is its grade's heading).
            const ClientDataSet& categories = *dmMain->cdCategory;
            if (categories.recordCount() > 0)
                extLookupCbbCate->setCurrentId(
                    categories.value(0, categories.fieldIndex(QStringLiteral("id"))));
            GetPackData();
        }
    } catch (const RemoteError& error) {
        ShowError(error.message());
        return;
    }
    pcGuide->setCurrentWidget(next);
    btnFinish->show();
    btnNext->hide();
}

// Only the page and the buttons change here. The fetched data and the connection stay until Next
// is pressed, which connects and fetches anew.
void TfrmRemoteOptions::btnPriorClick() {
    pcGuide->setCurrentWidget(tsImportOption);
    btnFinish->hide();
    btnNext->show();
}

void TfrmRemoteOptions::btnFinishClick() {
    if (myOptions->ImportType == TRemoteDataType::rdStudent) {
        // The names of an earlier try are still in the list when an import failed, so it is
        // emptied before the ticks are read. Only rows that the grid currently shows are taken.
        myOptions->BanJis.clear();
        const int column = tbViewBan->columnOfField(QStringLiteral("BanJi"));
        for (const int record : tbViewBan->shownRecords())
            if (tbViewBan->isTicked(record))
                myOptions->BanJis << tbViewBan->value(record, column).toString();
    } else {
        // This value means that no pack was chosen, and ImportQuestions then returns at once. It
        // is replaced only when the tree has nodes and one of them is focused.
        myOptions->PackId = QStringLiteral("null");
        if (treeMuLuModel->absoluteCount() > 0 && !treeLstMuLu->focusedId().isEmpty())
            myOptions->PackId = treeLstMuLu->focusedId();
    }
    pnlInfo->show();
    // The wizard takes no input until the import is over, so a second Finish or a step back can't
    // start if events are processed meanwhile. ImportData reports remote and database errors by
    // its result, which lets the lines below restore the wizard after a failure.
    setEnabled(false);
    const bool imported = myOptions->ImportData();
    setEnabled(true);
    pnlInfo->hide();
    // A failed import was shown; the wizard stays so it can be tried again.
    if (imported)
        accept();
}

void TfrmRemoteOptions::btnCancelClick() {
    reject();
}

void TfrmRemoteOptions::extLookupCbbCatePropertiesEditValueChanged() {
    // Qt does not support exceptions that leave a slot, so the error has to be caught and shown
    // here.
    try {
        GetPackData();
    } catch (const RemoteError& error) {
        ShowError(error.message());
    }
}

void TfrmRemoteOptions::btnEdtFindMuLuPropertiesButtonClick(int AButtonIndex) {
    if (AButtonIndex == 0) {
        btnEdtFindMuLu->clear();
        finding = false;
        return;
    }
    // finding is handed over together with the search text. It goes back to false when the text is
    // edited or cleared and when the packs are loaded again, since an earlier position in the tree
    // means nothing after that.
    findNextTreeNode(treeLstMuLu, 0, btnEdtFindMuLu->text(), finding);
}

void TfrmRemoteOptions::btnEdtFindMuLuPropertiesChange() {
    finding = false;
}

void TfrmRemoteOptions::grdColSelHeaderClick() {
    // The grid ticks and unticks every row shown by itself on a click of the tick header.
}

// A RemoteError is not caught here but passes to btnNextClick, which shows it and stays on the
// first page.
void TfrmRemoteOptions::GetBanJiData() {
    RefreshClientData(*dmMain->cdBan, QStringLiteral("DSProvBan"));
}

// Loads the categories of the public owner, sorts a copy of the rows and opens the same data set
// again with that copy. btnNextClick counts on this order when it takes row 0 as the first
// category.
void TfrmRemoteOptions::GetCateData() {
    ClientDataSet& categories = *dmMain->cdCategory;
    RefreshClientData(categories, QStringLiteral("dsProvCategory"), {TStudent::publicId()});
    // Shown by grade, as the notebook lists its own categories.
    QList<QVariantList> rows = rowsOf(categories);
    const int grade = categories.fieldIndex(QStringLiteral("NianJi"));
    const int title = categories.fieldIndex(QStringLiteral("title"));
    // Grades are compared as text, so "10" comes before "9"; rows of the same grade are ordered by
    // title. The stable sort leaves rows that agree in both in the order they were fetched.
    std::stable_sort(rows.begin(), rows.end(), [grade, title](const auto& a, const auto& b) {
        const QString ga = a.value(grade).toString(), gb = b.value(grade).toString();
        return ga != gb ? ga < gb : a.value(title).toString() < b.value(title).toString();
    });
    categories.openRows(categories.columnNames(), rows);
}

// Rebuilds the pack tree for the category now chosen. Without a category the data set is closed
// and the tree becomes empty, so packs of an earlier choice don't remain on show.
void TfrmRemoteOptions::GetPackData() {
    ClientDataSet& packs = *dmMain->cdPack;
    const QString category = extLookupCbbCate->currentId().toString();
    QList<IdTreeModel::Row> nodes;
    if (!category.isEmpty()) {
        RefreshClientData(packs, QStringLiteral("dsProvPack"), {category});
        for (int r = 0; r < packs.recordCount(); ++r) {
            const QVariantList row = packs.row(r);
            // A node holds the pack's Id, its PID and one title, which matches the single column
            // set in buildPages.
            nodes << IdTreeModel::Row{row.value(packs.fieldIndex(QStringLiteral("Id"))).toString(),
                                      row.value(packs.fieldIndex(QStringLiteral("PID"))).toString(),
                                      {row.value(packs.fieldIndex(QStringLiteral("title")))}};
        }
    } else {
        packs.close();
    }
    treeMuLuModel->setRows(nodes);
    treeLstMuLu->expandAll();
    // Focusing the first node means that Finish, pressed without a click in the tree, imports that
    // pack instead of ending with "null".
    if (!nodes.isEmpty())
        treeLstMuLu->setFocusedNode(treeLstMuLu->absoluteNode(0));
    finding = false;
}

void TfrmRemoteOptions::FormClose() {
    // Closing the window can lead here twice, because QDialog's closeEvent rejects a visible
    // dialog and so calls done. The flag makes sure the file is written, and a possible error
    // shown, just once.
    if (m_closed)
        return;
    m_closed = true;
    QStringList list;
    for (int i = 0; i < cbbIP->count(); ++i)
        list << cbbIP->itemText(i);
    // QSaveFile writes to a temporary file and replaces the real one on commit, so a failed write
    // leaves the former list intact. The commit is tried only if opening and writing succeeded.
    QSaveFile file(addressFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(list.join(QLatin1Char('\n')).toUtf8()) < 0 ||
        !file.commit())
        ShowError(QStringLiteral("无法保存最近连接的地址列表 %1：%2")
                      .arg(addressFile(), file.errorString()));
}

void TfrmRemoteOptions::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

// Accepting and rejecting both pass through done without a close event, so Finish, Cancel and Esc
// save the address list here.
void TfrmRemoteOptions::done(int result) {
    FormClose();
    QDialog::done(result);
}
