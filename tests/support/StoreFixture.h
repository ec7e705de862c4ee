#pragma once

// An encrypted store in a temporary folder, for tests that need real tables: the shipped schema
// (and, when asked, the shipped seed rows), or exactly the tables the given scripts make.

#include "Connection.h"
#include "StoreCreator.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct StoreFixture {
    static QString key() { return QStringLiteral("fixturekey5097126450917264503972"); }
    static QString script(const QString& name) {
        QFile file(QStringLiteral(KX_SOURCE_DIR "/resources/store/") + name);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
    // A few plain tables with a column of every kind the data layer converts, for its own tests.
    static QStringList plainTables() {
        return {QStringLiteral(
            "create table tb_Ban (Id text primary key, BanJi text, RiQi_Update datetime);"
            "create table tb_Item (Id text primary key, Title text, Qty integer default 7,"
            " Done boolean, Doc blob);"
            "create table tb_Pack (Id text primary key, PID text, Title text);")};
    }

    explicit StoreFixture(bool withSeed = true, const QString& extraSql = {})
        : StoreFixture(shippedScripts(withSeed, extraSql)) {}
    explicit StoreFixture(const QStringList& scripts) {
        path = dir.filePath(QStringLiteral("Varnok_SV5.db"));
        dataset::createStore(path, key(), scripts);
    }

    // Points `con` at this store with its key.
    void attach(dataset::Connection& con) const {
        con.setDatabase(path);
        con.setKey(key());
    }

    QTemporaryDir dir;
    QString path;

private:
    static QStringList shippedScripts(bool withSeed, const QString& extraSql) {
        QStringList scripts{script(QStringLiteral("schema.sql"))};
        if (withSeed)
            scripts << script(QStringLiteral("seed.sql"));
        if (!extraSql.isEmpty())
            scripts << extraSql;
        return scripts;
    }
};
