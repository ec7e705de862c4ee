/*
 * Shared helpers for grids with a tick column, for query fields and for trees. The batch routines
 * first collect the ticked records among the rows shown and then pass their change to
 * runAsOneChange, which puts it in a transaction when the grid's query has a connection and reads
 * the rows again after a failure. Having nothing ticked counts as success. Records are addressed
 * by number, so a change that removes rows has to mind the order.
 */
#include "uDevPublic.h"

#include "DatabaseError.h"
#include "GridView.h"
#include "IdTreeModel.h"
#include "Query.h"
#include "QueryModel.h"
#include "Transaction.h"
#include "TreeList.h"
#include "uWinPublic.h"

#include <functional>

using dataset::DatabaseError;
using dataset::Query;
using dataset::QueryModel;
using dataset::Transaction;

namespace {
bool hasRows(const GridView* view) {
    return view && view->recordCount() > 0;
}

// The ticked rows shown, as records, last shown row first.
QList<int> tickedShownRecords(const GridView* view, int tickIndex) {
    // Ticked rows that the view currently does not show are left out, so a batch never touches a
    // row the user cannot see listed.
    QList<int> records;
    if (!hasRows(view))
        return records;
    const QList<int> shown = view->shownRecords();
    for (auto it = shown.crbegin(); it != shown.crend(); ++it)
        if (view->value(*it, tickIndex).toBool())
            records.append(*it);
    return records;
}

// Null when the grid is fed by another kind of model; callers then fall back to the view's own
// functions.
QueryModel* queryModelOf(const GridView* view) {
    return qobject_cast<QueryModel*>(view->dataModel());
}

// Runs a batch of row changes as one change of the store: all of it or, on an error, none of it
// (the rows are read again and the error is shown).
bool runAsOneChange(GridView* view, const std::function<bool()>& change) {
    QueryModel* model = queryModelOf(view);
    // Without a connection there is no transaction, so changes made before a failure stay.
    if (!model || !model->query()->connection())
        return change();
    Query* query = model->query();
    QString failure;
    // A failed post is announced by a signal, not only by an exception, so its message is
    // collected here for the decision below.
    const auto onFailure = QObject::connect(model, &QueryModel::postFailed,
                                            [&](const QString& message) { failure = message; });
    bool ok = false;
    try {
        Transaction transaction(*query->connection());
        // change() has to stand first: failure is filled while it runs, so testing the text
        // earlier would miss every message.
        ok = change() && failure.isEmpty();
        if (ok)
            transaction.commit();
    } catch (const DatabaseError& error) {
        failure = error.message();
    }
    // The slot refers to the local failure text and must not outlive this call.
    QObject::disconnect(onFailure);
    if (!ok) {
        // The transaction ended with the try block, uncommitted, so this reads the stored state
        // and discards what the failed batch left in the rows.
        query->refresh();
        if (!failure.isEmpty())
            ShowError(failure);
    }
    return ok;
}

bool deleteRecord(GridView* view, int record) {
    QueryModel* model = queryModelOf(view);
    if (model && model->query()->isEditable()) {
        // deleteCurrent works on the query's current row, so the query is moved to the record
        // first.
        model->query()->setRecNo(record);
        model->query()->deleteCurrent();
        return true;
    }
    return view->removeRecord(record);
}
} // namespace

// Doubles each quote inside the text: O'Brien becomes 'O''Brien'. An empty text becomes ''.
QString quotedSqlText(const QString& text) {
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// The search starts after startIndex: 4 begins at node 5, and a negative value begins at node 0.
// It does not wrap round, and without a match the focus stays where it was.
void FindTreeNodeText(TreeList* tree, int column, const QString& text, int startIndex) {
    if (!tree || text.isEmpty())
        return;
    const int count = tree->absoluteCount();
    const int first = startIndex < 0 ? 0 : startIndex + 1;
    for (int i = first; i < count; ++i) {
        const QModelIndex node = tree->absoluteNode(i);
        if (tree->displayText(node, column).contains(text, Qt::CaseSensitive)) {
            tree->setFocusedNode(node);
            return;
        }
    }
}

// The caller owns finding and passes it to each call. The first search starts at the top and sets
// it, even without a match; later ones continue after the focused node. It is never reset here, so
// the caller does that to start over.
void findNextTreeNode(TreeList* tree, int column, const QString& text, bool& finding) {
    if (!tree || tree->absoluteCount() == 0)
        return;
    if (!finding) {
        FindTreeNodeText(tree, column, text, kFindFromFirstNode);
        finding = true;
        return;
    }
    FindTreeNodeText(tree, column, text, tree->treeModel()->absoluteIndexOf(tree->focusedNode()));
}

// Answers -1 only when nothing is focused and the view is empty. The view must not be null.
int focusedOrFirstRecord(const GridView* view) {
    const int record = view->focusedRecord();
    if (record >= 0)
        return record;
    return view->recordCount() > 0 ? 0 : -1;
}

void ToggleCheckColumn(GridView* view, int tickColumn) {
    if (hasRows(view) && tickColumn == view->tickColumn())
        view->toggleTickColumn();
}

// Without keys this sets the ticks of the rows shown. With keys it goes through all records, shown
// or not, and changes only those whose key is listed, so an empty list changes nothing.
void SetCheckColumn(GridView* view, int tickIndex, bool value, int keyIndex,
                    const QStringList* keys) {
    if (!hasRows(view) || tickIndex != view->tickColumn())
        return;
    if (!keys) {
        view->setShownTicks(value);
        return;
    }
    // Holds back repainting until all ticks are set.
    view->setUpdatesEnabled(false);
    for (int record = 0; record < view->recordCount(); ++record)
        if (keys->contains(view->value(record, keyIndex).toString()))
            view->setTicked(record, value);
    view->setUpdatesEnabled(true);
}

// Moves the dataset's own cursor and leaves it at the end; a caller that needs its position must
// restore it.
QStringList GetFieldValues(Query& dataset, const QString& fieldName, bool quoted) {
    QStringList values;
    for (dataset.first(); !dataset.eof(); dataset.next()) {
        const QString text = dataset.text(fieldName);
        values.append(quoted ? quotedSqlText(text) : text);
    }
    return values;
}

QStringList GetColumnValues(GridView* view, int tickIndex, int valueIndex, bool onlyTicked,
                            bool quoted) {
    QStringList values;
    if (!hasRows(view))
        return values;
    for (int record : view->shownRecords()) {
        const QVariant value = view->value(record, valueIndex);
        // A null value is dropped when only ticked rows are wanted; otherwise it stays as an empty
        // text, so the list matches the rows shown one for one.
        if (onlyTicked && (value.isNull() || !view->value(record, tickIndex).toBool()))
            continue;
        const QString text = value.isNull() ? QString() : value.toString();
        values.append(quoted ? quotedSqlText(text) : text);
    }
    return values;
}

bool DeleteCheckedRecords(GridView* view, int tickIndex) {
    const QList<int> records = tickedShownRecords(view, tickIndex);
    if (records.isEmpty())
        return true;
    // Last shown row first is not always last record first; deleting from the highest record
    // keeps the other records' numbers valid.
    QList<int> descending = records;
    // For records 2, 5 and 7 the order is 7, 5, 2. Deleting 2 first would turn 5 into 4, and the
    // next deletion would hit the wrong row.
    std::sort(descending.begin(), descending.end(), std::greater<int>());
    return runAsOneChange(view, [&] {
        for (int record : descending)
            if (!deleteRecord(view, record))
                return false;
        return true;
    });
}

bool SetCheckedRecordsFields(GridView* view, int tickIndex, const FieldAssignments& assignments) {
    const QList<int> records = tickedShownRecords(view, tickIndex);
    if (records.isEmpty() || assignments.isEmpty())
        return true;
    // All field names are resolved before the first write, so an unknown one stops the call with
    // nothing changed.
    QList<QPair<int, QVariant>> columns;
    for (const auto& [field, value] : assignments) {
        const int column = view->columnOfField(field);
        if (column < 0) {
            ShowError(QStringLiteral("列表中没有字段“%1”。").arg(field));
            return false;
        }
        columns.append({column, value});
    }
    return runAsOneChange(view, [&] {
        for (int record : records)
            for (const auto& [column, value] : columns)
                if (!view->setValue(record, column, value))
                    return false;
        return true;
    });
}

bool AddToCheckedRecordsField(GridView* view, int tickIndex, int valueIndex, int amount) {
    const QList<int> records = tickedShownRecords(view, tickIndex);
    if (records.isEmpty())
        return true;
    return runAsOneChange(view, [&] {
        for (int record : records) {
            // A null or non-numeric value reads as 0, so the field then becomes the amount itself.
            // A negative amount subtracts: 7 with -2 gives 5.
            const qlonglong now = view->value(record, valueIndex).toLongLong();
            if (!view->setValue(record, valueIndex, now + amount))
                return false;
        }
        return true;
    });
}

// False covers a missing node, a refused question and a failed deletion alike, so callers cannot
// tell them apart.
bool DeleteFocusedTreeNode(TreeList* tree) {
    // Without a focused node there is nothing to delete, so nothing to ask either.
    const QModelIndex focused = tree ? tree->focusedNode() : QModelIndex();
    if (!focused.isValid() || AskYesNo(QStringLiteral("是否确认要删除当前记录?")) != IDYES)
        return false;
    return tree->deleteSubtree(focused);
}
