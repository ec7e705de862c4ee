#pragma once

#include <QString>
#include <QStringList>

namespace dataset {
class Query;
}

// Plan rows (tb_plan) as the plan manager and the bank navigation change them, through a plan
// query ordered newest first.

// Today as a plan's date and in its default name.
QString planDateText();

// Writes `name` and today's date into the plan at `record`, or into a new plan (with a new Id
// and no questions) when `record` is negative. The query is read again so the plan takes its
// place by date; it stays the query's current row. The plan's Id, or empty when the store
// failed (the error was shown).
QString storePlan(dataset::Query& plans, int record, const QString& name);
// Deletes the plan at `record` (its questions stay); false when the store failed.
bool deletePlan(dataset::Query& plans, int record);

namespace dataset {
class Connection;
}

// A plan's IDS text with the questions (plain ids) added after the ones it holds, each once, or
// with them removed; the other items keep their order and their writing. Items are quoted SQL
// texts joined by commas without blanks.
QString changedPlanIds(const QString& ids, const QStringList& questionIds, bool addMode);
// The same written to the plan with id `planId`, read and written in one transaction; a missing
// plan or a store error throws DatabaseError and changes nothing.
void updatePlanIds(dataset::Connection& connection, const QString& planId,
                   const QStringList& questionIds, bool addMode);
