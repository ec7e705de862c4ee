/*
 * Filters and sorts a source model's rows for a grid. The setters record column value sets, column
 * conditions and a row predicate, then invalidate the filter, which makes the proxy ask
 * filterAcceptsRow() again. Filters read the display text, while sorting reads the edit role
 * through the key cache and compares in isLess(). The cache must be given the source before the
 * base class is, and emptied before a sort the user asks for.
 */
#include "GridFilterModel.h"

#include "SortKeyCache.h"

#include <QCollator>
#include <QDateTime>

GridFilterModel::GridFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent), m_sortKeys(new SortKeyCache(this)) {
    // Sorts by the underlying value instead of the shown text, so numbers order as numbers.
    setSortRole(Qt::EditRole);
}

void GridFilterModel::setSourceModel(QAbstractItemModel* source) {
    // The keys follow the source before this proxy re-sorts on the same signal.
    m_sortKeys->setModel(source);
    QSortFilterProxyModel::setSourceModel(source);
}

void GridFilterModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    const QModelIndex source = mapToSource(index);
    // A valid index without a source row must not reach the source as an invalid one, which means
    // the root there. The roles are cleared so that the caller does not read leftover values.
    if (!sourceModel() || (index.isValid() && !source.isValid())) {
        for (QModelRoleData& roleData : roleDataSpan)
            roleData.clearData();
        return;
    }
    sourceModel()->multiData(source, roleDataSpan);
}

void GridFilterModel::sort(int column, Qt::SortOrder order) {
    // Every sort the user asks for reads the column afresh.
    m_sortKeys->clear();
    QSortFilterProxyModel::sort(column, order);
}

// Replaces any condition on the column. An empty set is still a filter and hides every row;
// clearColumnFilter() is the way to lift it.
void GridFilterModel::setColumnFilter(int column, const QSet<QString>& values) {
    m_columnConditions.remove(column);
    m_columnFilters.insert(column, values);
    invalidateFilter();
}

// Replaces any value set on the column. Even a condition whose two sides are None is stored and
// makes hasColumnFilter() true, though it hides nothing.
void GridFilterModel::setColumnCondition(int column, const ColumnCondition& condition) {
    m_columnFilters.remove(column);
    m_columnConditions.insert(column, condition);
    invalidateFilter();
}

void GridFilterModel::clearColumnFilter(int column) {
    const bool hadValues = m_columnFilters.remove(column);
    const bool hadCondition = m_columnConditions.remove(column);
    // With nothing removed the result cannot change, so the rows are not tested again.
    if (hadValues || hadCondition)
        invalidateFilter();
}

// Drops the row filter too, not just the column filters.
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
    // Reads the source and not this proxy, so values of rows now filtered out are listed too; the
    // set removes duplicates.
    for (int r = 0; r < src->rowCount(); ++r)
        seen.insert(src->index(r, column).data(Qt::DisplayRole).toString());
    QStringList values(seen.begin(), seen.end());
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    // Runs of digits compare as numbers: "item 2" comes before "item 10".
    collator.setNumericMode(true);
    std::sort(values.begin(), values.end(), collator);
    return values;
}

// A row must pass every column's filter and the row filter. The row filter comes last and is
// called only for rows the columns let through; it gets the row number without the parent.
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
    const int role = sortRole();
    // Cached keys are found by row, column and role alone. A row under a parent would be taken for
    // the top-level row of the same number, so such values are read directly.
    const bool keyed = left.model() == sourceModel() && right.model() == sourceModel() &&
                       left.column() == right.column() && !left.parent().isValid();
    if (!keyed)
        return isLess(left.data(role), right.data(role));
    return isLess(m_sortKeys->key(left.row(), left.column(), role),
                  m_sortKeys->key(right.row(), right.column(), role));
}

namespace {
// Reads both values in place without conversion, which is valid only when both variants hold
// exactly a T; callers check this through `same`.
template <typename T>
bool less(const QVariant& left, const QVariant& right) {
    return *static_cast<const T*>(left.constData()) < *static_cast<const T*>(right.constData());
}
} // namespace

// Ticks compare as Booleans; otherwise the order of Qt's own sorting proxy: an empty value
// after every other, numbers, dates and times by value, the rest as text. A sort runs this
// millions of times, so each value's type is asked once and equal types compare in place.
bool GridFilterModel::isLess(const QVariant& left, const QVariant& right) const {
    const int type = left.typeId();
    const int rightType = right.typeId();
    if (type == QMetaType::Bool || rightType == QMetaType::Bool)
        return left.toBool() < right.toBool();
    // The left side is tested first, so two empty values give false both ways and count as equal,
    // as a sort requires.
    if (type == QMetaType::UnknownType)
        return false;
    if (rightType == QMetaType::UnknownType)
        return true;
    const bool same = type == rightType;
    switch (type) {
    case QMetaType::Int:
        return same ? less<int>(left, right) : left.toInt() < right.toInt();
    case QMetaType::UInt:
        return left.toUInt() < right.toUInt();
    case QMetaType::LongLong:
        return same ? less<qlonglong>(left, right) : left.toLongLong() < right.toLongLong();
    case QMetaType::ULongLong:
        return left.toULongLong() < right.toULongLong();
    case QMetaType::Float:
        return left.toFloat() < right.toFloat();
    case QMetaType::Double:
        return same ? less<double>(left, right) : left.toDouble() < right.toDouble();
    case QMetaType::QChar:
        return left.toChar() < right.toChar();
    case QMetaType::QDate:
        return left.toDate() < right.toDate();
    case QMetaType::QTime:
        return left.toTime() < right.toTime();
    case QMetaType::QDateTime:
        return left.toDateTime() < right.toDateTime();
    case QMetaType::QString:
        // Comparing through the stored strings avoids copying them. Locale-aware sorting and a
        // right side of another type go on to the general text comparison.
        if (same && !isSortLocaleAware())
            return static_cast<const QString*>(left.constData())
                       ->compare(*static_cast<const QString*>(right.constData()),
                                 sortCaseSensitivity()) < 0;
        [[fallthrough]];
    default:
        if (isSortLocaleAware())
            return left.toString().localeAwareCompare(right.toString()) < 0;
        return left.toString().compare(right.toString(), sortCaseSensitivity()) < 0;
    }
}
