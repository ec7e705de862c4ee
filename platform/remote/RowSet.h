#pragma once

#include <QList>
#include <QStringList>
#include <QVariantList>

// The rows a provider answers with: column names, each column's kind ("null", "integer",
// "real", "text", "blob": the kind of its first non-null value) and the values row by row.
struct RowSet {
    QStringList columns;
    QStringList types;
    QList<QVariantList> rows;

    int columnIndex(const QString& name) const {
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};
