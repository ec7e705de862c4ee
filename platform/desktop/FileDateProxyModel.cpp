/*
 * Rewrites one column's display text as the file's modification time in the default locale's short
 * format, looked up through the source index; other columns, roles and source models get the base
 * answer.
 */
#include "FileDateProxyModel.h"

#include <QFileSystemModel>
#include <QLocale>

namespace {
const int kDateColumn = 3; // name, size, type, date modified
}

QVariant FileDateProxyModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::DisplayRole && index.column() == kDateColumn) {
        if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
            return QLocale().toString(files->lastModified(mapToSource(index)),
                                      QLocale::ShortFormat);
    }
    return QIdentityProxyModel::data(index, role);
}
