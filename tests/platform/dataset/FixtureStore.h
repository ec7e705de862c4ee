#pragma once

#include "Connection.h"
#include "StoreCreator.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A small encrypted store in a temporary folder, built from the given scripts.
struct FixtureStore {
    static QString key() { return QStringLiteral("testkey0123456789"); }

    explicit FixtureStore(const QStringList& scripts = {defaultSchema()}) {
        path = dir.filePath(QStringLiteral("store.db"));
        createStore(path, key(), scripts);
    }
    static QString defaultSchema() {
        return QStringLiteral(
            "create table tb_Ban (Id text primary key, BanJi text, RiQi_Update datetime);"
            "create table tb_Item (Id text primary key, Title text, Qty integer default 7,"
            " Done boolean, Doc blob);"
            "create table tb_Pack (Id text primary key, PID text, Title text);");
    }
    // Points `con` at this store with its key.
    void attach(Connection& con) const {
        con.setDatabase(path);
        con.setKey(key());
    }

    QTemporaryDir dir;
    QString path;
};
