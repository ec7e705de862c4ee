#include "PickListCombo.h"

#include <QSignalBlocker>
#include <QStringListModel>

PickListCombo::PickListCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
}

void PickListCombo::setPickList(QStringListModel* list) {
    if (list_)
        disconnect(list_, nullptr, this, nullptr);
    list_ = list;
    if (list_) {
        connect(list_, &QAbstractItemModel::modelReset, this, &PickListCombo::refill);
        connect(list_, &QAbstractItemModel::layoutChanged, this, &PickListCombo::refill);
        connect(list_, &QAbstractItemModel::rowsInserted, this, &PickListCombo::refill);
        connect(list_, &QAbstractItemModel::rowsRemoved, this, &PickListCombo::refill);
        connect(list_, &QAbstractItemModel::dataChanged, this, &PickListCombo::refill);
    }
    refill();
}

void PickListCombo::setValue(const QString& text) {
    if (!text.isEmpty() && findText(text) < 0) {
        unlisted_ = text;
        const QSignalBlocker blocker(this);
        rebuild();
    }
    setCurrentIndex(findText(text));
}

void PickListCombo::refill() {
    const QSignalBlocker blocker(this);
    const QString current = currentText();
    // The value on show stays on show, also when the new list lost it.
    if (!current.isEmpty() && !(list_ && list_->stringList().contains(current)))
        unlisted_ = current;
    rebuild();
    setCurrentIndex(findText(current));
}

void PickListCombo::rebuild() {
    QStringList items = list_ ? list_->stringList() : QStringList();
    if (!unlisted_.isEmpty() && !items.contains(unlisted_))
        items << unlisted_;
    clear();
    addItems(items);
}
