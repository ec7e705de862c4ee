/*
 * Collects new values for question attributes and hands the ticked ones back as column and value
 * pairs. The constructor builds the controls, sets each shown check box beside its editor in a
 * grid and puts the event filter on the child widgets, which turns Enter into a focus move.
 * Nothing is stored here: updateSQLContent reads the controls as they stand when it is called, so
 * the dialog object must still exist then.
 */
#include "uBatch_ChangeProperties.h"

#include "PickListModel.h"
#include "uDmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmBatch_ChangeProperties::TfrmBatch_ChangeProperties(QWidget* AOwner)
    : CenteredToolDialog(AOwner) {
    setObjectName(QStringLiteral("frmBatch_ChangeProperties"));
    setWindowTitle(QStringLiteral("批量更改题目属性（勾选要更改的项，并填入相应值）"));
    chkLevel = new QCheckBox(QStringLiteral("层级"), this);
    spinEdtLevel = new QSpinBox(this);
    spinEdtLevel->setRange(1, 1000);
    spinEdtLevel->setValue(1);
    chkDescription = new QCheckBox(QStringLiteral("关 键 字"), this);
    txtEdtDescription = new QLineEdit(this);
    chkDifficulty = new QCheckBox(QStringLiteral("难度"), this);
    // The difficulty and type lists come from the data module, so dmMain must exist before this
    // dialog is constructed.
    cbbDifficulty = dmMain->cbbItemDifficulty->createComboBox(this);
    chkSrc = new QCheckBox(QStringLiteral("来源"), this);
    txtEdtSrc = new QLineEdit(this);
    chkExamPoint = new QCheckBox(QStringLiteral("考点"), this);
    txtEdtExamPoint = new QLineEdit(this);
    chkTiXing = new QCheckBox(QStringLiteral("题    型"), this);
    cbbTiXing = dmMain->cbbItemQuesTypes->createComboBox(this);
    // The error reason stands on the form without taking part in anything.
    chkReason = new QCheckBox(QStringLiteral("出错原因"), this);
    cbbReason = new QComboBox(this);
    chkReason->hide();
    cbbReason->hide();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    // Push buttons in a QDialog are auto-default, which would let Enter in an edit field press one
    // of them.
    for (QPushButton* button : {btnOK, btnCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    const QList<QPair<QCheckBox*, QWidget*>> rows = {
        {chkLevel, spinEdtLevel},   {chkDescription, txtEdtDescription},
        {chkDifficulty, cbbDifficulty}, {chkSrc, txtEdtSrc},
        {chkExamPoint, txtEdtExamPoint}, {chkTiXing, cbbTiXing}};
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(rows[i].first, i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());
    // The search is recursive and also finds inner widgets such as the spin box's line edit, which
    // receives the keys. It has to run after the controls are created; a widget added later would
    // not be filtered.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool TfrmBatch_ChangeProperties::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true keeps the key from the control and from QDialog. Enter on a focused
        // button therefore moves on too and does not press it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return CenteredToolDialog::eventFilter(watched, event);
}

FieldAssignments TfrmBatch_ChangeProperties::updateSQLContent() const {
    FieldAssignments assignments;
    // The level needs no empty test because the spin box always holds a number from 1 to 1000.
    if (chkLevel->isChecked())
        assignments.append({QStringLiteral("lvl"), spinEdtLevel->value()});
    // The order of this table is the order of the result, which differs from the order of the rows
    // on screen.
    const struct {
        QCheckBox* box;
        QString text;
        const char* field;
    } texts[] = {
        {chkDescription, txtEdtDescription->text(), "Description"},
        {chkTiXing, cbbTiXing->currentText(), "QuesType"},
        {chkSrc, txtEdtSrc->text(), "src"},
        {chkExamPoint, txtEdtExamPoint->text(), "examPoint"},
        {chkDifficulty, cbbDifficulty->currentText(), "difficulty"},
    };
    // With the level ticked at 3 and the source ticked but blank, the result is the single pair
    // lvl = 3, so a blank field cannot erase stored text.
    for (const auto& t : texts)
        if (t.box->isChecked() && !t.text.isEmpty())
            assignments.append({QString::fromLatin1(t.field), t.text});
    return assignments;
}
