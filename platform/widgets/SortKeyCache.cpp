/*
 * Holds the values of one column under one role, in row order, so that a key's position is its row
 * number. key() fills the list on demand, and the model's signals then patch or drop it. A column
 * of -1 marks it as empty, and the change handlers do nothing in that state.
 */
#include "SortKeyCache.h"

#include <QAbstractItemModel>

SortKeyCache::SortKeyCache(QObject* parent) : QObject(parent) {}

void SortKeyCache::setModel(QAbstractItemModel* model) {
    // The old model's connections go first, or its signals would alter keys that belong to the new
    // one.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_model = model;
    clear();
    if (!model)
        return;
    const auto drop = [this]() { clear(); };
    m_connections = {
        connect(model, &QAbstractItemModel::dataChanged, this, &SortKeyCache::onDataChanged),
        connect(model, &QAbstractItemModel::rowsInserted, this, &SortKeyCache::onRowsInserted),
        connect(model, &QAbstractItemModel::rowsRemoved, this, &SortKeyCache::onRowsRemoved),
        connect(model, &QAbstractItemModel::rowsMoved, this, drop),
        connect(model, &QAbstractItemModel::modelReset, this, drop),
        connect(model, &QAbstractItemModel::layoutChanged, this, drop),
        connect(model, &QAbstractItemModel::columnsInserted, this, drop),
        connect(model, &QAbstractItemModel::columnsRemoved, this, drop),
        connect(model, &QAbstractItemModel::columnsMoved, this, drop),
    };
}

const QVariant& SortKeyCache::key(int row, int column, int role) const {
    // A row beyond the keys means the model grew without saying so: read it all again.
    if (column != m_column || role != m_role || row < 0 || row >= m_keys.size())
        read(column, role);
    // Gives the returned reference something lasting to point at when the row is still out of
    // range after reading. References into the keys hold only until the keys next change.
    static const QVariant none;
    return row >= 0 && row < m_keys.size() ? m_keys.at(row) : none;
}

void SortKeyCache::clear() {
    m_keys.clear();
    m_column = -1;
}

void SortKeyCache::read(int column, int role) const {
    m_column = column;
    m_role = role;
    m_keys.clear();
    if (!m_model)
        return;
    const int rows = m_model->rowCount();
    m_keys.reserve(rows);
    for (int row = 0; row < rows; ++row)
        m_keys.append(readKey(row));
}

QVariant SortKeyCache::readKey(int row) const {
    return m_model->index(row, m_column).data(m_role);
}

void SortKeyCache::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    if (!isHeld() || topLeft.parent().isValid() || m_column < topLeft.column() ||
        m_column > bottomRight.column())
        return;
    // Clamped to the keys held, so a range reaching past them updates just the rows known here.
    const int last = qMin(bottomRight.row(), int(m_keys.size()) - 1);
    for (int row = qMax(0, topLeft.row()); row <= last; ++row)
        m_keys[row] = readKey(row);
}

void SortKeyCache::onRowsInserted(const QModelIndex& parent, int first, int last) {
    if (!isHeld() || parent.isValid())
        return;
    // Inserting past the end would leave a hole, so keys out of step with the model are dropped
    // and read again later.
    if (first > m_keys.size()) {
        clear();
        return;
    }
    // Makes room before reading: with five keys, inserting rows 2 to 3 shifts old keys 2 to 4 to 4
    // to 6, and only 2 and 3 are read.
    m_keys.insert(first, last - first + 1, QVariant());
    for (int row = first; row <= last; ++row)
        m_keys[row] = readKey(row);
}

void SortKeyCache::onRowsRemoved(const QModelIndex& parent, int first, int last) {
    if (!isHeld() || parent.isValid())
        return;
    if (last >= m_keys.size()) {
        clear();
        return;
    }
    // The later keys move up with their rows, so nothing needs reading again.
    m_keys.remove(first, last - first + 1);
}
