/*
 * Serves one string list to many combo boxes and, on a refill, saves each one's text, replaces the
 * strings and puts the texts back.
 */
#include "PickListModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <memory>
#include <vector>

PickListModel::PickListModel(Entry entry, QObject* parent)
    : QStringListModel(parent), m_entry(entry) {}

void PickListModel::bindComboBox(QComboBox* combo) {
    combo->setEditable(m_entry == Entry::FreeText);
    // Typed text must not be inserted as a row, since the rows are shared by the other bound
    // combos.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setModel(this);
    // Setting a model can select its first row; a new combo starts with no choice.
    combo->setCurrentIndex(-1);
    m_bound << combo;
}

QComboBox* PickListModel::createComboBox(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    bindComboBox(combo);
    return combo;
}

void PickListModel::setItems(const QStringList& items) {
    // Combos destroyed since the last refill have become null pointers and are dropped here.
    m_bound.removeAll(nullptr);
    struct Kept {
        QComboBox* combo;
        QString text;
        QSignalBlocker blocker;
    };
    std::vector<std::unique_ptr<Kept>> kept;
    // Texts are read before the list changes. The blockers live in the kept entries until the
    // function returns, so the restoring below is silent too.
    for (QComboBox* combo : std::as_const(m_bound))
        kept.push_back(
            std::make_unique<Kept>(Kept{combo, combo->currentText(), QSignalBlocker(combo)}));
    setStringList(items);
    for (const auto& k : kept) {
        const int index = k->combo->findText(k->text);
        k->combo->setCurrentIndex(index);
        // A free-text entry keeps what was typed even when the new list lacks it; a listed-only
        // one can only show listed values.
        if (index < 0 && k->combo->isEditable())
            k->combo->setEditText(k->text);
    }
}
