#pragma once

#include "GridCellDelegate.h"

// Edits a whole-number grid cell with a spin box bounded to [minimum, maximum]; every step of
// the spin box is written to the model at once, as a click in a check box would be.
class SpinBoxDelegate : public GridCellDelegate {
    Q_OBJECT
public:
    SpinBoxDelegate(int minimum, int maximum, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    int m_minimum;
    int m_maximum;
};
