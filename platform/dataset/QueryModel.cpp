/*
 * Shows a query's rows in item views and passes edits back to it. The constructor ties the query's
 * reset and row signals to the matching calls of the Qt model, so changes made elsewhere through
 * the same query show up here too. Column properties are set by name and turned into bits per
 * column on each reset; data(), flags() and setData() go by those bits.
 */
#include "QueryModel.h"

#include "DatabaseError.h"
#include "Query.h"

namespace dataset {

QueryModel::QueryModel(Query* query, QObject* parent)
    : QAbstractTableModel(parent), m_query(query) {
    connect(query, &Query::aboutToReset, this, &QueryModel::beginResetModel);
    connect(query, &Query::reset, this, [this] {
        // Views ask for flags and data as soon as the reset ends, so the bits must fit the new
        // columns before that.
        classifyColumns();
        endResetModel();
    });
    connect(query, &Query::rowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); });
    connect(query, &Query::aboutToInsertRow, this,
            [this](int row) { beginInsertRows({}, row, row); });
    connect(query, &Query::rowInserted, this, &QueryModel::endInsertRows);
    connect(query, &Query::aboutToRemoveRow, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(query, &Query::rowRemoved, this, &QueryModel::endRemoveRows);
    // The query may already be open, and then no reset is on its way to do this.
    classifyColumns();
}

void QueryModel::classifyColumns() {
    const int columns = m_query ? m_query->columnCount() : 0;
    // fill() also resizes the list and clears old bits. A column can be both kinds: 1 | 2 = 3
    // shows a box that cannot be clicked.
    m_kinds.fill(PlainColumn, columns);
    for (int c = 0; c < columns; ++c) {
        const QString name = m_query->columnName(c).toLower();
        if (m_checkColumns.contains(name))
            m_kinds[c] |= CheckColumn;
        if (m_readOnlyColumns.contains(name))
            m_kinds[c] |= ReadOnlyColumn;
    }
}

void QueryModel::setHeaderLabel(const QString& column, const QString& label) {
    m_labels.insert(column.toLower(), label);
}

void QueryModel::setColumnReadOnly(const QString& column, bool readOnly) {
    if (readOnly)
        m_readOnlyColumns.insert(column.toLower());
    else
        m_readOnlyColumns.remove(column.toLower());
    classifyColumns();
}

void QueryModel::setCheckColumn(const QString& column) {
    m_checkColumns.insert(column.toLower());
    classifyColumns();
}

int QueryModel::rowCount(const QModelIndex& parent) const {
    return (parent.isValid() || !m_query) ? 0 : m_query->recordCount();
}

int QueryModel::columnCount(const QModelIndex& parent) const {
    return (parent.isValid() || !m_query) ? 0 : m_query->columnCount();
}

QVariant QueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // A check column answers no other role, so no "true" or "false" is drawn beside the box.
    if (isCheckColumn(index.column())) {
        if (role == Qt::CheckStateRole)
            return m_query->value(index.row(), index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return m_query->value(index.row(), index.column());
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || !m_query || section >= m_query->columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString name = m_query->columnName(section);
    if (role == kFieldNameRole)
        return name;
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_labels.value(name.toLower(), name);
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_readOnly && m_query->isEditable() && !isReadOnlyColumn(index.column()))
        result |= isCheckColumn(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return result;
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid())
        return false;
    // The role must match what flags() grants, so a check column takes no text and a read-only
    // column takes nothing.
    const bool check = role == Qt::CheckStateRole && (flags(index) & Qt::ItemIsUserCheckable);
    const bool edit = role == Qt::EditRole && (flags(index) & Qt::ItemIsEditable);
    if (!check && !edit)
        return false;
    try {
        // Views send a check state as a number: 2, Qt::Checked, is stored as true and 0 as false.
        m_query->setValue(index.row(), index.column(),
                          check ? QVariant(value.toInt() == Qt::Checked) : value);
        m_query->post();
        return true;
    } catch (const DatabaseError& error) {
        // post() leaves a failed row in edit; cancel() ends that and puts the old values back, or
        // removes the row if it was never inserted.
        m_query->cancel();
        emit postFailed(error.message());
        return false;
    }
}

} // namespace dataset
