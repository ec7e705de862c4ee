#include "RowTable.h"

namespace dataset {

RowTable::Cell::Cell(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::Bool:
        v = value.toBool();
        break;
    case QMetaType::LongLong:
        v = value.toLongLong();
        break;
    case QMetaType::Double:
        v = value.toDouble();
        break;
    case QMetaType::QString:
        v = value.toString();
        break;
    case QMetaType::QByteArray:
        v = value.toByteArray();
        break;
    default:
        v = std::make_shared<const QVariant>(value);
    }
}

void RowTable::setValue(int row, int column, const QVariant& value) {
    if (contains(row, column))
        m_cells[index(row, column)] = Cell(value);
}

QVariantList RowTable::row(int row) const {
    if (row < 0 || row >= m_rowCount)
        return {};
    QVariantList values;
    values.reserve(m_columns);
    for (int c = 0; c < m_columns; ++c)
        values.append(m_cells.at(index(row, c)).toVariant());
    return values;
}

void RowTable::appendRow(const QVariantList& values) {
    for (int c = 0; c < m_columns && c < values.size(); ++c)
        m_cells.emplaceBack(values.at(c));
    endRow();
}

void RowTable::endRow() {
    m_cells.resize(index(m_rowCount + 1, 0));
    ++m_rowCount;
}

void RowTable::setRow(int row, const QVariantList& values) {
    if (row < 0 || row >= m_rowCount)
        return;
    for (int c = 0; c < m_columns; ++c)
        m_cells[index(row, c)] = Cell(values.value(c));
}

void RowTable::removeRow(int row) {
    if (row < 0 || row >= m_rowCount)
        return;
    m_cells.remove(index(row, 0), m_columns);
    --m_rowCount;
}

} // namespace dataset
