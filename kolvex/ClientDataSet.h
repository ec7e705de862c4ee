#pragma once

#include "Query.h"

class RemoteClient;

// A client dataset of the data service: the rows one provider of the other machine answered,
// held as a read-only row set that grids, trees and the batch append read like any query.
// The rows are outside input: their total size is bounded.
class ClientDataSet : public dataset::Query {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = qint64(1) << 30;

    explicit ClientDataSet(RemoteClient* client, QObject* parent = nullptr);

    void setProviderName(const QString& name) { m_providerName = name; }
    QString providerName() const { return m_providerName; }
    void setRequestValues(const QVariantList& values) { m_requestValues = values; }
    QVariantList requestValues() const { return m_requestValues; }

    // Asks the provider for its rows and opens on them; a failure (RemoteError) leaves the
    // dataset closed.
    void openRemote();

private:
    RemoteClient* m_client;
    QString m_providerName;
    QVariantList m_requestValues;
};
