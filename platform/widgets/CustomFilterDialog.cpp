/*
 * Lets the user build up to two conditions for a column and choose how they are joined. The
 * widgets are the only place the state is kept: setCondition writes a condition into them, and
 * condition() reads them afresh at each call, whether or not the dialog was accepted. Pressing OK
 * runs the check in accept(), which closes the dialog only when both rows pass.
 */
#include "CustomFilterDialog.h"

#include "ComponentTexts.h"
#include "MessageService.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString wildcardHint(const QString& wildcard, const QString& meaning) {
    // The wildcard stands between two texts that are looked up separately and is itself never
    // looked up. With the English defaults the line reads "Use % to represent any series of
    // characters".
    return Texts::filterControl(QStringLiteral("Use")) + QStringLiteral(" ") + wildcard +
           QStringLiteral(" ") + Texts::filterControl(meaning);
}

} // namespace

CustomFilterDialog::CustomFilterDialog(const QString& columnCaption, const QStringList& values,
                                       QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(Texts::filterControl(QStringLiteral("Custom Filter")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Texts::filterControl(QStringLiteral("Show rows where:")), this));
    auto* column = new QLabel(columnCaption, this);
    QFont bold = column->font();
    bold.setBold(true);
    column->setFont(bold);
    layout->addWidget(column);

    auto* rows = new QGridLayout;
    m_first = makeRow(values);
    m_second = makeRow(values);
    m_and = new QRadioButton(Texts::filterControl(QStringLiteral("AND")), this);
    m_or = new QRadioButton(Texts::filterControl(QStringLiteral("OR")), this);
    // Radio buttons with the same parent exclude each other, so checking one clears the other and
    // condition() needs to read only m_or.
    m_and->setChecked(true);
    auto* join = new QHBoxLayout;
    join->addWidget(m_and);
    join->addWidget(m_or);
    join->addStretch();
    rows->addWidget(m_first.op, 0, 0);
    rows->addWidget(m_first.value, 0, 1);
    // The join buttons span both columns between the two conditions.
    rows->addLayout(join, 1, 0, 1, 2);
    rows->addWidget(m_second.op, 2, 0);
    rows->addWidget(m_second.value, 2, 1);
    rows->setColumnStretch(1, 1);
    layout->addLayout(rows);

    layout->addWidget(new QLabel(
        wildcardHint(QStringLiteral("_"), QStringLiteral("to represent any single character")),
        this));
    layout->addWidget(new QLabel(
        wildcardHint(QStringLiteral("%"), QStringLiteral("to represent any series of characters")),
        this));

    auto* buttons = new QDialogButtonBox(this);
    // The role, not the caption, decides which signal a button raises, so the captions can come
    // from the text table.
    buttons->addButton(Texts::filterControl(QStringLiteral("OK")), QDialogButtonBox::AcceptRole);
    buttons->addButton(Texts::filterControl(QStringLiteral("Cancel")),
                       QDialogButtonBox::RejectRole);
    // accept() is virtual, so OK reaches the override with its check although QDialog's function
    // is named here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

CustomFilterDialog::Row CustomFilterDialog::makeRow(const QStringList& values) {
    Row row{new QComboBox(this), new QComboBox(this)};
    // The blank entry stands first, at index 0, and means no condition; showCondition falls back
    // to that index.
    row.op->addItem(QString(), FilterCondition::None);
    for (FilterCondition::Operator op : FilterCondition::offered())
        row.op->addItem(FilterCondition::caption(op), op);
    row.value->setEditable(true);
    // Typed text is used as the value but not added to the offered list.
    row.value->setInsertPolicy(QComboBox::NoInsert);
    for (const QString& v : values)
        if (!v.isEmpty())
            row.value->addItem(v);
    // Adding the first item to an empty combo box selects it; this clears the choice so that the
    // row starts without a value.
    row.value->setCurrentIndex(-1);
    row.value->setMinimumWidth(180);
    return row;
}

FilterCondition CustomFilterDialog::conditionOf(const Row& row) {
    FilterCondition c;
    // The operator travels as the item's data, so the caption shown has no influence on it.
    c.op = static_cast<FilterCondition::Operator>(row.op->currentData().toInt());
    c.value = row.value->currentText();
    return c;
}

void CustomFilterDialog::showCondition(const Row& row, const FilterCondition& c) {
    // findData gives -1 for an operator that is not offered, which qMax turns into 0, the blank
    // entry.
    row.op->setCurrentIndex(qMax(0, row.op->findData(c.op)));
    // Set as edit text, so a value missing from the offered list is shown as well.
    row.value->setEditText(c.value);
}

void CustomFilterDialog::setCondition(const ColumnCondition& condition) {
    showCondition(m_first, condition.first);
    showCondition(m_second, condition.second);
    (condition.orJoined ? m_or : m_and)->setChecked(true);
}

ColumnCondition CustomFilterDialog::condition() const {
    ColumnCondition c;
    c.first = conditionOf(m_first);
    c.second = conditionOf(m_second);
    c.orJoined = m_or->isChecked();
    return c;
}

void CustomFilterDialog::accept() {
    // The loop copies the rows, but the copies point to the same combo boxes. The first row is
    // checked first, and the first failure ends the check, so there is one warning at a time.
    for (const Row& row : {m_first, m_second}) {
        const FilterCondition c = conditionOf(row);
        if (c.needsValue() && c.value.isEmpty()) {
            MessageService::instance().showWarning(
                Texts::filterControl(QStringLiteral("Invalid value")));
            // Puts the cursor where the value is missing; the return skips QDialog::accept, which
            // would close the dialog.
            row.value->setFocus();
            return;
        }
    }
    QDialog::accept();
}
