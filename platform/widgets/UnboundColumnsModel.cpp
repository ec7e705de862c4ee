/*
 * Shows a flat source model with up to two columns of its own: a tick column in front and an
 * operations column at the end. The remaining cells are passed to the source with the column
 * shifted by offset(). Ticks live here, one per source row in m_ticks, and the source never sees
 * them. The handlers set up in connectSource repeat the source's changes as changes of this model
 * and keep m_ticks at the same length and order as the rows. Rows map one to one, so only columns
 * are ever translated.
 */
#include "UnboundColumnsModel.h"

UnboundColumnsModel::UnboundColumnsModel(QObject* parent) : QAbstractProxyModel(parent) {}

void UnboundColumnsModel::setSourceModel(QAbstractItemModel* source) {
    beginResetModel();
    // The handlers of the old source go first; otherwise its later changes would still alter the
    // ticks and rows of this model.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    QAbstractProxyModel::setSourceModel(source);
    // Ticks belong to the rows of one source, so a new source starts with none set.
    m_ticks = QVector<bool>(source ? source->rowCount() : 0, false);
    connectSource();
    endResetModel();
}

void UnboundColumnsModel::connectSource() {
    QAbstractItemModel* src = sourceModel();
    if (!src)
        return;
    // Keeps each connection so that setSourceModel can cut exactly these and leave those made by
    // the base class.
    auto on = [this, src](auto signal, auto slot) {
        m_connections.append(connect(src, signal, this, slot));
    };
    // The parent is ignored here and below because the source is taken to be a flat table.
    on(&QAbstractItemModel::rowsAboutToBeInserted,
       [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
    on(&QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
        // The ticks must match the new rows before endInsertRows, since views may ask for data as
        // soon as it signals. Inserting rows 2 to 4 adds three unticked entries at 2, and a tick
        // on row 2 moves to row 5.
        m_ticks.insert(first, last - first + 1, false);
        endInsertRows();
    });
    on(&QAbstractItemModel::rowsAboutToBeRemoved,
       [this](const QModelIndex&, int first, int last) { beginRemoveRows({}, first, last); });
    on(&QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
        m_ticks.remove(first, last - first + 1);
        endRemoveRows();
    });
    on(&QAbstractItemModel::modelAboutToBeReset, [this]() { beginResetModel(); });
    on(&QAbstractItemModel::modelReset, [this, src]() {
        // After a reset old and new rows cannot be matched, so all ticks are dropped.
        m_ticks = QVector<bool>(src->rowCount(), false);
        endResetModel();
    });
    // A change of the source's columns is passed on as a full reset. The rows stay the same, so
    // the ticks are kept.
    on(&QAbstractItemModel::columnsAboutToBeInserted, [this]() { beginResetModel(); });
    on(&QAbstractItemModel::columnsInserted, [this]() { endResetModel(); });
    on(&QAbstractItemModel::columnsAboutToBeRemoved, [this]() { beginResetModel(); });
    on(&QAbstractItemModel::columnsRemoved, [this]() { endResetModel(); });
    on(&QAbstractItemModel::layoutAboutToBeChanged, [this]() { keepLayout(); });
    on(&QAbstractItemModel::layoutChanged, [this]() { restoreLayout(); });
    on(&QAbstractItemModel::rowsAboutToBeMoved, [this]() { keepLayout(); });
    on(&QAbstractItemModel::rowsMoved, [this]() { restoreLayout(); });
    on(&QAbstractItemModel::dataChanged,
       [this](const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles) {
           emit dataChanged(mapFromSource(tl), mapFromSource(br), roles);
       });
    on(&QAbstractItemModel::headerDataChanged, [this](Qt::Orientation o, int first, int last) {
        // Only horizontal sections are shifted by the columns in front; row headers have the same
        // numbers on both sides.
        if (o == Qt::Horizontal)
            emit headerDataChanged(o, first + offset(), last + offset());
        else
            emit headerDataChanged(o, first, last);
    });
}

// A source that sorts or filters itself (a proxy), or moves rows, reorders them; ticks and the
// views' persistent indexes follow them.
void UnboundColumnsModel::keepLayout() {
    // Must come first: views may create persistent indexes in answer to this signal, and
    // persistentIndexList below has to include them.
    emit layoutAboutToBeChanged();
    QAbstractItemModel* src = sourceModel();
    m_tickedSource.clear();
    for (int row = 0; row < m_ticks.size(); ++row)
        if (m_ticks.at(row))
            m_tickedSource.append(QPersistentModelIndex(src->index(row, 0)));
    m_layoutProxy = persistentIndexList();
    m_layoutSource.clear();
    // Column 0 stands for the whole row here, because a tick or operations cell has no source
    // cell. The proxy's own column is taken from m_layoutProxy later.
    for (const QModelIndex& i : m_layoutProxy)
        m_layoutSource.append(QPersistentModelIndex(src->index(i.row(), 0)));
}

void UnboundColumnsModel::restoreLayout() {
    // Rebuilds the ticks from the new row numbers: if row 0 of three was ticked and the order is
    // reversed, its index now says row 2 and m_ticks[2] is set. Rows that are gone lose their
    // tick.
    m_ticks = QVector<bool>(sourceModel()->rowCount(), false);
    for (const QPersistentModelIndex& p : m_tickedSource)
        if (p.isValid())
            m_ticks[p.row()] = true;
    for (int i = 0; i < m_layoutProxy.size(); ++i) {
        const QPersistentModelIndex& source = m_layoutSource.at(i);
        // Moves each persistent index to its row's new place in the same column, or makes it
        // invalid if the row is gone. Without this, selections and the current cell would stay on
        // the old row numbers.
        changePersistentIndex(m_layoutProxy.at(i),
                              source.isValid() ? index(source.row(), m_layoutProxy.at(i).column())
                                               : QModelIndex());
    }
    m_tickedSource.clear();
    m_layoutProxy.clear();
    m_layoutSource.clear();
    emit layoutChanged();
}

void UnboundColumnsModel::setTickColumn(bool on, const QString& caption) {
    // Turning the column on or off shifts all the others, hence the reset. The ticks themselves
    // survive it, so hiding and showing the column loses none.
    beginResetModel();
    m_hasTick = on;
    m_tickCaption = caption;
    endResetModel();
}

void UnboundColumnsModel::setOperationsColumn(bool on, const QString& caption) {
    beginResetModel();
    m_hasOperations = on;
    m_operationsCaption = caption;
    endResetModel();
}

int UnboundColumnsModel::operationsColumn() const {
    // Without a source columnCount() is 0, so this gives -1 in that case too.
    return m_hasOperations ? columnCount() - 1 : -1;
}

bool UnboundColumnsModel::isTicked(int row) const {
    return row >= 0 && row < m_ticks.size() && m_ticks.at(row);
}

void UnboundColumnsModel::setTicked(int row, bool ticked) {
    // Leaving when nothing changes avoids needless signals and stops listeners that set the same
    // tick again from looping.
    if (row < 0 || row >= m_ticks.size() || m_ticks.at(row) == ticked)
        return;
    m_ticks[row] = ticked;
    emitTickChanged(row);
}

void UnboundColumnsModel::emitTickChanged(int row) {
    // Ticks can be set while their column is off; column 0 then belongs to other data and must not
    // be reported as changed.
    if (!m_hasTick)
        return;
    const QModelIndex i = index(row, 0);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

void UnboundColumnsModel::setTickHeaderState(int state) {
    if (state == m_tickHeaderState)
        return;
    m_tickHeaderState = state;
    // headerData does not return this state; the signal only makes the header draw section 0
    // again.
    if (m_hasTick)
        emit headerDataChanged(Qt::Horizontal, 0, 0);
}

bool UnboundColumnsModel::isUnbound(int column) const {
    return (m_hasTick && column == 0) || (m_hasOperations && column == columnCount() - 1);
}

QModelIndex UnboundColumnsModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex UnboundColumnsModel::parent(const QModelIndex&) const {
    return {};
}

bool UnboundColumnsModel::hasChildren(const QModelIndex& parent) const {
    // Answered here because the base class asks the source about the mapped index. A tick or
    // operations cell maps to an invalid index, which means the root, and would then seem to have
    // children.
    return !parent.isValid() && rowCount() > 0;
}

QModelIndex UnboundColumnsModel::sibling(int row, int column, const QModelIndex&) const {
    return index(row, column);
}

QModelIndex UnboundColumnsModel::buddy(const QModelIndex& index) const {
    // Unbound cells have no source cell to lend them one.
    if (index.isValid() && isUnbound(index.column()))
        return index;
    return QAbstractProxyModel::buddy(index);
}

int UnboundColumnsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->rowCount();
}

int UnboundColumnsModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !sourceModel())
        return 0;
    // With offset() at 1, four source columns and the operations column make 6: ticks at 0, source
    // columns at 1 to 4, operations at 5.
    return sourceModel()->columnCount() + offset() + (m_hasOperations ? 1 : 0);
}

QModelIndex UnboundColumnsModel::mapToSource(const QModelIndex& proxyIndex) const {
    // Cells of the two added columns map to an invalid index. Methods that pass calls on to the
    // source must therefore test isUnbound first, or the source would be asked about its root.
    if (!proxyIndex.isValid() || !sourceModel() || isUnbound(proxyIndex.column()))
        return {};
    return sourceModel()->index(proxyIndex.row(), proxyIndex.column() - offset());
}

QModelIndex UnboundColumnsModel::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid())
        return {};
    return index(sourceIndex.row(), sourceIndex.column() + offset());
}

QVariant UnboundColumnsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // Tick cells answer with the check state, or with a plain bool for EditRole; other roles stay
    // empty, so no text appears beside the box.
    if (m_hasTick && index.column() == 0) {
        if (role == Qt::CheckStateRole)
            return isTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole)
            return isTicked(index.row());
        return {};
    }
    if (isUnbound(index.column()))
        return {};
    return sourceModel()->data(mapToSource(index), role);
}

void UnboundColumnsModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    // Fills the added columns role by role from data(), while a source cell is handed over whole
    // so that the source can answer all roles in one call.
    if (!index.isValid() || isUnbound(index.column())) {
        for (QModelRoleData& roleData : roleDataSpan)
            roleData.setData(data(index, roleData.role()));
        return;
    }
    sourceModel()->multiData(mapToSource(index), roleDataSpan);
}

bool UnboundColumnsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid())
        return false;
    if (m_hasTick && index.column() == 0) {
        if (role != Qt::CheckStateRole && role != Qt::EditRole)
            return false;
        // Only a full Checked counts as ticked; a partial state clears the tick. The call reports
        // success even if the tick already had that value.
        const bool ticked =
            role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
        setTicked(index.row(), ticked);
        return true;
    }
    if (isUnbound(index.column()))
        return false;
    return sourceModel()->setData(mapToSource(index), value, role);
}

Qt::ItemFlags UnboundColumnsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The cell is checkable but not editable, so a view toggles the box through CheckStateRole and
    // opens no editor.
    if (m_hasTick && index.column() == 0)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    if (isUnbound(index.column()))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return sourceModel()->flags(mapToSource(index));
}

QVariant UnboundColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!sourceModel())
        return {};
    // Vertical headers are handled before the tests for the added columns, because there section 0
    // is a row and not the tick column.
    if (orientation == Qt::Vertical)
        return sourceModel()->headerData(section, orientation, role);
    if (m_hasTick && section == 0)
        return role == Qt::DisplayRole ? QVariant(m_tickCaption) : QVariant();
    if (m_hasOperations && section == columnCount() - 1)
        return role == Qt::DisplayRole ? QVariant(m_operationsCaption) : QVariant();
    return sourceModel()->headerData(section - offset(), orientation, role);
}

bool UnboundColumnsModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || !sourceModel())
        return false;
    // No begin or end calls are needed here: the source's own row signals reach the handlers in
    // connectSource, which remove the rows and their ticks from this model.
    return sourceModel()->removeRows(row, count);
}
