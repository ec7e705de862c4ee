/*
 * Keeps all cells in one flat list, a fixed number per row, with a list of places that maps each
 * row to its stretch of cells. Removing a row only takes its entry out of the places, so the other
 * cells stay put until compact() closes the gaps.
 */
#include "RowTable.h"

#include <algorithm>
#include <iterator>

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
        // Other types, a plain int among them, are boxed whole and so keep their exact type.
        v = std::make_shared<const QVariant>(value);
    }
}

void RowTable::setValue(int row, int column, const QVariant& value) {
    if (contains(row, column))
        m_cells[index(row, column)] = Cell(value);
}

void RowTable::reserveRows(int rows) {
    m_cells.reserve(qsizetype(rows) * m_columns);
    m_places.reserve(rows);
}

QVariantList RowTable::row(int row) const {
    if (row < 0 || row >= rowCount())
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
    // Unused places still take up cells: with 10 rows and 3 unused places the new place is 13. The
    // resize fills up a short row with empty cells.
    const int place = rowCount() + m_unused;
    m_cells.resize(qsizetype(place + 1) * m_columns);
    m_places.append(place);
}

void RowTable::setRow(int row, const QVariantList& values) {
    if (row < 0 || row >= rowCount())
        return;
    for (int c = 0; c < m_columns; ++c)
        m_cells[index(row, c)] = Cell(values.value(c));
}

void RowTable::removeRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    // Its values are let go now; only the place stays until the next compaction.
    std::fill_n(m_cells.begin() + index(row, 0), m_columns, Cell());
    m_places.remove(row);
    ++m_unused;
    // Compacting moves every kept cell, so it waits for more than 64 gaps that also outnumber the
    // rows: 65 gaps compact with 64 rows left, but not with 65.
    if (m_unused > 64 && m_unused > rowCount())
        compact();
}

void RowTable::compact() {
    QList<Cell> cells;
    cells.reserve(qsizetype(rowCount()) * m_columns);
    for (int row = 0; row < rowCount(); ++row) {
        const auto first = m_cells.begin() + index(row, 0);
        std::move(first, first + m_columns, std::back_inserter(cells));
        // Set only after index() has used the old place.
        m_places[row] = row;
    }
    m_cells = std::move(cells);
    m_unused = 0;
}

} // namespace dataset
