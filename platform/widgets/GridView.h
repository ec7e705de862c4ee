#pragma once

#include "FilterCondition.h"

#include <QHash>
#include <QSet>
#include <QTableView>

class GridFilterModel;
class GridHeaderView;
class LayoutFile;
class QMenu;
class RowButtonsDelegate;
class UnboundColumnsModel;

// A grid over any flat item model (a proxy will do). "Records" are all rows of that model, in
// its own order; "rows shown" are those the grid's filters let through, in the grid's sort
// order. Column indexes are the grid's own: the tick column (when there is one) is column 0,
// the data model's columns follow, the operations column (when there is one) comes last.
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

    void setDataModel(QAbstractItemModel* model);
    QAbstractItemModel* dataModel() const;
    UnboundColumnsModel* gridModel() const { return m_unbound; }
    GridFilterModel* filterModel() const { return m_filter; }

    // Unbound columns.
    void setTickColumn(bool on, const QString& caption = {});
    int tickColumn() const;
    void setOperationsColumn(const QStringList& buttons, const QString& caption = {});
    int operationsColumn() const;
    bool isUnboundColumn(int column) const;

    // Records and rows shown.
    int recordCount() const;
    int shownRowCount() const;
    int recordOfShownRow(int shownRow) const;
    int shownRowOfRecord(int record) const; // -1 when a filter hides it
    QList<int> shownRecords() const;        // in the order shown
    QVariant value(int record, int column) const;
    QString displayText(int record, int column) const;
    bool setValue(int record, int column, const QVariant& value);
    bool removeRecord(int record);
    // Deletes the selected records (the focused one when none is selected) after asking
    // "删除数据吗?" for one or "删除所有选定的记录吗?" for several; false when there was
    // nothing to delete or the user said no. Ctrl+Del does this when deleting is allowed.
    bool deleteSelectedRecords();
    void setDeletingAllowed(bool on) { m_deletingAllowed = on; }
    int focusedRecord() const;
    // Writes the value of an open cell editor and closes it (before a batch reads the rows).
    void postEdit();
    void setFocusedRecord(int record);

    // Field names: the header's field-name role, else its text; compared without regard to case.
    QString fieldName(int column) const;
    int columnOfField(const QString& name) const;

    // Ticks.
    bool isTicked(int record) const;
    void setTicked(int record, bool ticked);
    // The tick column's toggle state (1: the next header click ticks, 0: it unticks).
    int tickHeaderState() const;
    void setTickHeaderState(int state);
    // Ticks or unticks every row shown; rows a filter hides keep their ticks.
    void setShownTicks(bool ticked);
    // setShownTicks by the header state, which then flips. A click on the tick column's header
    // does this by itself.
    void toggleTickColumn();

    // Filters shown as header buttons.
    void setColumnFilterable(int column, bool on);
    void applyColumnFilter(int column, const QStringList& values);
    void applyColumnCondition(int column, const ColumnCondition& condition);
    void clearColumnFilter(int column);
    // The filter drop-down: show all, the custom filter, blanks, non-blanks, then the values.
    QMenu* createFilterMenu(int column, QWidget* parent);
    // The custom filter dialog of a column; applies its condition when confirmed.
    void openCustomFilter(int column);
    // The header's menu: sorting, best fit, hiding the column, and the column chooser
    // (`column` -1: the chooser only).
    QMenu* createHeaderMenu(int column, QWidget* parent);
    QMenu* createColumnChooser(QWidget* parent);
    // A column the user may not show or hide through the column chooser (by field name, so it
    // holds across a new statement).
    void setColumnCustomizable(const QString& field, bool on);
    bool isColumnCustomizable(int column) const;

    // Looks.
    void setMultiSelect(bool on);
    // Header clicks sort by the clicked column unless turned off (the tick header still toggles).
    void setHeaderSorting(bool on) { m_headerSorting = on; }
    QList<int> selectedRecords() const;
    void setFixedRowHeight(int pixels);
    void setHeaderHeight(int pixels);
    // What the grid shows when no row is there to show: "<没有任何记录>".
    static QString emptyText();

    // Layout: widths, visibility and order of the columns, keyed by field name.
    void saveLayout(LayoutFile& file, const QString& section) const;
    void restoreLayout(const LayoutFile& file, const QString& section);

signals:
    void rowButtonClicked(int record, int button);
    void tickHeaderClicked();
    // Once per change of ticks by the user or by a whole-column toggle (not per row of it).
    void ticksChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor gridColour() const;
    QString columnCaption(int column) const;
    void sortBy(int column, Qt::SortOrder order);
    QString columnKey(int column) const;
    int columnOfKey(const QString& key) const;
    void onHeaderClicked(int column);
    void refreshHeaderTick();
    void bindButtons();

    UnboundColumnsModel* m_unbound;
    GridFilterModel* m_filter;
    GridHeaderView* m_header;
    RowButtonsDelegate* m_buttons = nullptr;
    int m_buttonsColumn = -1;
    QSet<QString> m_fixedColumns; // lower-case column keys kept out of the chooser
    QHash<int, int> m_shownWidths; // the last width of each column while it was shown
    bool m_headerSorting = true;
    bool m_bulkTicking = false;
    bool m_deletingAllowed = false;
};
