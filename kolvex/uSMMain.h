#pragma once

#include "RemoteSessionHandler.h"

#include <QString>
#include <memory>

namespace dataset {
class Connection;
}
struct TsmProvider;

// The server module of one client session of the data service: its own read-only connection
// to the question store and the seven providers, each a fixed query whose placeholders take
// only the values the client sends, bound. Made and used on the session's thread.
class TsmMain : public RemoteSessionHandler {
public:
    // `databaseFile` is the program folder's store; the key is the main connection's.
    explicit TsmMain(const QString& databaseFile);
    ~TsmMain() override;

    // Opens conMain with OpenDatabase; a store that does not open leaves the module without one,
    // and every request then answers with the reason.
    void DSServerModuleCreate();
    bool OpenDatabase();
    static QString SayHello();

    QString hello() override { return SayHello(); }
    // Provider names are matched without regard to case; an unknown one, or the wrong number of
    // values, is an error answer.
    void request(const QString& provider, const QVariantList& values, RowSink& sink) override;

    // The values a class list request is split into, so no statement passes the store's limit.
    static constexpr int kNamesPerStatement = 500;

    std::unique_ptr<dataset::Connection> conMain;

private:
    void run(const TsmProvider& provider, const QString& condition, const QVariantList& values,
             RowSink& sink, bool& begun);

    QString m_databaseFile;
    QString m_openError;
};
