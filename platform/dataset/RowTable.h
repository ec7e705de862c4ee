#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <variant>

namespace dataset {

// The values of a row set, row after row in one array of `columns` values a row. A result of
// thousands of rows is one block to fill and one to let go, where a list per row costs an
// allocation and a release each. Every row has exactly one value per column.
//
// Rows find their values through a list of places, so that removing a row moves one place
// number a row after it, not all their values: deleting the ticked rows of a large list one by
// one would otherwise move most of the table once per deleted row. The places a removed row
// leaves are given up when they outnumber the rows.
//
// A value is kept as what the store gives (null, a number, a text, bytes), not as a QVariant:
// filling and freeing one is then a few inline steps where a QVariant takes calls into Qt
// for each, and a text is moved in, never copied. value() hands out the QVariant; any other
// kind of value set by an edit is kept as the QVariant it was, so every value reads back as
// exactly what was put in.
class RowTable {
public:
    explicit RowTable(int columns = 0) : m_columns(qMax(0, columns)) {}

    int columnCount() const { return m_columns; }
    int rowCount() const { return int(m_places.size()); }
    bool isEmpty() const { return m_places.isEmpty(); }
    void reserveRows(int rows);

    // A null value outside the table.
    QVariant value(int row, int column) const {
        return contains(row, column) ? m_cells.at(index(row, column)).toVariant() : QVariant();
    }
    // Nothing happens outside the table.
    void setValue(int row, int column, const QVariant& value);
    // A row's values in column order; an empty list outside the table.
    QVariantList row(int row) const;

    // A new last row of `values`: missing ones are null, ones past the last column dropped.
    void appendRow(const QVariantList& values = {});
    // A new last row read value by value, in column order, closed by endRow(), which makes it
    // one value a column as appendRow() does.
    void append() { m_cells.emplaceBack(); }
    void append(bool value) { m_cells.emplaceBack(value); }
    void append(qlonglong value) { m_cells.emplaceBack(value); }
    void append(double value) { m_cells.emplaceBack(value); }
    void append(QString&& value) { m_cells.emplaceBack(std::move(value)); }
    void append(QByteArray&& value) { m_cells.emplaceBack(std::move(value)); }
    void endRow();

    void setRow(int row, const QVariantList& values);
    void removeRow(int row);

    // One value as kept.
    struct Cell {
        Cell() = default;
        explicit Cell(bool value) : v(value) {}
        explicit Cell(qlonglong value) : v(value) {}
        explicit Cell(double value) : v(value) {}
        explicit Cell(QString&& value) : v(std::move(value)) {}
        explicit Cell(QByteArray&& value) : v(std::move(value)) {}
        explicit Cell(const QVariant& value);
        QVariant toVariant() const;

        std::variant<std::monostate, bool, qlonglong, double, QString, QByteArray,
                     std::shared_ptr<const QVariant>>
            v;
    };

private:
    bool contains(int row, int column) const {
        return row >= 0 && row < rowCount() && column >= 0 && column < m_columns;
    }
    qsizetype index(int row, int column) const {
        return qsizetype(m_places.at(row)) * m_columns + column;
    }
    void compact();

    int m_columns = 0;
    QList<Cell> m_cells;
    // Where each row's values start in m_cells, in rows of m_columns values.
    QList<int> m_places;
    // Rows' worth of m_cells that no row uses any more.
    int m_unused = 0;
};

inline QVariant RowTable::Cell::toVariant() const {
    switch (v.index()) {
    case 1:
        return QVariant(*std::get_if<bool>(&v));
    case 2:
        return QVariant(*std::get_if<qlonglong>(&v));
    case 3:
        return QVariant(*std::get_if<double>(&v));
    case 4:
        return QVariant(*std::get_if<QString>(&v));
    case 5:
        return QVariant(*std::get_if<QByteArray>(&v));
    case 6:
        return **std::get_if<std::shared_ptr<const QVariant>>(&v);
    default:
        return QVariant();
    }
}

} // namespace dataset

// Its kinds (Qt's implicitly shared types, a shared pointer) hold no pointer into themselves, so
// the array moves cells by copying their bytes when it grows.
Q_DECLARE_TYPEINFO(dataset::RowTable::Cell, Q_RELOCATABLE_TYPE);
