#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// Where a provider puts its answer: the column names once, then the rows one by one, so a
// large answer is sent while it is read and never held whole in memory.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void begin(const QStringList& columns) = 0;
    virtual void row(const QVariantList& values) = 0;
};

// The server's work for one logged-in client, made on that client's thread when its login has
// been accepted and destroyed on it when the client goes.
class RemoteSessionHandler {
public:
    virtual ~RemoteSessionHandler() = default;
    // The greeting answered to a ping.
    virtual QString hello() = 0;
    // Answers one request by the provider's name. Any exception becomes an error answer with
    // its text; the session goes on.
    virtual void request(const QString& provider, const QVariantList& values, RowSink& sink) = 0;
};
