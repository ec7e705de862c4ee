/*
 * Builds a grid over the caller's model and keeps its bound columns hidden except one, also after
 * the model is reset.
 */
#include "TickListGrid.h"

#include "GridView.h"
#include "Query.h"
#include "QueryModel.h"

#include <QHeaderView>

using dataset::QueryModel;

GridView* createTickListGrid(QueryModel* model, const QString& field, const QString& caption,
                             QWidget* parent) {
    model->setReadOnly(true);
    model->setHeaderLabel(field, caption);
    auto* view = new GridView(parent);
    view->setDataModel(model);
    view->setTickColumn(true);
    view->setMultiSelect(true);
    view->horizontalHeader()->setStretchLastSection(true);
    const auto showOnlyField = [view, field] {
        // Unbound columns belong to no field, so their visibility is left alone.
        for (int column = 0; column < view->model()->columnCount(); ++column)
            if (!view->isUnboundColumn(column))
                view->setColumnHidden(
                    column, view->fieldName(column).compare(field, Qt::CaseInsensitive) != 0);
    };
    showOnlyField();
    // A reset can bring other columns; with the view as context the connection ends with the grid.
    QObject::connect(model, &QAbstractItemModel::modelReset, view, showOnlyField);
    return view;
}
