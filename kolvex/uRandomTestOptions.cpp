/*
 * Lets the user choose the conditions for a random draw of questions and then performs that draw.
 * The constructor builds the controls, fills them from the settings and the store, and only then
 * connects the two handlers that write changes back. BuildTestCondition turns the ticked rows into
 * one SQL condition with bound values; actOKExecute uses it to refuse an empty choice, and
 * GetTestIds uses it to select the ids. The amount of the draw is read from the settings, where
 * the spin box handler keeps it current, while the category comes from the combo box itself.
 */
#include "uRandomTestOptions.h"
#include "DateEdit.h"

#include "PickListModel.h"
#include "QueryRoutines.h"
#include "ShortDateFormat.h"
#include "uDmMain.h"
#include "uIniOptions.h"
#include "uWinPublic.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

using dataset::Query;
using dataset::SqlCondition;

namespace {
// The owner of the public bank's categories.
const char* const kPublicBankOwner = "888888ABCD";
} // namespace

// BuildTestCondition takes the sign from this list by its index, and FormCreate fills the combo
// box from the same list, so the position in both must stay the same.
const QStringList& TfrmRandomTestOptions::levelSigns() {
    static const QStringList signs{QStringLiteral(">"), QStringLiteral("="), QStringLiteral("<")};
    return signs;
}

TfrmRandomTestOptions::TfrmRandomTestOptions(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmRandomTestOptions"));
    FormCreate();
    InitLayout();
    // Connected after InitLayout on purpose of order: adding the first category makes it current,
    // and a handler already connected would overwrite the remembered category before InitLayout
    // looks it up.
    connect(lookupTestCategory, &QComboBox::currentIndexChanged, this,
            &TfrmRandomTestOptions::lookupTestCategoryPropertiesEditValueChanged);
    connect(spinEdtAmount, &QSpinBox::valueChanged, this,
            &TfrmRandomTestOptions::spinEdtAmountPropertiesChange);
}

void TfrmRandomTestOptions::FormCreate() {
    setWindowTitle(QStringLiteral("随机测试条件设置"));
    lbl1 = new QLabel(QStringLiteral("请勾选设置选题条件："), this);
    QFont bold = lbl1->font();
    bold.setBold(true);
    lbl1->setFont(bold);
    spinEdtAmount = new QSpinBox(this);
    // A negative amount would be no limit at all in SQLite.
    spinEdtAmount->setRange(0, 10000);
    lookupTestCategory = new QComboBox(this);
    chkLevel = new QCheckBox(QStringLiteral("层    级"), this);
    cbbSearchSym = new QComboBox(this);
    cbbSearchSym->addItems(levelSigns());
    spinEdtLevel = new QSpinBox(this);
    spinEdtLevel->setRange(1, 1000);
    spinEdtLevel->setValue(1);
    chkDescription = new QCheckBox(QStringLiteral("关 键 字"), this);
    txtEdtDescription = new QLineEdit(this);
    chkExamPoint = new QCheckBox(QStringLiteral("考点"), this);
    txtEdtExamPoint = new QLineEdit(this);
    chkDifficulty = new QCheckBox(QStringLiteral("难度"), this);
    cbbDifficulty = new QComboBox(this);
    chkTiXing = new QCheckBox(QStringLiteral("题    型"), this);
    cbbTiXing = new QComboBox(this);
    // This class adds no entries to the question type list, so the type can be typed in.
    cbbTiXing->setEditable(true);
    chkCaptureDate = new QCheckBox(QStringLiteral("截取日期"), this);
    dateEdtStart = new DateEdit(this);
    dateEdtEnd = new DateEdit(this);
    chkReason = new QCheckBox(QStringLiteral("出错原因"), this);
    cbbReason = new QComboBox(this);
    chkReason->hide();
    cbbReason->hide();

    auto* grid = new QGridLayout;
    // The last widget of each line raises row, so a widget that shares a line has to be added
    // before that one.
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("数量"), this), row, 0);
    grid->addWidget(spinEdtAmount, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("   题目分类 "), this), row, 0);
    grid->addWidget(lookupTestCategory, row++, 1, 1, 3);
    grid->addWidget(chkLevel, row, 0);
    grid->addWidget(cbbSearchSym, row, 1);
    grid->addWidget(spinEdtLevel, row++, 2, 1, 2);
    grid->addWidget(chkDescription, row, 0);
    grid->addWidget(txtEdtDescription, row++, 1, 1, 3);
    grid->addWidget(chkExamPoint, row, 0);
    grid->addWidget(txtEdtExamPoint, row++, 1, 1, 3);
    grid->addWidget(chkDifficulty, row, 0);
    grid->addWidget(cbbDifficulty, row++, 1, 1, 3);
    grid->addWidget(chkTiXing, row, 0);
    grid->addWidget(cbbTiXing, row++, 1, 1, 3);
    grid->addWidget(chkCaptureDate, row, 0);
    grid->addWidget(dateEdtStart, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("    到   "), this), row, 2);
    grid->addWidget(dateEdtEnd, row++, 3);
    grid->addWidget(chkReason, row, 0);
    grid->addWidget(cbbReason, row++, 1, 1, 3);

    // The buttons and the Esc shortcut all trigger these two actions, so each way of confirming or
    // cancelling runs the same code.
    actOK = new QAction(QStringLiteral("确定"), this);
    actCancel = new QAction(QStringLiteral("取消"), this);
    btnOK = new QPushButton(actOK->text(), this);
    btnCancel = new QPushButton(actCancel->text(), this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, actOK, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    connect(actOK, &QAction::triggered, this, &TfrmRandomTestOptions::actOKExecute);
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);
    // Esc cancels from any control of the dialog.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, actCancel, &QAction::trigger);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbl1);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    if (QWidget* main = parentWidget()) {
        // The dialog has not been shown yet, so its layout has not given it a final size; without
        // adjustSize the centre would be worked out from a provisional one.
        adjustSize();
        move(main->frameGeometry().center() - rect().center());
    }
}

void TfrmRandomTestOptions::InitLayout() {
    txtEdtExamPoint->clear();
    cbbSearchSym->setCurrentIndex(0);
    const QDate today = QDate::currentDate();
    dateEdtStart->setDate(today.addDays(-2));
    dateEdtEnd->setDate(today);
    // Without the data module's difficulty list the combo box stays empty, and BuildTestCondition
    // then leaves the difficulty out even when it is ticked.
    if (dmMain && dmMain->cbbItemDifficulty) {
        cbbDifficulty->addItems(dmMain->cbbItemDifficulty->items());
        // The second entry is preselected, which needs at least two; with a single entry the first
        // one stays current.
        if (cbbDifficulty->count() > 1)
            cbbDifficulty->setCurrentIndex(1);
    }
    SetPublicCategory();
    spinEdtAmount->setValue(IniOptions->RandomTestAmount);
    // The search compares item data, which SetPublicCategory stores as id text, so the list must
    // be filled before this line. findData returns -1 when the remembered id is not there.
    const int category = lookupTestCategory->findData(IniOptions->RandomTestCateId);
    // A store without the remembered category starts with its first public one.
    lookupTestCategory->setCurrentIndex(category >= 0 ? category : 0);
}

// Each entry shows the title and carries the id as its data; the id is what the settings remember
// and what the condition binds.
void TfrmRandomTestOptions::SetPublicCategory() {
    lookupTestCategory->clear();
    Query& categories = *dmMain->qryTestCategory;
    RefreshQuery(categories, QStringLiteral("select * from tb_category where uid=?"),
                 {QString::fromLatin1(kPublicBankOwner)});
    for (int r = 0; r < categories.recordCount(); ++r)
        lookupTestCategory->addItem(
            categories.value(r, categories.fieldIndex(QStringLiteral("Title"))).toString(),
            categories.value(r, categories.fieldIndex(QStringLiteral("Id"))).toString());
}

// Each piece is added together with its values, so the order of the question marks matches the
// order of the bound values. With only the level ticked, sign ">", level 3 and category c1, the
// result is "lvl>? and packId in (select Id from tb_Pack where cateId=?)" with the values 3 and
// c1.
SqlCondition TfrmRandomTestOptions::BuildTestCondition() const {
    QStringList pieces;
    QVariantList values;
    auto add = [&](const QString& sql, const QVariantList& args) {
        pieces << sql;
        values << args;
    };
    // The sign becomes part of the SQL text because an operator can't be bound; the level itself
    // is bound.
    if (chkLevel->isChecked())
        add(QStringLiteral("lvl") + levelSigns().value(cbbSearchSym->currentIndex(), QStringLiteral("=")) +
                QStringLiteral("?"),
            {spinEdtLevel->value()});
    // A ticked row with an empty field adds nothing, here and in the three rows below. An empty
    // keyword would otherwise become the pattern %%, which matches any text.
    if (chkDescription->isChecked() && !txtEdtDescription->text().isEmpty())
        add(QStringLiteral("Description like ?"),
            {QLatin1Char('%') + txtEdtDescription->text() + QLatin1Char('%')});
    if (chkExamPoint->isChecked() && !txtEdtExamPoint->text().isEmpty())
        add(QStringLiteral("examPoint like ?"),
            {QLatin1Char('%') + txtEdtExamPoint->text() + QLatin1Char('%')});
    if (chkDifficulty->isChecked() && !cbbDifficulty->currentText().isEmpty())
        add(QStringLiteral("difficulty=?"), {cbbDifficulty->currentText()});
    if (chkTiXing->isChecked() && !cbbTiXing->currentText().isEmpty())
        add(QStringLiteral("quesType=?"), {cbbTiXing->currentText()});
    // Compared by day, so questions captured at any time of the end day are in.
    if (chkCaptureDate->isChecked())
        add(QStringLiteral("(date(CaptureDate) between ? and ?)"),
            {dateToText(dateEdtStart->date()), dateToText(dateEdtEnd->date())});
    // This test has to come before the category is added, since afterwards the list of pieces is
    // not empty any more.
    if (pieces.isEmpty())
        return {};
    add(QStringLiteral("packId in (select Id from tb_Pack where cateId=?)"),
        {lookupTestCategory->currentData().toString()});
    return SqlCondition(pieces.join(QStringLiteral(" and ")), values);
}

QStringList TfrmRandomTestOptions::GetTestIds() const {
    const SqlCondition condition = BuildTestCondition();
    if (condition.isEmpty())
        return {};
    // The amount goes last because the limit is the last question mark of the statement. All
    // matching rows are shuffled before the limit cuts them: with 30 matches and an amount of 10,
    // ten of the 30 come back; with 4 matches, all four do. An amount of 0 draws none.
    QVariantList values = condition.values();
    values << IniOptions->RandomTestAmount;
    const auto drawn = OpenSQL(QStringLiteral("select Id from tb_Question where %1 order by "
                                              "random() limit ?")
                                   .arg(condition.sql()),
                               values);
    return drawn->texts(QStringLiteral("Id"));
}

// A ticked row whose field is empty counts as no condition here too, so the warning appears and
// the dialog stays open. Accepting only closes the dialog; the draw itself is made by GetTestIds.
void TfrmRandomTestOptions::actOKExecute() {
    if (BuildTestCondition().isEmpty()) {
        ShowWarning(QStringLiteral("请指定选题条件！"));
        return;
    }
    accept();
}

void TfrmRandomTestOptions::lookupTestCategoryPropertiesEditValueChanged() {
    // Clearing the list sets the index to -1, and without this check the remembered category would
    // be replaced by an empty text.
    if (lookupTestCategory->currentIndex() >= 0)
        IniOptions->RandomTestCateId = lookupTestCategory->currentData().toString();
}

// GetTestIds reads the amount from the settings and not from the spin box, so this write is what
// makes a changed amount count in the draw.
void TfrmRandomTestOptions::spinEdtAmountPropertiesChange() {
    IniOptions->RandomTestAmount = spinEdtAmount->value();
}
