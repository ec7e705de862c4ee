#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

class QAbstractItemModel;
class QModelIndex;

// The values of one column of a flat model, read once and kept in step with the model's
// changes, for a sort that compares every row many times: a sort of n rows asks for about
// 2·n·log n values, and each read through a chain of proxies costs far more than a comparison.
// Edits and inserted or removed rows update the keys they touch; a reset, a layout change or
// moved rows drop them all, and the next key asked for reads the column again.
//
// A proxy that sorts by these keys must be connected to the model after this cache, so that
// the keys are current when the proxy re-sorts in answer to the same signal.
class SortKeyCache : public QObject {
    Q_OBJECT
public:
    explicit SortKeyCache(QObject* parent = nullptr);

    void setModel(QAbstractItemModel* model);
    // The value of `row` in `column` under `role`, as the model answers it now.
    const QVariant& key(int row, int column, int role) const;
    // Drops the keys until the next key is asked for.
    void clear();
    bool isHeld() const { return m_column >= 0; }

private:
    void read(int column, int role) const;
    QVariant readKey(int row) const;
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsRemoved(const QModelIndex& parent, int first, int last);

    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    // The keys are read on demand inside a const comparison.
    mutable QList<QVariant> m_keys;
    mutable int m_column = -1; // -1: no keys held
    mutable int m_role = 0;
};
