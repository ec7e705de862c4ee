#pragma once

#include <QStringList>
#include <QVariantList>
#include <functional>

class ClientDataSet;
namespace dataset {
class Query;
class QueryModel;
} // namespace dataset

// The query half of the shared routines (the rest is in uWinPublic.h).

// Gives the query the new statement and its values and opens it again (Query::reopen). The
// grids over it are reset once in every case; a failing statement throws DatabaseError to the
// caller and leaves the query closed.
void RefreshQuery(dataset::Query& query, const QString& sql, const QVariantList& values = {});

// Closes the client dataset, names the data-service provider it reads from, hands over the
// values the provider's fixed query takes and opens it again over the data module's client.
// A failure (RemoteError) reaches the caller and leaves the dataset closed.
void RefreshClientData(ClientDataSet& ClientDataSet, const QString& ProviderName,
                       const QVariantList& values = {});

// Display labels from "field=label" lines (fields.txt): every field of the model's query that has
// a line, its name compared without regard to case, shows that label. Lines that name no field,
// and fields without a line, change nothing.
void SetFieldLabels(dataset::QueryModel& model, const QStringList& labels);

// Runs `work` inside an event handler: a store error it throws is shown in an error box and ends
// the handler, so the window stays usable. False after such an error.
bool showingStoreErrors(const std::function<void()>& work);
