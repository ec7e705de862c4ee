/*
 * Records one student's score on one paper and copies the questions answered wrongly into that
 * student's own bank. The constructor builds the widgets and then sets the opening state; after
 * that the two pickers replace the student or the paper. Saving runs as one transaction: first the
 * score, then the category and pack the copies belong in, then the question rows, which are loaded
 * into memDt1, filtered and rewritten there, and appended from it. The student comes from the
 * shared CurStudent, whose current category and pack are changed on a local copy until the commit
 * has succeeded.
 */
#include "uCuoTiReg.h"

#include "BatchAppend.h"
#include "FloatSpinEdit.h"
#include "QueryRoutines.h"
#include "RowUpsert.h"
#include "ShortDateFormat.h"
#include "Transaction.h"
#include "uCLS_Student.h"
#include "uConst.h"
#include "uDmMain.h"
#include "uPaperPack.h"
#include "uWinPublic.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

using dataset::DatabaseError;
using dataset::Query;
using dataset::SqlCondition;
using dataset::Transaction;
using dataset::appendRows;

namespace {
const QString kNoStudent = QStringLiteral("请指定学生信息！");
const QString kNoNumbers = QStringLiteral("成绩登记完毕，错题数量为空！");
const QString kSaved = QStringLiteral("成功保存！");
const QString kNoPaper = QStringLiteral("试卷目录不存在，请先选择试卷目录！");

// Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both count. The type is
// tested first because the cast is valid only for key events.
bool isEnter(QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A read-only box with a button at its end that runs `action`.
QLineEdit* buttonEdit(QAction* action, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    QAction* button = edit->addAction(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                      QLineEdit::TrailingPosition);
    button->setToolTip(action->text());
    // The icon only triggers the action, so a click runs the same slot as a shortcut set on that
    // action.
    QObject::connect(button, &QAction::triggered, action, &QAction::trigger);
    return edit;
}
} // namespace

std::function<QDate()> TfrmCuoTiReg::today = [] { return QDate::currentDate(); };

// Inside the brackets "|" is an ordinary character and therefore a separator too. "3、 12|7" splits
// into "3", "", "12" and "7", and the empty piece is dropped. Order and repeated numbers are kept;
// a repeat does no harm later, since the IN condition built from the list matches a row once.
QStringList splitCuoTiHao(const QString& text) {
    // Unicode white space, so that the ideographic space of a Chinese input method separates.
    static const QRegularExpression separators(QStringLiteral("[\\s|,|，|、]"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QStringList numbers;
    for (const QString& piece : text.split(separators)) {
        const QString number = piece.trimmed();
        if (!number.isEmpty())
            numbers << number;
    }
    return numbers;
}

// The order matters: InitLayout writes to widgets that buildLayout creates.
TfrmCuoTiReg::TfrmCuoTiReg(QWidget* AOwner) : CenteredToolDialog(AOwner) {
    buildLayout();
    InitLayout();
}

// Defined here because the header only declares TPaperPack, and unique_ptr needs the complete type
// to delete it.
TfrmCuoTiReg::~TfrmCuoTiReg() = default;

void TfrmCuoTiReg::buildLayout() {
    actSelStudent = new QAction(QStringLiteral("选择学生"), this);
    actSelStudent->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    actSelPack = new QAction(QStringLiteral("选择试卷目录"), this);
    actSave = new QAction(QStringLiteral("保存（Ctrl+S）"), this);
    actSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    actClose = new QAction(QStringLiteral("关闭"), this);
    // A shortcut works only once its action belongs to a widget, so the two actions that have one
    // are added to the dialog.
    addActions({actSelStudent, actSave});
    connect(actSelStudent, &QAction::triggered, this, [this] {
        showingStoreErrors([this] { actSelStudentExecute(); });
    });
    connect(actSelPack, &QAction::triggered, this, [this] {
        showingStoreErrors([this] { actSelPackExecute(); });
    });
    // CuoTiReg wraps its store work in showingStoreErrors itself, unlike the two pickers above,
    // which are wrapped here.
    connect(actSave, &QAction::triggered, this, [this] { CuoTiReg(); });
    connect(actClose, &QAction::triggered, this, &QDialog::reject);

    btnEdtStudent = buttonEdit(actSelStudent, this);
    btnEdtPaperPack = buttonEdit(actSelPack, this);
    spinEdtScore = new FloatSpinEdit(this);
    mmoTiHao = new QPlainTextEdit(this);
    mmoTiHao->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoTiHao->setTabChangesFocus(true);
    // The filter goes on the spin box and on the line edits inside it, so Enter is caught
    // whichever of them receives the key.
    spinEdtScore->installEventFilter(this);
    for (QLineEdit* inner : spinEdtScore->findChildren<QLineEdit*>())
        inner->installEventFilter(this);
    mmoTiHao->installEventFilter(this);

    btnSave = new QPushButton(actSave->text(), this);
    btnClose = new QPushButton(actClose->text(), this);
    // Push buttons in a dialog are auto-default, which would let Enter in a field press one of
    // them and save or close by accident.
    for (QPushButton* button : {btnSave, btnClose})
        button->setAutoDefault(false);
    connect(btnSave, &QPushButton::clicked, actSave, &QAction::trigger);
    connect(btnClose, &QPushButton::clicked, actClose, &QAction::trigger);

    auto* fields = new QGridLayout;
    const QList<QPair<QString, QWidget*>> rows{{QStringLiteral("学生信息"), btnEdtStudent},
                                               {QStringLiteral("试卷目录"), btnEdtPaperPack},
                                               {QStringLiteral("分    数"), spinEdtScore},
                                               {QStringLiteral("错题题号"), mmoTiHao}};
    for (int row = 0; row < rows.size(); ++row) {
        auto* label = new QLabel(rows[row].first, this);
        label->setBuddy(rows[row].second);
        fields->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        fields->addWidget(rows[row].second, row, 1);
    }
    // The last row, the box for the numbers, takes all the spare height.
    fields->setRowStretch(rows.size() - 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    resize(440, 320);
}

void TfrmCuoTiReg::InitLayout() {
    setWindowTitle(QStringLiteral("学生错题登记"));
    myPack = std::make_unique<TPaperPack>();
    btnEdtPaperPack->setText(myPack->PackTitle());
    btnEdtStudent->clear();
    mmoTiHao->clear();
}

bool TfrmCuoTiReg::eventFilter(QObject* watched, QEvent* event) {
    if (isEnter(event)) {
        // Enter in the score goes on to the numbers; in the numbers it starts no new line.
        if (watched == mmoTiHao)
            return true;
        // Turns the text typed so far into the spin box's value before the focus moves away.
        spinEdtScore->interpretText();
        mmoTiHao->setFocus(Qt::TabFocusReason);
        // Answering true ends the handling of the key here, so the watched widget never sees it.
        return true;
    }
    return CenteredToolDialog::eventFilter(watched, event);
}

void TfrmCuoTiReg::showStudent() {
    btnEdtStudent->setText(QStringLiteral("%1 %2").arg(CurStudent->XingMing(), CurStudent->BanJi()));
}

// The picker itself changes CurStudent, so the Id is only tested for being empty, which means
// cancelled. The numbers box is cleared before SetCuoTi_FenShu because that method writes only
// when it finds something; otherwise the previous student's numbers would stay. Selecting the
// score at the end lets typing replace it.
void TfrmCuoTiReg::actSelStudentExecute() {
    if (SelectStudentId().isEmpty())
        return;
    showStudent();
    mmoTiHao->clear();
    SetCuoTi_FenShu();
    spinEdtScore->setFocus(Qt::OtherFocusReason);
    spinEdtScore->selectAll();
}

void TfrmCuoTiReg::actSelPackExecute() {
    const QString packId = SelectPackId();
    if (packId.isEmpty())
        return;
    // The new pack is complete before the old one is released, so an exception from its
    // constructor leaves the former paper in place.
    myPack = std::make_unique<TPaperPack>(packId);
    btnEdtPaperPack->setText(myPack->PackTitle());
}

// Only fills in, never clears: an empty text or a score of 0 leaves the widget as it was. Callers
// that need a fresh box must clear it first.
void TfrmCuoTiReg::SetCuoTi_FenShu() {
    const QString numbers = GetCuoTiHao();
    if (!numbers.isEmpty())
        mmoTiHao->setPlainText(numbers);
    const double score = GetFenShu();
    if (score > 0)
        spinEdtScore->setValue(score);
}

// Finds the copies through the pack's remark, where studentPackId stores the paper's Id; the
// category's uid limits the search to this student. If there is no such pack, the inner select
// yields null, nothing equals it, and the answer is an empty text. The joined text can be read
// back by splitCuoTiHao.
QString TfrmCuoTiReg::GetCuoTiHao() {
    const auto copies = OpenSQL(
        QStringLiteral("select id ,OriginalCode from tb_question where PackId=(select Id from "
                       "tb_pack where remark=? and cateId in (select Id from tb_category where "
                       "uid=?)) order by rowid"),
        {myPack->Id(), CurStudent->Id()});
    return copies->texts(QStringLiteral("OriginalCode")).join(QLatin1Char(' '));
}

// A missing row and a stored score of 0 give the same answer.
double TfrmCuoTiReg::GetFenShu() {
    const auto score = OpenSQL(QStringLiteral("select * from tb_Score where packId=? and uId=?"),
                               {myPack->Id(), CurStudent->Id()});
    return score->isEmpty() ? 0 : score->value(QStringLiteral("Score")).toDouble();
}

// Answers false when a check refuses the work or the store reports an error. An empty list of
// numbers still counts as saved, because the score has been written by then.
bool TfrmCuoTiReg::CuoTiReg() {
    if (CurStudent->IsPublic()) {
        ShowWarning(kNoStudent);
        return false;
    }
    // Without the paper's pack row there is nothing to register against: a score for a pack
    // that does not exist and a student pack without grade, term and subject would be junk.
    if (!myPack->Exists()) {
        ShowWarning(kNoPaper);
        return false;
    }
    // The day is read once, so that the score, the pack title and the copies carry the same date
    // even if midnight passes during the save.
    const QDate day = today();
    const QStringList numbers = splitCuoTiHao(mmoTiHao->toPlainText());
    // A working copy: if the transaction fails, CurStudent must not point at a category or pack
    // that was never stored.
    TStudent student = *CurStudent;
    bool copied = false;
    const bool saved = showingStoreErrors([&] {
        // An exception from any step below leaves the lambda before the commit, so the score is
        // not kept without its copies.
        Transaction transaction(*dmMain->conMain);
        saveScore(day);
        if (!numbers.isEmpty()) {
            const QString cateId = studentCategoryId();
            const QString packId = studentPackId(cateId, day);
            loadPaperQuestions(numbers);
            makeCopies(packId, day);
            // False when no number matches a question of the paper or when the pack holds every
            // match already. The student's current pack then stays as it is, while the score and
            // any category or pack created above are still committed.
            copied = !memDt1.rows.isEmpty();
            if (copied) {
                appendRows(memDt1.columns, memDt1.rows, *dmMain->conMain,
                           QStringLiteral("tb_Question"));
                student.SetCurCateId(cateId);
                student.SetCurPackId(packId);
                student.SetCurNianJi(myPack->NianJi());
                student.SetCurXueQi(myPack->XueQi());
                student.SetCurXueKe(myPack->XueKe());
                student.UpdateCurInfo();
            }
        }
        transaction.commit();
    });
    // Emptied on success and failure alike, so no rows linger in the dialog, which stays open for
    // further saves.
    memDt1 = {};
    if (!saved)
        return false;
    if (numbers.isEmpty()) {
        ShowWarning(kNoNumbers);
        return true;
    }
    // The save-location dialog and the bank read the current student's values from the object.
    if (copied)
        *CurStudent = student;
    ShowInfo(kSaved);
    return true;
}

// Looks for a row of this student and paper first and reuses its id, so that registering again
// writes to that row; a new id is made only when there is none.
void TfrmCuoTiReg::saveScore(const QDate& day) {
    const auto found = OpenSQL(QStringLiteral("select id from tb_Score where packId=? and uId=?"),
                               {myPack->Id(), CurStudent->Id()});
    const QString id = found->isEmpty() ? NewId() : found->text(QStringLiteral("id"));
    // The two values passed to write follow the order of the first column list: the date, then the
    // score. The student and the paper identify the row and are given separately.
    RowUpsert{QStringLiteral("tb_Score"),
              QStringLiteral("id"),
              {QStringLiteral("idate"), QStringLiteral("score")},
              {QStringLiteral("uId"), QStringLiteral("packId")},
              {CurStudent->Id(), myPack->Id()}}
        .write(id, {dateToText(day), spinEdtScore->value()});
}

// Finds the student's category by grade, term and subject together, or creates it with the paper's
// title for it. It must run inside the caller's transaction, so that a later failure does not
// leave an empty category behind.
QString TfrmCuoTiReg::studentCategoryId() {
    const auto found = OpenSQL(
        QStringLiteral("select * from tb_category where uid=? and NianJi=? and XueQi=? and XueKe=?"),
        {CurStudent->Id(), myPack->NianJi(), myPack->XueQi(), myPack->XueKe()});
    if (!found->isEmpty())
        return found->text(QStringLiteral("Id"));
    const QString id = NewId();
    ExecSQL(QStringLiteral("insert into tb_Category (Id, uId, NianJi, XueQi, XueKe, Title)"
                           " values (?, ?, ?, ?, ?, ?)"),
            {id, CurStudent->Id(), myPack->NianJi(), myPack->XueQi(), myPack->XueKe(),
             myPack->CateTitle()});
    return id;
}

// The remark holding the paper's Id ties the pack to its paper, so a second registration finds the
// same pack. Its title keeps the date of the first one: for 5 March 2024 the ending is
// "_0305_2024".
QString TfrmCuoTiReg::studentPackId(const QString& cateId, const QDate& day) {
    const auto found = OpenSQL(QStringLiteral("select * from tb_pack where cateId=? and remark=?"),
                               {cateId, myPack->Id()});
    if (!found->isEmpty())
        return found->text(QStringLiteral("Id"));
    const QString id = NewId();
    // Both parts of the title go in with one arg call, so a "%2" inside the paper's own title is
    // not taken for a place marker.
    ExecSQL(QStringLiteral("insert into tb_Pack (Id, PId, CateId, Title, Remark) values (?, ?, ?, ?, ?)"),
            {id, QStringLiteral("-1"), cateId,
             QStringLiteral("%1_%2").arg(myPack->PackTitle(), day.toString(QStringLiteral("MMdd_yyyy"))),
             myPack->Id()});
    return id;
}

// Reads whole rows, so that a copy carries the columns makeCopies does not change. A number the
// paper lacks simply yields no row. The caller makes sure the list is not empty.
void TfrmCuoTiReg::loadPaperQuestions(const QStringList& numbers) {
    Query questions(dmMain->conMain);
    const SqlCondition condition =
        SqlCondition::equals(QStringLiteral("packId"), myPack->Id()) &&
        SqlCondition::in(QStringLiteral("originalCode"), QVariantList(numbers.begin(), numbers.end()),
                         dmMain->conMain);
    questions.openWhere(QStringLiteral("select * from tb_question where %s"), condition);
    memDt1.columns = questions.columnNames();
    memDt1.rows.clear();
    for (int row = 0; row < questions.recordCount(); ++row)
        memDt1.rows << questions.row(row);
}

// Throws instead of answering -1, so makeCopies never indexes a row with a column that is not
// there.
int TfrmCuoTiReg::bufferColumn(const QString& name) const {
    for (int column = 0; column < memDt1.columns.size(); ++column)
        if (memDt1.columns[column].compare(name, Qt::CaseInsensitive) == 0)
            return column;
    throw DatabaseError(QStringLiteral("字段不存在：%1").arg(name));
}

// Walks the paper questions from the last: one the student's pack holds a copy of already
// leaves the buffer, the others become that copy.
void TfrmCuoTiReg::makeCopies(const QString& packId, const QDate& day) {
    const int id = bufferColumn(QStringLiteral("Id"));
    const int publicId = bufferColumn(QStringLiteral("PublicId"));
    const int captureDate = bufferColumn(QStringLiteral("CaptureDate"));
    const int pack = bufferColumn(QStringLiteral("PackId"));
    // Going backwards, removeAt shifts only rows that have been handled already. It also
    // invalidates the reference to the removed row, hence the continue.
    for (int row = int(memDt1.rows.size()) - 1; row >= 0; --row) {
        QVariantList& question = memDt1.rows[row];
        const auto held = OpenSQL(QStringLiteral("select Id from tb_Question where packId=? and publicId=?"),
                                  {packId, question.at(id)});
        if (!held->isEmpty()) {
            memDt1.rows.removeAt(row);
            continue;
        }
        // The paper question's Id must be saved in PublicId before it is overwritten. Question A
        // becomes a row with PublicId A and a new Id B; on the next save the lookup above searches
        // for A, finds B and drops the question instead of copying it twice.
        question[publicId] = question.at(id);
        question[id] = NewId();
        question[captureDate] = dateToText(day);
        question[pack] = packId;
    }
}

// Only the construction is wrapped, since it already creates a pack. If that fails, the pointer
// stays null and no dialog is shown; once open, the dialog's slots report their own store errors.
void showCuoTiReg(QWidget* owner) {
    if (!dmMain || !CurStudent || !dmMain->storeAcceptsWork())
        return;
    std::unique_ptr<TfrmCuoTiReg> dialog;
    if (showingStoreErrors([&] { dialog = std::make_unique<TfrmCuoTiReg>(owner); }))
        dialog->exec();
}
