/*
 * Selects rows by the value in an id column and, in the second class, swaps the combo's list for a
 * table in a popup frame. The current row index is the one record of the choice: ids are looked up
 * from it and turned back into it. The table shows the same model without a proxy, so its row
 * numbers serve as combo indexes directly. Clicks and the keys caught by the event filter both end
 * in choose(), which sets the index and closes the popup.
 */
#include "LookupCombo.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QSizeGrip>
#include <QTableView>
#include <QVBoxLayout>

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent) {}

void LookupCombo::setLookupModel(QAbstractItemModel* model, int idColumn, int titleColumn) {
    m_idColumn = idColumn;
    setModel(model);
    setModelColumn(titleColumn);
    // The combo's own reset handling runs first and would report the choice as lost; its
    // signals stay blocked from before the reset until the kept id is chosen again.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this]() {
        // The id has to be read here, while the old rows still exist; after the reset the index no
        // longer leads to it.
        m_keptId = currentId();
        m_wasBlocked = blockSignals(true);
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this]() {
        // An id missing from the new rows gives -1, which leaves the combo with no choice.
        setCurrentIndex(rowOfId(m_keptId));
        blockSignals(m_wasBlocked);
    });
}

QVariant LookupCombo::currentId() const {
    if (!model() || currentIndex() < 0)
        return {};
    return model()->index(currentIndex(), m_idColumn).data(Qt::EditRole);
}

// Ids are compared as strings, so a number 7 finds a cell holding "7". The first match wins, and
// an invalid id gives -1 instead of matching an empty cell.
int LookupCombo::rowOfId(const QVariant& id) const {
    if (!model() || !id.isValid())
        return -1;
    for (int r = 0; r < model()->rowCount(); ++r)
        if (model()->index(r, m_idColumn).data(Qt::EditRole).toString() == id.toString())
            return r;
    return -1;
}

// An unknown id clears the current choice as well as returning false.
bool LookupCombo::setCurrentId(const QVariant& id) {
    const int row = rowOfId(id);
    setCurrentIndex(row);
    return row >= 0;
}

GridLookupCombo::GridLookupCombo(QWidget* parent)
    : LookupCombo(parent), m_popup(new QFrame(this, Qt::Popup)), m_table(new QTableView(m_popup)) {
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_table);
    layout->addWidget(new QSizeGrip(m_popup), 0, Qt::AlignBottom | Qt::AlignRight);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->installEventFilter(this);
    connect(m_table, &QAbstractItemView::clicked, this, &GridLookupCombo::choose);
}

void GridLookupCombo::showPopup() {
    if (!model())
        return;
    if (m_table->model() != model())
        m_table->setModel(model());
    const int rowHeight = m_table->verticalHeader()->defaultSectionSize();
    // Between 1 and 12 rows set the height: 40 rows count as 12, an empty model as 1. A size kept
    // by hidePopup() takes precedence over this one.
    const int rows = qMin(kVisibleRows, qMax(1, model()->rowCount()));
    const int height = m_table->horizontalHeader()->sizeHint().height() + rows * rowHeight + 24;
    QSize size = m_popupSize.isValid() ? m_popupSize : QSize(qMax(width(), 320), height);
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // Flips the popup above the combo when it would pass the screen's bottom: with the bottom
        // at 1079, a 300 pixel popup starting at 900 would reach 1200, so it ends at the combo's
        // top edge instead.
        if (at.y() + size.height() > avail.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
    }
    m_popup->setGeometry(QRect(at, size));
    spanHeadings();
    if (currentIndex() >= 0)
        m_table->selectRow(currentIndex());
    m_popup->show();
    m_table->setFocus();
}

void GridLookupCombo::hidePopup() {
    // The size is taken before hiding and only from a visible popup, so a call while it is closed
    // keeps the earlier size.
    if (m_popup->isVisible())
        m_popupSize = m_popup->size();
    m_popup->hide();
    LookupCombo::hidePopup();
}

// A row that cannot be chosen is a heading over the rows below it: one cell across the
// columns shown.
void GridLookupCombo::spanHeadings() {
    m_table->clearSpans();
    const int columns = model()->columnCount();
    // The span starts at the first column shown, whose flags also decide whether the row is a
    // heading. With four columns and the first hidden, it starts at 1 and covers 3.
    int first = 0;
    while (first < columns && m_table->isColumnHidden(first))
        ++first;
    if (columns - first < 2)
        return;
    for (int r = 0; r < model()->rowCount(); ++r)
        if (!(model()->index(r, first).flags() & Qt::ItemIsSelectable))
            m_table->setSpan(r, first, 1, columns - first);
}

// A heading leaves the popup open; an invalid index, as when Return is pressed with no current
// cell, closes it and changes nothing.
void GridLookupCombo::choose(const QModelIndex& index) {
    if (index.isValid() && !(index.flags() & Qt::ItemIsSelectable))
        return;
    if (index.isValid())
        setCurrentIndex(index.row());
    hidePopup();
}

bool GridLookupCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose(m_table->currentIndex());
            return true;
        }
        if (key == Qt::Key_Escape) {
            hidePopup();
            return true;
        }
    }
    return LookupCombo::eventFilter(watched, event);
}
