// Build tool: makes an encrypted question store from SQL scripts.
//   kx_make_store <output.db> <script.sql>...
// The new store is written beside the output under a temporary name and renamed into place, so
// an interrupted build never leaves half a store.

#include "DatabaseError.h"
#include "StoreCreator.h"
#include "StoreKey.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

using dataset::DatabaseError;
using dataset::createStore;
using dataset::storeKey;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kx_make_store <output.db> <script.sql>...\n");
        return 2;
    }
    const QString output = args.first();
    QStringList scripts;
    for (const QString& name : args.mid(1)) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "kx_make_store: cannot read %s\n", qPrintable(name));
            return 1;
        }
        scripts << QString::fromUtf8(file.readAll());
    }
    const QString temporary = output + QStringLiteral(".new");
    QFile::remove(temporary);
    try {
        createStore(temporary, storeKey(), scripts);
    } catch (const DatabaseError& error) {
        std::fprintf(stderr, "kx_make_store: %s\n", error.what());
        return 1;
    }
    QFile::remove(output);
    if (!QFile::rename(temporary, output)) {
        std::fprintf(stderr, "kx_make_store: cannot write %s\n", qPrintable(output));
        QFile::remove(temporary);
        return 1;
    }
    return 0;
}
