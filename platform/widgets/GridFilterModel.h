#pragma once

#include "FilterCondition.h"

#include <QHash>
#include <QSet>
#include <QSortFilterProxyModel>
#include <functional>

class SortKeyCache;

// The rows a grid shows: all rows of its data, less those its filters hide, in its sort order.
// A column filter keeps the rows whose display text in that column is one of the chosen
// values; a column condition keeps the rows whose display text in that column meets it (one
// column has one or the other); a row filter is any predicate over the source row.
// Sorting compares the sort role's values, read once per sort into a SortKeyCache and kept in
// step with the source's changes, so a re-sort after an edit, an insert or a reset orders by
// the new values.
class GridFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using RowFilter = std::function<bool(int sourceRow)>;

    explicit GridFilterModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // All roles a view asks for at once, with one mapping to the source (as data() gives them).
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;

    void setColumnFilter(int column, const QSet<QString>& values);
    void setColumnCondition(int column, const ColumnCondition& condition);
    void clearColumnFilter(int column);
    void clearFilters();
    bool hasColumnFilter(int column) const {
        return m_columnFilters.contains(column) || m_columnConditions.contains(column);
    }
    QSet<QString> columnFilter(int column) const { return m_columnFilters.value(column); }
    bool hasColumnCondition(int column) const { return m_columnConditions.contains(column); }
    ColumnCondition columnCondition(int column) const { return m_columnConditions.value(column); }
    void setRowFilter(RowFilter filter);
    // The distinct display texts of a column over all rows, sorted.
    QStringList distinctValues(int column) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool isLess(const QVariant& left, const QVariant& right) const;

    SortKeyCache* m_sortKeys;
    QHash<int, QSet<QString>> m_columnFilters;
    QHash<int, ColumnCondition> m_columnConditions;
    RowFilter m_rowFilter;
};
