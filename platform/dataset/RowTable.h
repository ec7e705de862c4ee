#pragma once

#include <QList>
#include <QVariant>
#include <QVariantList>

namespace dataset {

// The values of a row set, row after row in one array of `columns` values a row. A result of
// thousands of rows is one block to fill and one to let go, where a list per row costs an
// allocation and a release each. Every row has exactly one value per column.
class RowTable {
public:
    explicit RowTable(int columns = 0) : m_columns(qMax(0, columns)) {}

    int columnCount() const { return m_columns; }
    int rowCount() const { return m_rowCount; }
    bool isEmpty() const { return m_rowCount == 0; }
    void reserveRows(int rows) { m_cells.reserve(qsizetype(rows) * m_columns); }

    // A null value outside the table.
    QVariant value(int row, int column) const {
        return contains(row, column) ? m_cells.at(index(row, column)) : QVariant();
    }
    // Nothing happens outside the table.
    void setValue(int row, int column, const QVariant& value) {
        if (contains(row, column))
            m_cells[index(row, column)] = value;
    }
    // A row's values in column order; an empty list outside the table.
    QVariantList row(int row) const;

    // A new last row of null values, to be filled through the pointer (one value a column)
    // before the table is changed again.
    QVariant* appendRow();
    // A new last row of `values`: missing ones are null, ones past the last column dropped.
    void appendRow(const QVariantList& values);
    void setRow(int row, const QVariantList& values);
    void removeRow(int row);

private:
    bool contains(int row, int column) const {
        return row >= 0 && row < m_rowCount && column >= 0 && column < m_columns;
    }
    qsizetype index(int row, int column) const { return qsizetype(row) * m_columns + column; }

    int m_columns = 0;
    int m_rowCount = 0;
    QList<QVariant> m_cells;
};

} // namespace dataset
