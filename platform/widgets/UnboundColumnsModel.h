#pragma once

#include <QAbstractProxyModel>
#include <QStringList>
#include <QVector>

// Puts unbound columns around a flat table model: an optional tick column in front (a Boolean
// the user ticks per row, held here and not in the data) and an optional operations column at
// the end (row buttons, drawn by RowButtonsDelegate). Every other column is the source's.
// Ticks follow their rows through inserts and removals; a reset of the source clears them.
class UnboundColumnsModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit UnboundColumnsModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;

    void setTickColumn(bool on, const QString& caption = {});
    void setOperationsColumn(bool on, const QString& caption = {});
    int tickColumn() const { return m_hasTick ? 0 : -1; }
    int operationsColumn() const;

    bool isTicked(int row) const;
    void setTicked(int row, bool ticked);
    // The tick column's header toggle state: 1 means the next header click ticks all rows,
    // 0 that it unticks them. Starts at 1.
    int tickHeaderState() const { return m_tickHeaderState; }
    void setTickHeaderState(int state);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // All roles a view asks for at once, with one mapping to the source (as data() gives them).
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QModelIndex buddy(const QModelIndex& index) const override;

private:
    int offset() const { return m_hasTick ? 1 : 0; }
    bool isUnbound(int column) const;
    void connectSource();
    void emitTickChanged(int row);

    bool m_hasTick = false;
    bool m_hasOperations = false;
    QString m_tickCaption;
    QString m_operationsCaption;
    QVector<bool> m_ticks;
    int m_tickHeaderState = 1;
    void keepLayout();
    void restoreLayout();

    QList<QMetaObject::Connection> m_connections;
    // Across a reordering of the source: the ticked rows and the views' persistent indexes.
    QList<QPersistentModelIndex> m_tickedSource;
    QModelIndexList m_layoutProxy;
    QList<QPersistentModelIndex> m_layoutSource;
};
