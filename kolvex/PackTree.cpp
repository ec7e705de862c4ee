/*
 * Keeps a tree model and the pack table in agreement for one category. Moves and deletes begin in
 * the model, which asks the store through the two handlers and learns from their result whether
 * the change was accepted. Adding and renaming begin here and write to the store before the model.
 * load() has to come before addPack(), because a new pack takes the category loaded last.
 */
#include "PackTree.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "IdTreeModel.h"
#include "Query.h"
#include "Transaction.h"
#include "uWinPublic.h"

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Query;
using dataset::Transaction;

PackTree::PackTree(Connection& connection, QObject* parent)
    : QObject(parent), m_connection(connection), m_model(new IdTreeModel(this)) {
    // Title is the only column, so it has index 0, which renamePack() relies on.
    m_model->setColumns({QStringLiteral("Title")});
    m_model->setMoveHandler(
        [this](const QString& id, const QString& parentId) { return storeMove(id, parentId); });
    m_model->setDeleteHandler([this](const QStringList& ids) { return storeDelete(ids); });
}

void PackTree::load(const QString& categoryId) {
    m_categoryId = categoryId;
    Query query(&m_connection);
    query.open(QStringLiteral("select * from tb_pack where cateId=?"), {categoryId});
    // The rows are collected and handed over together. The select asks for no order, so a child
    // may come before its parent in the list.
    QList<IdTreeModel::Row> rows;
    for (query.first(); !query.eof(); query.next())
        rows.append({query.text(QStringLiteral("Id")),
                     query.text(QStringLiteral("PID")),
                     {query.value(QStringLiteral("Title"))}});
    m_model->setRows(rows);
}

bool PackTree::isEmpty() const {
    return m_model->rowCount() == 0;
}

QModelIndex PackTree::addPack(const QString& id, const QString& parentId, const QString& title) {
    // exec() throws on failure, so the model gains no node that the store lacks.
    m_connection.exec(
        QStringLiteral("insert into tb_Pack (Id, PID, cateId, Title) values (?, ?, ?, ?)"),
        {id, parentId, m_categoryId, title});
    return m_model->appendNode({id, parentId, {title}});
}

void PackTree::renamePack(const QString& id, const QString& title) {
    m_connection.exec(QStringLiteral("update tb_Pack set Title=? where Id=?"), {title, id});
    m_model->setNodeValue(id, 0, title);
}

bool PackTree::storeMove(const QString& id, const QString& newParentId) {
    try {
        // Only the link to the parent is rewritten; packs below this one keep their PID and so
        // move with it.
        m_connection.exec(QStringLiteral("update tb_Pack set PID=? where Id=?"), {newParentId, id});
        return true;
    } catch (const DatabaseError& error) {
        ShowError(error.message());
        return false;
    }
}

// Just the ids given are deleted, with no search for children, so the list must name the whole
// subtree. An error leaves the block before the commit, and the false result tells the model to
// keep its nodes.
bool PackTree::storeDelete(const QStringList& ids) {
    try {
        // A pack's questions go with it: questions first, so a failure on the way leaves both.
        Transaction transaction(m_connection);
        for (const QString& id : ids)
            m_connection.exec(QStringLiteral("delete from tb_Question where packId=?"), {id});
        for (const QString& id : ids)
            m_connection.exec(QStringLiteral("delete from tb_Pack where Id=?"), {id});
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        ShowError(error.message());
        return false;
    }
}
