#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// A tree over rows that name their parent: each row has an id and a parent id, the root's id
// is "-1". A row whose parent is missing, or that sits in a parent cycle, is shown at the top
// so it stays reachable. Moves and deletions go through handlers (the store behind the tree)
// and change the tree only when the handler agrees.
class IdTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    struct Row {
        QString id;
        QString parentId;
        QVariantList values; // one per column
    };
    using MoveHandler = std::function<bool(const QString& id, const QString& newParentId)>;
    using DeleteHandler = std::function<bool(const QStringList& idsDepthFirst)>;

    static const QString kRootId;

    explicit IdTreeModel(QObject* parent = nullptr);
    ~IdTreeModel() override;

    void setColumns(const QStringList& headers);
    void setRows(const QList<Row>& rows);
    void setMoveHandler(MoveHandler handler) { m_onMove = std::move(handler); }
    void setDeleteHandler(DeleteHandler handler) { m_onDelete = std::move(handler); }

    QString idOf(const QModelIndex& index) const;
    QString parentIdOf(const QModelIndex& index) const;
    QModelIndex indexOfId(const QString& id, int column = 0) const;
    // Depth-first over every node, collapsed or not: the node's own index, then its subtree.
    int absoluteCount() const;
    QModelIndex absoluteNode(int absoluteIndex) const;
    int absoluteIndexOf(const QModelIndex& index) const;
    QStringList subtreeIds(const QModelIndex& index) const; // the node first, depth-first

    // A node may go under any node but itself and its descendants; "-1" is the top.
    bool canMove(const QString& id, const QString& newParentId) const;
    bool moveNode(const QString& id, const QString& newParentId);
    bool removeSubtree(const QModelIndex& index);
    QModelIndex appendNode(const Row& row);
    bool setNodeValue(const QString& id, int column, const QVariant& value);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    struct Node;
    Node* nodeOf(const QModelIndex& index) const;
    Node* findNode(const QString& id) const;
    QModelIndex indexOfNode(Node* node, int column = 0) const;
    int rowOf(Node* node) const;
    void collect(Node* node, QList<Node*>& out) const;
    QString droppedId(const QMimeData* data) const;

    std::unique_ptr<Node> m_root;
    QStringList m_headers;
    MoveHandler m_onMove;
    DeleteHandler m_onDelete;
};
