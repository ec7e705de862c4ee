#pragma once

#include <QIdentityProxyModel>

// The file dialogs' list with each file's modification date written in the program's language.
// Qt's file list writes it in the desktop's date format ("26 Dec 2026" on an English desktop),
// which the rest of a Chinese dialog would not match.
class FileDateProxyModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
