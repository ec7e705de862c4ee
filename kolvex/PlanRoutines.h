#pragma once

#include <QString>

class Query;

// Plan rows (tb_plan) as the plan manager and the bank navigation change them, through a plan
// query ordered newest first.

// Today as a plan's date and in its default name.
QString PlanDateText();

// Writes `name` and today's date into the plan at `record`, or into a new plan (with a new Id
// and no questions) when `record` is negative. The query is read again so the plan takes its
// place by date; it stays the query's current row. The plan's Id, or empty when the store
// failed (the error was shown).
QString StorePlan(Query& plans, int record, const QString& name);
// Deletes the plan at `record` (its questions stay); false when the store failed.
bool DeletePlan(Query& plans, int record);
