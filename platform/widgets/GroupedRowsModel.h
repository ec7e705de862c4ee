#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

// The rows of a table model with a heading row before each run of rows that share the value of
// one column, as a grid grouped by that column shows them ("年级：初一" over that grade's rows).
// The rows keep the source's order; a caller that wants one heading per value sorts by it first.
// Headings cannot be chosen (no item flags), answer their text in every column for display and
// nothing for the other roles, so a lookup over this model never takes a heading for a row.
class GroupedRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GroupedRowsModel(QObject* parent = nullptr);

    // The group column is found by name among the source's header data of `nameRole`, anew on
    // every change of the source (its columns may change with each refill).
    void setSource(QAbstractItemModel* source, const QString& groupColumn, int nameRole);

    bool isHeading(int row) const;
    // The source row shown at `row`; -1 for a heading.
    int sourceRow(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void beginRebuild();
    void rebuild();
    int groupColumn() const;

    QPointer<QAbstractItemModel> m_source;
    QString m_groupName;
    int m_nameRole = Qt::DisplayRole;
    // Per shown row: the source row, or -1 - n for the heading of group value n.
    QList<int> m_rows;
    QStringList m_headings;
    bool m_rebuilding = false;
};
