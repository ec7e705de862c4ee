#pragma once

// What the data service's benchmarks share: a store made from the shipped schema under the
// benchmarks' key, and the service over it on loopback (the server module of the notebook,
// the password "bench" for the user "Admin").

#include "RemoteServer.h"
#include "StoreCreator.h"
#include "uSMMain.h"

#include <QFile>
#include <QHostAddress>
#include <QString>

#include <memory>

namespace RemoteBench {

inline const QString kKey = QStringLiteral("benchkey0123456789");
inline const QString kPassword = QStringLiteral("bench");

inline QString schema() {
    QFile file(QStringLiteral(KX_SOURCE_DIR "/resources/store/schema.sql"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// An empty store at `path`, keyed as the service's sessions open it.
inline void createEmptyStore(const QString& path) {
    qputenv("KOLVEX_STORE_KEY", kKey.toUtf8());
    dataset::createStore(path, kKey, {schema()});
}

// Starts `server` on a free loopback port over the store `path`; false when it cannot listen.
inline bool serve(RemoteServer& server, const QString& path) {
    server.setAddress(QHostAddress::LocalHost);
    server.setConnectCheck([](const LoginRequest& request) {
        return request.passwordMatches(kPassword) && request.userName() == QLatin1String("Admin");
    });
    server.setSessionFactory([path] {
        auto module = std::make_unique<TsmMain>(path);
        module->DSServerModuleCreate();
        return module;
    });
    return server.start(0).isEmpty();
}

} // namespace RemoteBench
