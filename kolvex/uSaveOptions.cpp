/*
 * Asks where a question is to be kept: a category made of grade, term and subject, and a pack in
 * that category's directory tree. The boxes start from CurStudent; the first show loads the packs,
 * and from then on a change in a box looks up the category and reloads the tree. The category id
 * in use lives in IniOptions->ConstCurFenLeiID, which GetCateID overwrites during browsing and
 * reject puts back. A category that is not stored yet has only an id until a pack is added or the
 * choice is confirmed; HandleFenLei then inserts it. Confirming writes the student's current
 * choice to the store first and to IniOptions after the commit.
 */
#include "uSaveOptions.h"

#include "CommaText.h"
#include "IdTreeModel.h"
#include "MessageService.h"
#include "PackTree.h"
#include "PickListModel.h"
#include "QueryRoutines.h"
#include "TreeList.h"
#include "uCLS_Student.h"
#include "uDevPublic.h"
#include "uDmMain.h"
#include "uIniOptions.h"
#include "uWinPublic.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <functional>

using dataset::DatabaseError;
using dataset::Transaction;

namespace {
// The callers take an empty answer to mean that nothing is to be added or renamed.
QString askText(const QString& caption, const QString& hint, const QString& initial) {
    return MessageService::instance().inputText(caption, hint, initial);
}
} // namespace

// Dereferences dmMain->conMain, so the data module and its connection must exist before the dialog
// is made. m_packs is ready before FormCreate runs, because buildPackGroup hands its model to the
// tree.
TfrmSaveOptions::TfrmSaveOptions(QWidget* AOwner)
    : QDialog(AOwner, Qt::Tool), m_packs(new PackTree(*dmMain->conMain, this)) {
    FormCreate();
}

TfrmSaveOptions::~TfrmSaveOptions() = default;

void TfrmSaveOptions::FormCreate() {
    setWindowTitle(QStringLiteral("指定题目存放位置"));
    // Has to be saved before the first GetCateID call, which replaces the value; reject needs the
    // old one.
    oFenLeiID = IniOptions->ConstCurFenLeiID;
    buildCategoryGroup();
    buildPackGroup();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnOK->setDefault(true);
    // A push button in a dialog is auto-default and would take Enter over from btnOK while it has
    // the focus. The other buttons of the form switch this off for the same reason.
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSaveOptions::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSaveOptions::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpCategory);
    layout->addWidget(grpPacks, 1);
    layout->addLayout(buttons);
    auto* addKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(addKey, &QShortcut::activated, this, [this] { btnAddDirClick(0); });
    resize(460, 560);
    // The boxes are filled before showEvent connects their change signals. Otherwise each of the
    // three calls could look up a half-set category and reload the tree.
    cbbNianJi->setCurrentText(CurStudent->CurNianJi());
    cbbXueQi->setCurrentText(CurStudent->CurXueQi());
    cbbXueKe->setCurrentText(CurStudent->CurXueKe());
}

void TfrmSaveOptions::buildCategoryGroup() {
    grpCategory = new QGroupBox(QStringLiteral("题目所属分类"), this);
    auto* grid = new QGridLayout(grpCategory);
    // The combo and button fields hold the addresses of the dialog's own members, so one loop can
    // create the widgets and store them there.
    struct Row {
        QString label;
        QComboBox** combo;
        QPushButton** button;
        PickListModel* list;
        QString setting;
    };
    const QList<Row> rows{{QStringLiteral("年级"), &cbbNianJi, &btnNewNianJi, dmMain->cbbItemNianJi,
                           QStringLiteral("ConstNianJi")},
                          {QStringLiteral("学期"), &cbbXueQi, &btnNewXueQi, dmMain->cbbItemXueQi,
                           QStringLiteral("ConstXueQi")},
                          {QStringLiteral("学科"), &cbbXueKe, &btnNewXueKe, dmMain->cbbItemXueKe,
                           QStringLiteral("ConstXueKe")}};
    for (int i = 0; i < rows.size(); ++i) {
        const Row& r = rows.at(i);
        QComboBox* combo = r.list->createComboBox(grpCategory);
        auto* button = new QPushButton(QStringLiteral("新增"), grpCategory);
        button->setAutoDefault(false);
        *r.combo = combo;
        *r.button = button;
        grid->addWidget(new QLabel(r.label, grpCategory), i, 0);
        grid->addWidget(combo, i, 1);
        grid->addWidget(button, i, 2);
        // Copied because the click handler outlives this function, while rows and the reference r
        // do not.
        const QString setting = r.setting;
        connect(button, &QPushButton::clicked, this,
                [this, setting, combo] { newConstItem(setting, combo); });
    }
    grid->setColumnStretch(1, 1);
}

void TfrmSaveOptions::buildPackGroup() {
    grpPacks = new QGroupBox(QStringLiteral("题目保存目录"), this);
    btnAddDir = new QPushButton(QStringLiteral("添加目录"), grpPacks);
    btnAddSubDir = new QPushButton(QStringLiteral("添加下级目录"), grpPacks);
    btnEditDir = new QPushButton(QStringLiteral("修改目录名称"), grpPacks);
    for (QPushButton* b : {btnAddDir, btnAddSubDir, btnEditDir})
        b->setAutoDefault(false);
    btnEdtFindMuLu = new QLineEdit(grpPacks);
    actFindClear = btnEdtFindMuLu->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                                             QLineEdit::TrailingPosition);
    actFindClear->setToolTip(QStringLiteral("清除"));
    actFind = btnEdtFindMuLu->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                        QLineEdit::TrailingPosition);
    actFind->setToolTip(QStringLiteral("查找"));
    // Sends the box's key presses through eventFilter first, ahead of the dialog's own handling of
    // Enter.
    btnEdtFindMuLu->installEventFilter(this);
    treeLstPack = new TreeList(grpPacks);
    treeLstPack->setTreeModel(m_packs->model());
    treeLstPack->setHeaderHidden(true);

    auto* tools = new QHBoxLayout;
    tools->addWidget(btnAddDir);
    tools->addWidget(btnAddSubDir);
    tools->addWidget(btnEditDir);
    tools->addStretch();
    auto* find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("查找目录"), grpPacks));
    find->addWidget(btnEdtFindMuLu, 1);
    auto* layout = new QVBoxLayout(grpPacks);
    layout->addLayout(tools);
    layout->addLayout(find);
    layout->addWidget(treeLstPack, 1);

    connect(btnAddDir, &QPushButton::clicked, this, [this] { btnAddDirClick(0); });
    connect(btnAddSubDir, &QPushButton::clicked, this, [this] { btnAddDirClick(1); });
    connect(btnEditDir, &QPushButton::clicked, this, &TfrmSaveOptions::btnEditDirClick);
    connect(actFindClear, &QAction::triggered, this,
            [this] { btnEdtFindMuLuPropertiesButtonClick(0); });
    connect(actFind, &QAction::triggered, this, [this] { btnEdtFindMuLuPropertiesButtonClick(1); });
    // Finding goes to findNextTreeNode along with the text, so an edited text must not be searched
    // with the flag left by the previous one.
    connect(btnEdtFindMuLu, &QLineEdit::textChanged, this, [this] { Finding = false; });
}

// The loading, connecting and centring are done on the first show only. A dialog shown again keeps
// its position and does not connect the handlers twice, which would reload the packs twice for one
// change.
void TfrmSaveOptions::showEvent(QShowEvent* event) {
    if (!m_attached) {
        showingStoreErrors([this] { GetPackData(GetCateID()); });
        for (QComboBox* combo : {cbbNianJi, cbbXueQi, cbbXueKe})
            connect(combo, &QComboBox::currentTextChanged, this,
                    &TfrmSaveOptions::cbbNianJiPropertiesEditValueChanged);
        m_attached = true;
        if (const QScreen* s = QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

bool TfrmSaveOptions::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the search box searches, as its default button does, and does not confirm.
    if (watched == btnEdtFindMuLu && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main key as Key_Return and the one on the keypad as Key_Enter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnEdtFindMuLuPropertiesButtonClick(1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Follows the tree's focus at the moment of the call; btnOKClick refuses to go on when it is
// empty.
QString TfrmSaveOptions::PackId() const {
    return treeLstPack->focusedId();
}

void TfrmSaveOptions::cbbNianJiPropertiesEditValueChanged() {
    showingStoreErrors([this] { GetPackData(GetCateID()); });
}

// Finds the category of this student for the three texts, or makes up an id without storing
// anything. Until the category is stored, each call makes a different id, and the last one, left
// in ConstCurFenLeiID, is the one HandleFenLei inserts. The student's id is part of the search, so
// two students with the same grade, term and subject have separate categories.
QString TfrmSaveOptions::GetCateID() {
    const auto found =
        OpenSQL(QStringLiteral(
                    "select * from tb_category where nianji=? and xueqi=? and xueke=? and uId=?"),
                {cbbNianJi->currentText(), cbbXueQi->currentText(), cbbXueKe->currentText(),
                 CurStudent->Id()});
    const QString id = found->isEmpty() ? NewId() : found->text(QStringLiteral("id"));
    IniOptions->ConstCurFenLeiID = id;
    return id;
}

// Despite its name, PackId takes the category id that both callers get from GetCateID. The
// student's current pack may belong to another category; focusId then fails and the first node is
// taken.
void TfrmSaveOptions::GetPackData(const QString& PackId) {
    treeLstPack->setUpdatesEnabled(false);
    m_packs->load(PackId);
    // While the category has packs one of them is always focused, so that confirming returns
    // a pack.
    if (!treeLstPack->focusId(CurStudent->CurPackId()))
        treeLstPack->setFocusedNode(m_packs->model()->absoluteNode(0));
    treeLstPack->setUpdatesEnabled(true);
}

bool TfrmSaveOptions::categoryStored(const QString& id) const {
    return !OpenSQL(QStringLiteral("select * from tb_category where id=?"), {id})->isEmpty();
}

// The title is the three texts joined without a separator: 一年级, 上学期 and 语文 give 一年级上学期语文. The id
// must be the one GetCateID made for the texts now in the boxes.
void TfrmSaveOptions::insertCategory(const QString& id) {
    const QString nianJi = cbbNianJi->currentText();
    const QString xueQi = cbbXueQi->currentText();
    const QString xueKe = cbbXueKe->currentText();
    ExecSQL(QStringLiteral("insert into tb_Category (id, uId, NianJi, XueQi, XueKe, title)"
                           " values (?, ?, ?, ?, ?, ?)"),
            {id, CurStudent->Id(), nianJi, xueQi, xueKe, nianJi + xueQi + xueKe});
}

// Can be called again for the same category: when adding a pack has stored it, confirming finds
// the row and inserts nothing. Both callers run it inside their own transaction.
void TfrmSaveOptions::HandleFenLei() {
    if (!categoryStored(IniOptions->ConstCurFenLeiID))
        insertCategory(IniOptions->ConstCurFenLeiID);
}

// Tag 1 puts the new pack under the focused one; 0 puts it beside it, under the same parent. With
// no packs or no focus, both add at the root.
void TfrmSaveOptions::btnAddDirClick(int Tag) {
    const QString id = NewId();
    const QString name = askText(QStringLiteral("输入框"), QStringLiteral("请输入目录名称"),
                                 QStringLiteral("新目录"));
    if (name.isEmpty())
        return;
    const QModelIndex current = treeLstPack->focusedNode();
    QString parent = IdTreeModel::kRootId;
    if (!m_packs->isEmpty() && current.isValid())
        parent = Tag == 1 ? m_packs->model()->idOf(current) : m_packs->model()->parentIdOf(current);
    try {
        // A pack is stored at once; its category is stored with it, so that the pack belongs
        // to a category the bank shows even when the dialog is cancelled afterwards.
        Transaction transaction(*dmMain->conMain);
        HandleFenLei();
        const QModelIndex added = m_packs->addPack(id, parent, name);
        transaction.commit();
        // Focus and ConstCurMuLuID move to the new pack only after the commit, so a store error
        // leaves both as they were.
        treeLstPack->setFocusedNode(added);
        IniOptions->ConstCurMuLuID = id;
    } catch (const DatabaseError& error) {
        ShowError(error.message());
    }
}

// Offers the present name for editing. Packs are renamed by id, so the pack keeps its place and
// its references.
void TfrmSaveOptions::btnEditDirClick() {
    const QModelIndex current = treeLstPack->focusedNode();
    if (m_packs->isEmpty() || !current.isValid())
        return;
    const QString name = askText(QStringLiteral("输入框"), QStringLiteral("请录入新名称"),
                                 current.data().toString());
    if (name.isEmpty())
        return;
    showingStoreErrors([&] { m_packs->renamePack(m_packs->model()->idOf(current), name); });
}

void TfrmSaveOptions::btnEdtFindMuLuPropertiesButtonClick(int AButtonIndex) {
    if (AButtonIndex == 0) {
        btnEdtFindMuLu->clear();
        return;
    }
    findNextTreeNode(treeLstPack, 0, btnEdtFindMuLu->text(), Finding);
}

// Returns the text to select, which is not the same as the text added. A duplicate is warned about
// but still returned, so typing an existing 数学 selects it; an entry with a comma gives an empty
// string, because the items are kept together as one comma text.
QString TfrmSaveOptions::AddConstItem(const QString& settingName) {
    const QString entry =
        askText(QStringLiteral("输入窗"), QStringLiteral("请输入新增项"), QString());
    if (!entry.isEmpty()) {
        const QStringList items = CommaText::split(IniOptions->GetTextSetting(settingName));
        if (entry.contains(QLatin1Char(',')))
            ShowWarning(QStringLiteral("新增项中不能含有逗号！"));
        else if (items.contains(entry))
            ShowWarning(QStringLiteral("已存在当前项！"));
        else
            IniOptions->SetTextSetting(settingName, CommaText::join(items + QStringList{entry}));
    }
    // Runs whatever the answer was, and before newConstItem sets the box to the returned entry.
    dmMain->InitConst();
    return entry.contains(QLatin1Char(',')) ? QString() : entry;
}

// Setting the text fires the box's change signal, so a new entry also leads to a category lookup
// and a reload of the packs.
void TfrmSaveOptions::newConstItem(const QString& settingName, QComboBox* combo) {
    showingStoreErrors([&] {
        const QString entry = AddConstItem(settingName);
        if (!entry.isEmpty())
            combo->setCurrentText(entry);
    });
}

void TfrmSaveOptions::btnOKClick() {
    if (m_packs->isEmpty() || PackId().isEmpty()) {
        ShowError(QStringLiteral("请指定要保存到的目录！"));
        return;
    }
    const QString packId = PackId();
    // The setters below change the shared CurStudent in memory before the store has accepted
    // anything. The copy lets the handler undo them when a statement or the commit fails, and the
    // dialog then stays open.
    TStudent before = *CurStudent;
    try {
        Transaction transaction(*dmMain->conMain);
        // Comes first so that the category id given to the student next already has its row.
        HandleFenLei();
        CurStudent->SetCurCateId(IniOptions->ConstCurFenLeiID);
        CurStudent->SetCurPackId(packId);
        CurStudent->SetCurNianJi(cbbNianJi->currentText());
        CurStudent->SetCurXueQi(cbbXueQi->currentText());
        CurStudent->SetCurXueKe(cbbXueKe->currentText());
        CurStudent->UpdateCurInfo();
        transaction.commit();
    } catch (const DatabaseError& error) {
        *CurStudent = before;
        ShowError(error.message());
        return;
    }
    // Set only after the commit, so a failed save leaves these settings alone. ConstCurFenLeiID is
    // not in the list because GetCateID has already set it.
    IniOptions->ConstCurNianJi = cbbNianJi->currentText();
    IniOptions->ConstCurXueKe = cbbXueKe->currentText();
    IniOptions->ConstCurXueQi = cbbXueQi->currentText();
    IniOptions->ConstCurMuLuID = packId;
    accept();
}

// Reached from the cancel button, and in QDialog also from Esc and from closing the window. Only
// the category id is put back; packs added or renamed meanwhile stay stored.
void TfrmSaveOptions::reject() {
    IniOptions->ConstCurFenLeiID = oFenLeiID;
    QDialog::reject();
}
