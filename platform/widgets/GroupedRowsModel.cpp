/*
 * Maps shown rows onto a source table through one list of integers: a number from 0 up is a row of
 * the source, a negative one points to a heading text. Signals of the source drive it. A change
 * announced ahead opens a model reset, and the signal that follows builds the list anew and closes
 * the reset. A view's queries go through this list and on to the source, so apart from the heading
 * texts the cell values stay there.
 */
#include "GroupedRowsModel.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>

GroupedRowsModel::GroupedRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void GroupedRowsModel::setSource(QAbstractItemModel* source, const QString& groupColumn,
                                 int nameRole) {
    // The connections below have `this` as their context, so this one call drops them all. Without
    // it the former source would still cause rebuilds, and setting the same source again would
    // rebuild twice per signal.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    m_groupName = groupColumn;
    m_nameRole = nameRole;
    if (source) {
        // The mapping of the rows holds until the source changes them; the reset begins before.
        const auto before = [this] { beginRebuild(); };
        const auto after = [this] { rebuild(); };
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, before);
        connect(source, &QAbstractItemModel::modelReset, this, after);
        connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, before);
        connect(source, &QAbstractItemModel::layoutChanged, this, after);
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, before);
        connect(source, &QAbstractItemModel::rowsInserted, this, after);
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, before);
        connect(source, &QAbstractItemModel::rowsRemoved, this, after);
        connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, before);
        connect(source, &QAbstractItemModel::rowsMoved, this, after);
        connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, before);
        connect(source, &QAbstractItemModel::columnsInserted, this, after);
        connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, before);
        connect(source, &QAbstractItemModel::columnsRemoved, this, after);
        // A changed value (or caption) may move a row into another group.
        connect(source, &QAbstractItemModel::dataChanged, this, after);
        connect(source, &QAbstractItemModel::headerDataChanged, this, after);
    }
    rebuild();
}

// Gives the first column whose name matches, whatever its case, or -1 without a source or a match;
// rebuild then adds no headings and shows the source's rows one to one.
int GroupedRowsModel::groupColumn() const {
    for (int c = 0; m_source && c < m_source->columnCount(); ++c)
        if (m_source->headerData(c, Qt::Horizontal, m_nameRole)
                .toString()
                .compare(m_groupName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// The flag pairs each beginResetModel with the one endResetModel in rebuild, although a signal
// ahead of the change and rebuild itself may both come through here.
void GroupedRowsModel::beginRebuild() {
    if (!m_rebuilding)
        beginResetModel();
    m_rebuilding = true;
}

void GroupedRowsModel::rebuild() {
    // Opens the reset only when no signal has done so: dataChanged and headerDataChanged have none
    // ahead of them, and setSource calls rebuild directly.
    beginRebuild();
    m_rows.clear();
    m_headings.clear();
    const int column = groupColumn();
    const QString caption =
        column >= 0 ? m_source->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()
                    : QString();
    QString current;
    for (int r = 0; m_source && r < m_source->rowCount(); ++r) {
        if (column >= 0) {
            const QString value = m_source->index(r, column).data(Qt::DisplayRole).toString();
            // `current` starts empty, so without the test for row 0 a first group with an empty
            // value would get no heading.
            if (r == 0 || value != current) {
                current = value;
                m_headings << caption + QStringLiteral("：") + value;
                // Taken after the append, so the first heading is -1 and never 0, which is a
                // source row. The values A, A, B give the list -1, 0, 1, -2, 2.
                m_rows << -int(m_headings.size());
            }
        }
        m_rows << r;
    }
    m_rebuilding = false;
    endResetModel();
}

bool GroupedRowsModel::isHeading(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows.at(row) < 0;
}

int GroupedRowsModel::sourceRow(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows.at(row) >= 0 ? m_rows.at(row) : -1;
}

int GroupedRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GroupedRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_source ? 0 : m_source->columnCount();
}

QVariant GroupedRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !m_source)
        return {};
    const int row = m_rows.value(index.row(), 0);
    if (row >= 0)
        return m_source->index(row, index.column()).data(role);
    switch (role) {
    case Qt::DisplayRole:
        // Turns the entry back into a position in the list of texts: -2 gives 2 - 1 = 1, the
        // second heading.
        return m_headings.value(-row - 1);
    case Qt::FontRole: {
        QFont font = QGuiApplication::font();
        font.setBold(true);
        return font;
    }
    // Not greyed out as a disabled row would be.
    case Qt::ForegroundRole:
        return QGuiApplication::palette().brush(QPalette::Active, QPalette::Text);
    case Qt::BackgroundRole:
        return QGuiApplication::palette().brush(QPalette::Active, QPalette::AlternateBase);
    default:
        return {};
    }
}

QVariant GroupedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!m_source)
        return {};
    // The source's row headers would stand beside the wrong rows, since each heading shifts the
    // rows below it.
    if (orientation == Qt::Vertical)
        return {};
    return m_source->headerData(section, orientation, role);
}

Qt::ItemFlags GroupedRowsModel::flags(const QModelIndex& index) const {
    // Headings must be caught first: sourceRow gives -1 for them, which is no row of the source.
    if (!index.isValid() || isHeading(index.row()))
        return Qt::NoItemFlags;
    return m_source->index(sourceRow(index.row()), index.column()).flags();
}
