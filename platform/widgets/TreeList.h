#pragma once

#include <QStringList>
#include <QTreeView>

class IdTreeModel;
class LayoutFile;

// A tree list over an IdTreeModel: the focused node, absolute (depth-first, collapsed nodes
// included) node indexes, the ids of the selected nodes in the order the user picked them, and
// drag and drop that re-parents a node (never onto itself or below itself).
class TreeList : public QTreeView {
    Q_OBJECT
public:
    explicit TreeList(QWidget* parent = nullptr);

    void setTreeModel(IdTreeModel* model);
    IdTreeModel* treeModel() const { return m_model; }

    QModelIndex focusedNode() const;
    QString focusedId() const;
    void setFocusedNode(const QModelIndex& index);
    bool focusId(const QString& id);
    int absoluteCount() const;
    QModelIndex absoluteNode(int absoluteIndex) const;
    QString displayText(const QModelIndex& node, int column) const;
    QStringList selectionOrder() const { return m_selectionOrder; }
    bool deleteSubtree(const QModelIndex& node);

    void saveLayout(LayoutFile& file, const QString& section) const;
    void restoreLayout(const LayoutFile& file, const QString& section);

private:
    void trackSelection();

    IdTreeModel* m_model = nullptr;
    QStringList m_selectionOrder;
};
