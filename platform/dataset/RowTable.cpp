#include "RowTable.h"

namespace dataset {

QVariantList RowTable::row(int row) const {
    if (row < 0 || row >= m_rowCount)
        return {};
    return m_cells.mid(index(row, 0), m_columns);
}

QVariant* RowTable::appendRow() {
    m_cells.resize(m_cells.size() + m_columns);
    ++m_rowCount;
    return m_cells.data() + index(m_rowCount - 1, 0);
}

void RowTable::appendRow(const QVariantList& values) {
    QVariant* cells = appendRow();
    for (int c = 0; c < m_columns && c < values.size(); ++c)
        cells[c] = values.at(c);
}

void RowTable::setRow(int row, const QVariantList& values) {
    if (row < 0 || row >= m_rowCount)
        return;
    for (int c = 0; c < m_columns; ++c)
        m_cells[index(row, c)] = values.value(c);
}

void RowTable::removeRow(int row) {
    if (row < 0 || row >= m_rowCount)
        return;
    m_cells.remove(index(row, 0), m_columns);
    --m_rowCount;
}

} // namespace dataset
