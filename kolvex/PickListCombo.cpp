/*
 * Mirrors a shared list in the box, with at most one entry of its own, m_unlisted. Setting a value
 * or refilling first records a text the list lacks, then rebuilds the items and selects the text
 * again.
 */
#include "PickListCombo.h"

#include <QSignalBlocker>
#include <QStringListModel>

PickListCombo::PickListCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
}

void PickListCombo::setPickList(QStringListModel* list) {
    // Without this, a list set earlier would go on refilling the box.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    if (m_list) {
        connect(m_list, &QAbstractItemModel::modelReset, this, &PickListCombo::refill);
        connect(m_list, &QAbstractItemModel::layoutChanged, this, &PickListCombo::refill);
        connect(m_list, &QAbstractItemModel::rowsInserted, this, &PickListCombo::refill);
        connect(m_list, &QAbstractItemModel::rowsRemoved, this, &PickListCombo::refill);
        connect(m_list, &QAbstractItemModel::dataChanged, this, &PickListCombo::refill);
    }
    refill();
}

void PickListCombo::setValue(const QString& text) {
    if (!text.isEmpty() && findText(text) < 0) {
        m_unlisted = text;
        // The blocker covers only the rebuild; the selection after it does signal. With "A" and
        // "B" listed, setting "C" gives three items with "C" selected.
        const QSignalBlocker blocker(this);
        rebuild();
    }
    setCurrentIndex(findText(text));
}

void PickListCombo::refill() {
    const QSignalBlocker blocker(this);
    const QString current = currentText();
    // The value on show stays on show, also when the new list lost it.
    if (!current.isEmpty() && !(m_list && m_list->stringList().contains(current)))
        m_unlisted = current;
    rebuild();
    setCurrentIndex(findText(current));
}

void PickListCombo::rebuild() {
    QStringList items = m_list ? m_list->stringList() : QStringList();
    // The extra entry is left out while the shared list holds the same text, so it never shows
    // twice.
    if (!m_unlisted.isEmpty() && !items.contains(m_unlisted))
        items << m_unlisted;
    clear();
    addItems(items);
}
