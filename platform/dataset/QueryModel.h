#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>

namespace dataset {

class Query;

// A table model over a query for grids. Edits are written to the store at once (posted); a
// failed post is undone in the row and reported through postFailed(). Several models (and
// views) over the same query all follow its changes.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(Query* query, QObject* parent = nullptr);

    // Header role that answers a column's field name even when the header shows a label (the
    // grids look columns up by it).
    static constexpr int kFieldNameRole = Qt::UserRole + 100;

    Query* query() const { return m_query; }
    void setHeaderLabel(const QString& column, const QString& label);
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void setColumnReadOnly(const QString& column, bool readOnly = true);
    // Shows a Boolean column as a check box; an empty value shows unchecked, a click posts.
    void setCheckColumn(const QString& column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void postFailed(const QString& message);

private:
    QPointer<Query> m_query;
    QHash<QString, QString> m_labels;
    bool isCheckColumn(int column) const;

    QSet<QString> m_readOnlyColumns;
    QSet<QString> m_checkColumns;
    bool m_readOnly = false;
};

} // namespace dataset
