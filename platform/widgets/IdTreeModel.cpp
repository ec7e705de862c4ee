/*
 * Turns a flat list of rows into a tree of owned nodes and serves it to views, whose indexes carry
 * a plain pointer to their node. setRows builds the whole tree within a reset; later changes touch
 * single nodes and announce exactly the rows they move, add or remove. Lookups by id and by
 * depth-first position walk the tree afresh on each call, so there is no second table to keep in
 * step. A drag carries one node id, and the drop ends in the same moveNode that callers use
 * directly.
 */
#include "IdTreeModel.h"

#include <QHash>
#include <QMimeData>
#include <QSet>

namespace {
// Marks the drag data that holds a node's id in UTF-8; mimeData writes it and droppedId reads it
// back.
const QString kMimeType = QStringLiteral("application/x-kolvex-tree-id");
}

const QString IdTreeModel::kRootId = QStringLiteral("-1");

// Each node is owned by its parent's `children`, and `parent` only points back; it is null for the
// root alone. Since the nodes are held by pointer, their addresses stay the same when siblings
// come and go, which the pointers inside model indexes rely on.
struct IdTreeModel::Node {
    QString id;
    QString parentId;
    QVariantList values;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

IdTreeModel::IdTreeModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<Node>()) {
    m_root->id = kRootId;
}

IdTreeModel::~IdTreeModel() = default;

void IdTreeModel::setColumns(const QStringList& headers) {
    beginResetModel();
    m_headers = headers;
    endResetModel();
}

// Builds in two stages, because a row may come before its parent: first every node is made and
// filed by id, then each is hung under its parent. Siblings keep the order of `rows`.
void IdTreeModel::setRows(const QList<Row>& rows) {
    beginResetModel();
    m_root = std::make_unique<Node>();
    m_root->id = kRootId;
    QHash<QString, Node*> byId;
    std::vector<std::unique_ptr<Node>> loose;
    for (const Row& r : rows) {
        // Ids must be unique for the lookups, so of several rows with one id the first wins. An
        // empty id or the root's own id is dropped as well.
        if (r.id.isEmpty() || r.id == kRootId || byId.contains(r.id))
            continue;
        auto node = std::make_unique<Node>();
        node->id = r.id;
        node->parentId = r.parentId;
        node->values = r.values;
        byId.insert(r.id, node.get());
        loose.push_back(std::move(node));
    }
    // A node goes under its parent when the parent chain reaches the top without a cycle.
    auto reachesTop = [&](Node* n) {
        // Without the set a cycle would be walked forever. With A under B, B under A and C under
        // A, C's walk meets A twice, so C goes to the top just as A and B do.
        QSet<Node*> seen;
        for (Node* p = n; p; p = byId.value(p->parentId)) {
            if (seen.contains(p))
                return false;
            seen.insert(p);
            if (!byId.contains(p->parentId))
                return true;
        }
        return true;
    };
    QHash<Node*, Node*> parentOf;
    for (auto& n : loose) {
        Node* p = byId.value(n->parentId);
        // The root's id is never in `byId`, so a row that names it finds no parent here and takes
        // the same way to the top as one whose parent is missing.
        parentOf.insert(n.get(), p && reachesTop(n.get()) ? p : m_root.get());
    }
    for (auto& n : loose) {
        Node* p = parentOf.value(n.get());
        n->parent = p;
        p->children.push_back(std::move(n));
    }
    endResetModel();
}

// An invalid index stands for the root, as Qt's models have it; callers that must not act on the
// root test the index first.
IdTreeModel::Node* IdTreeModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

// The root is tested apart because collect leaves out the node it starts from. Costs a walk over
// the whole tree.
IdTreeModel::Node* IdTreeModel::findNode(const QString& id) const {
    if (id == kRootId)
        return m_root.get();
    QList<Node*> all;
    collect(m_root.get(), all);
    for (Node* n : all)
        if (n->id == id)
            return n;
    return nullptr;
}

void IdTreeModel::collect(Node* node, QList<Node*>& out) const {
    for (auto& child : node->children) {
        out.append(child.get());
        collect(child.get(), out);
    }
}

int IdTreeModel::rowOf(Node* node) const {
    if (!node->parent)
        return 0;
    const auto& siblings = node->parent->children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return int(i);
    return -1;
}

QModelIndex IdTreeModel::indexOfNode(Node* node, int column) const {
    if (!node || node == m_root.get())
        return {};
    return createIndex(rowOf(node), column, node);
}

QString IdTreeModel::idOf(const QModelIndex& index) const {
    return index.isValid() ? nodeOf(index)->id : QString();
}

// Goes by where the node hangs, not by the parent id it came with: a row put at the top for want
// of its parent answers "-1".
QString IdTreeModel::parentIdOf(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    Node* n = nodeOf(index);
    return n->parent == m_root.get() ? kRootId : n->parent->id;
}

QModelIndex IdTreeModel::indexOfId(const QString& id, int column) const {
    Node* n = findNode(id);
    return n == m_root.get() ? QModelIndex() : indexOfNode(n, column);
}

int IdTreeModel::absoluteCount() const {
    QList<Node*> all;
    collect(m_root.get(), all);
    return int(all.size());
}

// With A holding B, followed by C at the top, the positions are A 0, B 1, C 2. They hold only
// until the tree changes.
QModelIndex IdTreeModel::absoluteNode(int absoluteIndex) const {
    QList<Node*> all;
    collect(m_root.get(), all);
    if (absoluteIndex < 0 || absoluteIndex >= all.size())
        return {};
    return indexOfNode(all.at(absoluteIndex));
}

int IdTreeModel::absoluteIndexOf(const QModelIndex& index) const {
    if (!index.isValid())
        return -1;
    QList<Node*> all;
    collect(m_root.get(), all);
    return int(all.indexOf(nodeOf(index)));
}

QStringList IdTreeModel::subtreeIds(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    Node* n = nodeOf(index);
    QList<Node*> all{n};
    collect(n, all);
    QStringList ids;
    for (Node* x : all)
        ids.append(x->id);
    return ids;
}

bool IdTreeModel::canMove(const QString& id, const QString& newParentId) const {
    Node* n = findNode(id);
    Node* target = findNode(newParentId);
    if (!n || n == m_root.get() || !target)
        return false;
    // Climbs from the target to the root, starting with the target itself, so that a node cannot
    // be put under itself or its own descendants, which would cut the branch off from the root.
    for (Node* p = target; p; p = p->parent)
        if (p == n)
            return false;
    return true;
}

bool IdTreeModel::moveNode(const QString& id, const QString& newParentId) {
    if (!canMove(id, newParentId))
        return false;
    Node* n = findNode(id);
    Node* target = findNode(newParentId);
    // Already in place: counts as done, without asking the handler and without changing the order
    // of siblings.
    if (n->parent == target)
        return true;
    // Asked before anything changes, so a refusal leaves the tree as it was. With no handler set,
    // the move goes ahead.
    if (m_onMove && !m_onMove(id, newParentId))
        return false;
    const int from = rowOf(n);
    // The node becomes the last child of its new parent. The two parents differ here, so taking
    // the node out does not shift this position.
    const int to = int(target->children.size());
    beginMoveRows(indexOfNode(n->parent), from, from, indexOfNode(target), to);
    Node* oldParent = n->parent;
    // Ownership is taken out first; erasing the slot while it still held the node would destroy
    // the node and all below it.
    std::unique_ptr<Node> owned = std::move(oldParent->children[from]);
    oldParent->children.erase(oldParent->children.begin() + from);
    owned->parent = target;
    owned->parentId = newParentId;
    target->children.push_back(std::move(owned));
    endMoveRows();
    return true;
}

bool IdTreeModel::removeSubtree(const QModelIndex& index) {
    if (!index.isValid())
        return false;
    // The handler gets the ids of the node and all its descendants while they still exist, and can
    // refuse the removal as a whole.
    if (m_onDelete && !m_onDelete(subtreeIds(index)))
        return false;
    Node* n = nodeOf(index);
    const int row = rowOf(n);
    beginRemoveRows(indexOfNode(n->parent), row, row);
    // Frees the whole branch, as each node owns its children; `n` must not be used after this.
    n->parent->children.erase(n->parent->children.begin() + row);
    endRemoveRows();
    return true;
}

// Adds the row as the last child, at the top when its parent id is unknown. No handler is asked.
QModelIndex IdTreeModel::appendNode(const Row& row) {
    Node* parent = findNode(row.parentId);
    if (!parent)
        parent = m_root.get();
    const int at = int(parent->children.size());
    beginInsertRows(indexOfNode(parent), at, at);
    auto node = std::make_unique<Node>();
    node->id = row.id;
    node->parentId = row.parentId;
    node->values = row.values;
    node->parent = parent;
    Node* raw = node.get();
    parent->children.push_back(std::move(node));
    endInsertRows();
    return indexOfNode(raw);
}

bool IdTreeModel::setNodeValue(const QString& id, int column, const QVariant& value) {
    Node* n = findNode(id);
    if (!n || n == m_root.get() || column < 0 || column >= columnCount())
        return false;
    // A row may have come with fewer values than there are columns: one value and column 3 add
    // three empty ones, for four in all.
    while (n->values.size() <= column)
        n->values.append(QVariant());
    n->values[column] = value;
    const QModelIndex i = indexOfNode(n, column);
    emit dataChanged(i, i);
    return true;
}

QModelIndex IdTreeModel::index(int row, int column, const QModelIndex& parent) const {
    Node* p = nodeOf(parent);
    if (row < 0 || column < 0 || column >= columnCount() || row >= int(p->children.size()))
        return {};
    return createIndex(row, column, p->children[row].get());
}

QModelIndex IdTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    return indexOfNode(nodeOf(child)->parent);
}

// Only column 0 has children, by Qt's convention; parent() likewise answers with indexes in column
// 0.
int IdTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int IdTreeModel::columnCount(const QModelIndex&) const {
    // At least one column even before setColumns, since index() refuses any column beyond this
    // count and the nodes could not be reached.
    return qMax<int>(1, m_headers.size());
}

QVariant IdTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariantList& values = nodeOf(index)->values;
    return index.column() < values.size() ? values.at(index.column()) : QVariant();
}

QVariant IdTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_headers.size())
        return m_headers.at(section);
    return {};
}

Qt::ItemFlags IdTreeModel::flags(const QModelIndex& index) const {
    // The invalid index is the empty area of the view; a drop there moves the node to the top.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList IdTreeModel::mimeTypes() const {
    return {kMimeType};
}

// Only the first index counts: the cells of a dragged row all give the same id, and one drag moves
// one node.
QMimeData* IdTreeModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(kMimeType, idOf(indexes.first()).toUtf8());
    return data;
}

QString IdTreeModel::droppedId(const QMimeData* data) const {
    return data && data->hasFormat(kMimeType) ? QString::fromUtf8(data->data(kMimeType))
                                              : QString();
}

bool IdTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                  const QModelIndex& parent) const {
    const QString id = droppedId(data);
    return action == Qt::MoveAction && !id.isEmpty() &&
           canMove(id, parent.isValid() ? idOf(parent) : kRootId);
}

// `row` and `column` play no part in the move: a drop between two children also puts the node last
// under `parent`.
bool IdTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                               const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    moveNode(droppedId(data), parent.isValid() ? idOf(parent) : kRootId);
    // The move is done here; reporting the drop as not taken keeps the view from removing the
    // dragged rows a second time.
    return false;
}
