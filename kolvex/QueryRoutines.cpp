/*
 * Helpers around datasets for the forms: reopening a query, asking a remote provider for rows,
 * putting labels on columns, and turning store errors into a message and a false result.
 */
#include "QueryRoutines.h"

#include "ClientDataSet.h"

#include "DatabaseError.h"
#include "Query.h"
#include "QueryModel.h"
#include "uWinPublic.h"

using dataset::DatabaseError;
using dataset::Query;
using dataset::QueryModel;

void RefreshQuery(Query& query, const QString& sql, const QVariantList& values) {
    query.reopen(sql, values);
}

namespace {

// The label of `field` in "name=label" lines: the first line of that name wins.
QString labelOf(const QStringList& labels, const QString& field, bool* found) {
    for (const QString& line : labels) {
        // A line without "=" or with nothing before it is passed over. Only the first "=" splits,
        // so "Sum=a=b" labels Sum with "a=b".
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && line.left(equals).compare(field, Qt::CaseInsensitive) == 0) {
            *found = true;
            return line.mid(equals + 1);
        }
    }
    *found = false;
    return {};
}

} // namespace

void SetFieldLabels(QueryModel& model, const QStringList& labels) {
    if (!model.query())
        return;
    // A column without a line keeps its header. The flag is needed because "Id=" is a valid line
    // with an empty label.
    for (const QString& field : model.query()->columnNames()) {
        bool found = false;
        const QString label = labelOf(labels, field, &found);
        if (found)
            model.setHeaderLabel(field, label);
    }
}

void RefreshClientData(ClientDataSet& ClientDataSet, const QString& ProviderName,
                       const QVariantList& values) {
    // Closed before the request changes, so old rows are not left on show under the new provider
    // if opening fails.
    ClientDataSet.close();
    ClientDataSet.setProviderName(ProviderName);
    ClientDataSet.setRequestValues(values);
    ClientDataSet.openRemote();
}

bool showingStoreErrors(const std::function<void()>& work) {
    try {
        work();
        // Only DatabaseError becomes a false result; any other exception passes on to the caller.
        return true;
    } catch (const DatabaseError& error) {
        ShowError(error.message());
        return false;
    }
}
