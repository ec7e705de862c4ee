#pragma once

#include <QString>

class GridView;
class QWidget;
namespace dataset {
class QueryModel;
}

// A read-only grid with a tick column over a query, in which the user picks rows: it shows only
// `field`, under `caption`, also after the query was read with another statement.
GridView* createTickListGrid(dataset::QueryModel* model, const QString& field,
                             const QString& caption, QWidget* parent);
