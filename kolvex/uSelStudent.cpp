/*
 * Looks up students in tb_XueSheng as the user types and loads the chosen one into CurStudent.
 * Each change of the search text runs GetStudent, which refreshes the query. A reset of the model
 * then calls showOnlyListColumns, which hides the columns that are not listed and focuses the
 * first row. Confirming moves the query to the focused row before loading from it, so the view and
 * the query must keep the same record order.
 */
#include "uSelStudent.h"

#include "GridView.h"
#include "QueryRoutines.h"
#include "uCLS_Student.h"
#include "uDmMain.h"
#include "uWinPublic.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using dataset::DatabaseError;
using dataset::Query;
using dataset::QueryModel;

namespace {
// Fields left visible in the list; the comparison ignores case. The query selects every column
// because CurUserId needs the hidden Id and Load4Dt reads from the same record.
const QStringList kListed{QStringLiteral("XingMing"), QStringLiteral("BanJi"),
                          QStringLiteral("PinYin")};
} // namespace

TfrmSelStudent::TfrmSelStudent(QWidget* AOwner) : CenteredToolDialog(AOwner) {
    setWindowTitle(QStringLiteral("选择学生"));
    lblHint = new QLabel(QStringLiteral("请输入学生姓名或拼音首字母"), this);
    txtEdtSearchStr = new QLineEdit(this);
    txtEdtSearchStr->clear();

    // Only the SQL text is set here. CurUserId tests isOpen, so it can be called before a search
    // has opened the query.
    qrySel = new Query(dmMain->conMain, this);
    qrySel->setSql(QStringLiteral("select * from tb_XueSheng"));
    dsSel = new QueryModel(qrySel, this);
    dsSel->setReadOnly(true);
    dsSel->setHeaderLabel(QStringLiteral("XingMing"), QStringLiteral("姓名"));
    dsSel->setHeaderLabel(QStringLiteral("BanJi"), QStringLiteral("班级"));
    dsSel->setHeaderLabel(QStringLiteral("PinYin"), QStringLiteral("拼音"));
    tbViewSel = new GridView(this);
    tbViewSel->setDataModel(dsSel);
    tbViewSel->setHeaderHeight(32);
    tbViewSel->setFixedRowHeight(28);
    tbViewSel->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(dsSel, &QAbstractItemModel::modelReset, this, &TfrmSelStudent::showOnlyListColumns);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnOK->setDefault(true);
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSelStudent::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(txtEdtSearchStr, &QLineEdit::textChanged, this, &TfrmSelStudent::GetStudent);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHint);
    layout->addWidget(txtEdtSearchStr);
    layout->addWidget(tbViewSel, 1);
    layout->addLayout(buttons);
    resize(420, 420);
}

void TfrmSelStudent::showOnlyListColumns() {
    for (int column = 0; column < tbViewSel->model()->columnCount(); ++column)
        tbViewSel->setColumnHidden(column, !kListed.contains(tbViewSel->fieldName(column),
                                                             Qt::CaseInsensitive));
    if (qrySel->recordCount() > 0)
        tbViewSel->setFocusedRecord(0);
}

QString TfrmSelStudent::CurUserId() const {
    if (!qrySel->isOpen() || qrySel->isEmpty())
        return {};
    // A focused record of -1 becomes 0, so a filled list with no focus still answers with its
    // first student.
    const int record = qMax(0, tbViewSel->focusedRecord());
    return tbViewSel->value(record, tbViewSel->columnOfField(QStringLiteral("Id"))).toString();
}

void TfrmSelStudent::GetStudent() {
    const QString text = txtEdtSearchStr->text();
    // A blank search keeps what the list shows.
    if (text.trimmed().isEmpty())
        return;
    // The typed text may match anywhere: "li" becomes "%li%". Both conditions get this pattern as
    // a bound value, so a quote in the text cannot break the statement.
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    try {
        RefreshQuery(*qrySel,
                     QStringLiteral("select * from tb_XueSheng where (XingMing like ?)or(pinYin like ?)"),
                     {pattern, pattern});
    } catch (const DatabaseError& error) {
        ShowError(error.message());
    }
}

void TfrmSelStudent::btnOKClick() {
    const QString id = CurUserId();
    if (id.isEmpty()) {
        ShowWarning(QStringLiteral("请选择相关学生！"));
        return;
    }
    // Falls back to row 0 just as CurUserId does, so the record loaded is the one whose id was
    // checked above.
    qrySel->setRecNo(qMax(0, tbViewSel->focusedRecord()));
    CurStudent->Load4Dt(*qrySel);
    accept();
}
