#pragma once

// A question store made from the shipped schema (and, when asked, the shipped seed rows) in a
// temporary folder, for tests that need real tables.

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

    explicit StoreFixture(bool withSeed = true, const QString& extraSql = {}) {
        path = dir.filePath(QStringLiteral("Varnok_SV5.db"));
        QStringList scripts{script(QStringLiteral("schema.sql"))};
        if (withSeed)
            scripts << script(QStringLiteral("seed.sql"));
        if (!extraSql.isEmpty())
            scripts << extraSql;
        createStore(path, key(), scripts);
    }
    QTemporaryDir dir;
    QString path;
};
