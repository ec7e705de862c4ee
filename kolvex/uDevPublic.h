#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class GridView;
namespace dataset {
class Query;
}
class TreeList;

// Routines on grids, tree lists and datasets that several modules share. The batch routines act
// on the rows a grid shows: a ticked row that a filter hides is never deleted or changed.

// Focuses the first node whose text in `column` contains `text`, case-sensitively, searching
// from the first node (startIndex kFindFromFirstNode, or any negative value) or from the node
// after the absolute index startIndex, usually the focused one, so that a search goes on past a
// match in the very first node. Nodes are taken depth-first, collapsed ones included. Nothing
// happens after the last node: no wrap-around, no message when nothing matches.
constexpr int kFindFromFirstNode = -1;
void FindTreeNodeText(TreeList* tree, int column, const QString& text, int startIndex);

// The focused record; the first one while none is focused; -1 without records.
int focusedOrFirstRecord(const GridView* view);

// The "查找" button of a pack search box: nothing while the tree is empty; the first press
// (finding false) searches from the first node and sets finding, later presses go on after the
// focused node. The box's text changing should clear finding.
void findNextTreeNode(TreeList* tree, int column, const QString& text, bool& finding);

// The tick column's header click: ticks every row shown, or unticks them, by the header state.
void ToggleCheckColumn(GridView* view, int tickColumn);
// Without keys: every row shown gets `value`. With keys: every record whose key column text is
// one of them (a filter does not matter, so picks survive a reload).
void SetCheckColumn(GridView* view, int tickIndex, bool value, int keyIndex = -1,
                    const QStringList* keys = nullptr);

// The field's value of every record as text, quoted for SQL when asked; the dataset is left at
// its end.
QStringList GetFieldValues(dataset::Query& dataset, const QString& fieldName, bool quoted);
// The value column of the rows shown, in their order; with onlyTicked, only ticked rows with a
// value. Quoted for SQL when asked.
QStringList GetColumnValues(GridView* view, int tickIndex, int valueIndex, bool onlyTicked,
                            bool quoted);

// Field assignments as (field name, value) pairs: a value is stored whole, commas and quotes
// included.
using FieldAssignments = QList<QPair<QString, QVariant>>;

// Delete / change the ticked rows shown, last to first. On a store error nothing is changed,
// the error is shown and the result is false.
bool DeleteCheckedRecords(GridView* view, int tickIndex);
bool SetCheckedRecordsFields(GridView* view, int tickIndex, const FieldAssignments& assignments);
bool AddToCheckedRecordsField(GridView* view, int tickIndex, int valueIndex, int amount);

// Asks "是否确认要删除当前记录?" and deletes the focused node with its whole subtree. False on
// No, without a focused node (nothing is asked then), or when the store refused.
bool DeleteFocusedTreeNode(TreeList* tree);

// An SQL text literal: single quotes around, inner single quotes doubled.
QString quotedSqlText(const QString& text);
