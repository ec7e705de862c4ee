#include "GridFilterModel.h"

#include <QCollator>

GridFilterModel::GridFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(Qt::EditRole);
}

void GridFilterModel::setColumnFilter(int column, const QSet<QString>& values) {
    m_columnConditions.remove(column);
    m_columnFilters.insert(column, values);
    invalidateFilter();
}

void GridFilterModel::setColumnCondition(int column, const ColumnCondition& condition) {
    m_columnFilters.remove(column);
    m_columnConditions.insert(column, condition);
    invalidateFilter();
}

void GridFilterModel::clearColumnFilter(int column) {
    const bool hadValues = m_columnFilters.remove(column);
    const bool hadCondition = m_columnConditions.remove(column);
    if (hadValues || hadCondition)
        invalidateFilter();
}

void GridFilterModel::clearFilters() {
    m_columnFilters.clear();
    m_columnConditions.clear();
    m_rowFilter = nullptr;
    invalidateFilter();
}

void GridFilterModel::setRowFilter(RowFilter filter) {
    m_rowFilter = std::move(filter);
    invalidateFilter();
}

QStringList GridFilterModel::distinctValues(int column) const {
    QSet<QString> seen;
    const QAbstractItemModel* src = sourceModel();
    if (!src)
        return {};
    for (int r = 0; r < src->rowCount(); ++r)
        seen.insert(src->index(r, column).data(Qt::DisplayRole).toString());
    QStringList values(seen.begin(), seen.end());
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setNumericMode(true);
    std::sort(values.begin(), values.end(), collator);
    return values;
}

bool GridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    for (auto it = m_columnFilters.cbegin(); it != m_columnFilters.cend(); ++it) {
        const QModelIndex i = sourceModel()->index(sourceRow, it.key(), sourceParent);
        if (!it.value().contains(i.data(Qt::DisplayRole).toString()))
            return false;
    }
    for (auto it = m_columnConditions.cbegin(); it != m_columnConditions.cend(); ++it) {
        const QModelIndex i = sourceModel()->index(sourceRow, it.key(), sourceParent);
        if (!it.value().matches(i.data(Qt::DisplayRole).toString()))
            return false;
    }
    return !m_rowFilter || m_rowFilter(sourceRow);
}

bool GridFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool)
        return a.toBool() < b.toBool();
    return QSortFilterProxyModel::lessThan(left, right);
}
