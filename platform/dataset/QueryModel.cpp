#include "QueryModel.h"

#include "DatabaseError.h"
#include "Query.h"

namespace dataset {

QueryModel::QueryModel(Query* query, QObject* parent)
    : QAbstractTableModel(parent), m_query(query) {
    connect(query, &Query::aboutToReset, this, &QueryModel::beginResetModel);
    connect(query, &Query::reset, this, &QueryModel::endResetModel);
    connect(query, &Query::rowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); });
    connect(query, &Query::aboutToInsertRow, this,
            [this](int row) { beginInsertRows({}, row, row); });
    connect(query, &Query::rowInserted, this, &QueryModel::endInsertRows);
    connect(query, &Query::aboutToRemoveRow, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(query, &Query::rowRemoved, this, &QueryModel::endRemoveRows);
}

void QueryModel::setHeaderLabel(const QString& column, const QString& label) {
    m_labels.insert(column.toLower(), label);
}

void QueryModel::setColumnReadOnly(const QString& column, bool readOnly) {
    if (readOnly)
        m_readOnlyColumns.insert(column.toLower());
    else
        m_readOnlyColumns.remove(column.toLower());
}

void QueryModel::setCheckColumn(const QString& column) {
    m_checkColumns.insert(column.toLower());
}

bool QueryModel::isCheckColumn(int column) const {
    return m_checkColumns.contains(m_query->columnName(column).toLower());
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
    const QVariant value = m_query->value(index.row(), index.column());
    if (isCheckColumn(index.column())) {
        if (role == Qt::CheckStateRole)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return value;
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
    if (index.isValid() && !m_readOnly && m_query->isEditable() &&
        !m_readOnlyColumns.contains(m_query->columnName(index.column()).toLower()))
        result |= isCheckColumn(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return result;
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid())
        return false;
    const bool check = role == Qt::CheckStateRole && (flags(index) & Qt::ItemIsUserCheckable);
    const bool edit = role == Qt::EditRole && (flags(index) & Qt::ItemIsEditable);
    if (!check && !edit)
        return false;
    try {
        m_query->setValue(index.row(), index.column(),
                          check ? QVariant(value.toInt() == Qt::Checked) : value);
        m_query->post();
        return true;
    } catch (const DatabaseError& error) {
        m_query->cancel();
        emit postFailed(error.message());
        return false;
    }
}

} // namespace dataset
