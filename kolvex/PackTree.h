#pragma once

#include <QObject>
#include <QString>

namespace dataset {
class Connection;
}
class IdTreeModel;
class QModelIndex;

// The packs of one category as a tree (tb_Pack: Id, PID with "-1" at the top, cateId, Title),
// kept in step with the store: a node dragged elsewhere has its PID written at once, a deleted
// node takes its whole subtree and the subtree's questions with it in one transaction. Adding and renaming throw
// DatabaseError; a refused move or delete shows the store's error and changes nothing.
class PackTree : public QObject {
    Q_OBJECT
public:
    explicit PackTree(dataset::Connection& connection, QObject* parent = nullptr);

    IdTreeModel* model() const { return m_model; }
    void load(const QString& categoryId);
    QString categoryId() const { return m_categoryId; }
    bool isEmpty() const;

    QModelIndex addPack(const QString& id, const QString& parentId, const QString& title);
    void renamePack(const QString& id, const QString& title);

private:
    bool storeMove(const QString& id, const QString& newParentId);
    bool storeDelete(const QStringList& ids);

    dataset::Connection& m_connection;
    IdTreeModel* m_model;
    QString m_categoryId;
};
