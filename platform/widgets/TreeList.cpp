/*
 * Adds focus, selection order and column widths to a tree view whose nodes are known by id.
 * Lookups, counting and deletion go to the IdTreeModel, and calls that need it give an empty
 * result or false while none is set. The model has to be set through setTreeModel, which also
 * starts the tracking of the selection.
 */
#include "TreeList.h"

#include "IdTreeModel.h"
#include "LayoutFile.h"

#include <QHeaderView>

TreeList::TreeList(QWidget* parent) : QTreeView(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
}

void TreeList::setTreeModel(IdTreeModel* model) {
    m_model = model;
    setModel(model);
    m_selectionOrder.clear();
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TreeList::trackSelection);
    // A reset empties the selection without emitting selectionChanged, so the order is cleared
    // here.
    connect(model, &QAbstractItemModel::modelReset, this, [this]() { m_selectionOrder.clear(); });
}

void TreeList::trackSelection() {
    QStringList selected;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        selected.append(m_model->idOf(i));
    // Ids still selected keep their place and new ones go to the end: with A, B recorded and B, C
    // now selected, the order becomes B, C.
    m_selectionOrder.removeIf([&](const QString& id) { return !selected.contains(id); });
    for (const QString& id : selected)
        if (!m_selectionOrder.contains(id))
            m_selectionOrder.append(id);
}

QModelIndex TreeList::focusedNode() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.siblingAtColumn(0) : QModelIndex();
}

QString TreeList::focusedId() const {
    return m_model ? m_model->idOf(focusedNode()) : QString();
}

void TreeList::setFocusedNode(const QModelIndex& index) {
    if (!index.isValid())
        return;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        expand(p);
    setCurrentIndex(index);
    scrollTo(index);
}

bool TreeList::focusId(const QString& id) {
    const QModelIndex i = m_model ? m_model->indexOfId(id) : QModelIndex();
    // An unknown id gives an invalid index, which setFocusedNode ignores, so the focus stays where
    // it was.
    setFocusedNode(i);
    return i.isValid();
}

int TreeList::absoluteCount() const {
    return m_model ? m_model->absoluteCount() : 0;
}

QModelIndex TreeList::absoluteNode(int absoluteIndex) const {
    return m_model ? m_model->absoluteNode(absoluteIndex) : QModelIndex();
}

QString TreeList::displayText(const QModelIndex& node, int column) const {
    return node.siblingAtColumn(column).data(Qt::DisplayRole).toString();
}

bool TreeList::deleteSubtree(const QModelIndex& node) {
    return m_model && m_model->removeSubtree(node.siblingAtColumn(0));
}

void TreeList::saveLayout(LayoutFile& file, const QString& section) const {
    // Starts from an empty section, so that widths of columns that no longer exist do not linger.
    file.removeSection(section);
    for (int c = 0; c < header()->count(); ++c)
        file.setValue(section, QStringLiteral("Width%1").arg(c),
                      QString::number(header()->sectionSize(c)));
}

void TreeList::restoreLayout(const LayoutFile& file, const QString& section) {
    for (int c = 0; c < header()->count(); ++c) {
        const int width = file.value(section, QStringLiteral("Width%1").arg(c)).toInt();
        // Text that is no number reads as 0, and a hidden column is saved as 0; both leave the
        // current width alone.
        if (width > 0)
            header()->resizeSection(c, width);
    }
}
