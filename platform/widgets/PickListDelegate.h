#pragma once

#include <QPointer>
#include "GridCellDelegate.h"

class PickListModel;

// Edits a grid cell with a combo box bound to a shared pick list (free text where the list
// allows it); a choice from the list is written at once.
class PickListDelegate : public GridCellDelegate {
    Q_OBJECT
public:
    explicit PickListDelegate(PickListModel* list, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    QPointer<PickListModel> m_list;
};
