/*
 * Moves a cell's text into a combo box and back, committing as soon as an entry is picked.
 */
#include "PickListDelegate.h"

#include "PickListModel.h"

#include <QComboBox>

PickListDelegate::PickListDelegate(PickListModel* list, QObject* parent)
    : GridCellDelegate(parent), m_list(list) {}

QWidget* PickListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex&) const {
    // The list is held weakly; once it is destroyed, cells get a plain, empty combo.
    auto* combo = m_list ? m_list->createComboBox(parent) : new QComboBox(parent);
    combo->setFrame(false);
    // activated comes from the user's choice, not from setCurrentIndex(), so filling the editor
    // commits nothing. The cast is needed because this method is const and the signal is not.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        emit const_cast<PickListDelegate*>(this)->commitData(combo);
    });
    return combo;
}

void PickListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    const int found = combo->findText(text);
    combo->setCurrentIndex(found);
    if (found < 0 && combo->isEditable())
        combo->setEditText(text);
}

void PickListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    const QString text = static_cast<QComboBox*>(editor)->currentText();
    // Unchanged text is not written, which spares the model a needless edit.
    if (index.data(Qt::EditRole).toString() != text)
        model->setData(index, text, Qt::EditRole);
}
