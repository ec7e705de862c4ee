/*
 * Reads a provider's whole answer into local lists and opens the dataset from them only after the
 * fetch has ended. Closing comes first, so a failed fetch leaves no old rows showing.
 */
#include "ClientDataSet.h"

#include "RemoteClient.h"
#include "RemoteError.h"

using dataset::Query;

ClientDataSet::ClientDataSet(RemoteClient* client, QObject* parent)
    : Query(nullptr, parent), m_client(client) {}

void ClientDataSet::openRemote() {
    close();
    QStringList columns;
    QList<QVariantList> rows;
    qint64 bytes = 0;
    try {
        m_client->fetch(
            m_providerName, m_requestValues,
            [&columns](const QStringList& names, const QStringList&) {
                if (columns.isEmpty())
                    columns = names;
            },
            [&](const QVariantList& row) {
                // An estimate of memory use: byte arrays count their size, other values two bytes
                // per UTF-16 unit, so "abc" adds 6.
                for (const QVariant& value : row)
                    bytes += value.typeId() == QMetaType::QByteArray ? value.toByteArray().size()
                                                                     : value.toString().size() * 2;
                // Throwing from the row callback ends the fetch before this row is stored.
                if (bytes > kMaxBytes)
                    throw RemoteError(QStringLiteral("远程数据过大（超过 1 GB），已停止读取"),
                                      RemoteError::Protocol);
                rows << row;
            });
    } catch (const RemoteError& error) {
        // An answer abandoned half-way leaves the rest of it on the line.
        if (error.kind() == RemoteError::Protocol)
            m_client->disconnectFromServer();
        throw;
    }
    openRows(columns, std::move(rows));
}
