/*
 * Creates a bounded spin box as the cell's editor, loads the cell's value into it and writes the
 * result back through setModelData. A change made by the user emits commitData while the editor is
 * still open.
 */
#include "SpinBoxDelegate.h"

#include <QSpinBox>

SpinBoxDelegate::SpinBoxDelegate(int minimum, int maximum, QObject* parent)
    : GridCellDelegate(parent), m_minimum(minimum), m_maximum(maximum) {}

QWidget* SpinBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex&) const {
    auto* spin = new QSpinBox(parent);
    spin->setRange(m_minimum, m_maximum);
    spin->setFrame(false);
    connect(spin, &QSpinBox::valueChanged, this, [this, spin] {
        // Typed digits are written once the editor closes; only the arrows post at once.
        if (!spin->hasAcceptableInput() || spin->property("kx_loading").toBool())
            return;
        emit const_cast<SpinBoxDelegate*>(this)->commitData(spin);
    });
    return spin;
}

void SpinBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* spin = static_cast<QSpinBox*>(editor);
    // setValue emits valueChanged; the flag tells the handler in createEditor that the value is
    // being loaded, so it is not committed back.
    spin->setProperty("kx_loading", true);
    spin->setValue(index.data(Qt::EditRole).toInt());
    spin->setProperty("kx_loading", false);
}

void SpinBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
    auto* spin = static_cast<QSpinBox*>(editor);
    spin->interpretText();
    // An empty cell reads as 0, so without the null test a 0 accepted there would not be written.
    if (index.data(Qt::EditRole).toInt() != spin->value() || index.data(Qt::EditRole).isNull())
        model->setData(index, spin->value(), Qt::EditRole);
}
