#pragma once

// A program folder in a temporary directory with a store made from the shipped schema and seed
// (keyed with the store key the notebook reads from KOLVEX_STORE_KEY), a fresh settings
// object, scripted message boxes and a data module that has not started yet.

#include "MessageService.h"
#include "ProgramFolder.h"
#include "StoreCreator.h"
#include "StoreKey.h"
#include "uCLS_Student.h"
#include "uDmMain.h"
#include "uIniOptions.h"

#include <QFile>
#include <QTemporaryDir>

struct DataModuleFixture {
    static QString script(const QString& name) {
        QFile file(QStringLiteral(KX_SOURCE_DIR "/resources/store/") + name);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    explicit DataModuleFixture(bool makeStore = true, const QString& extraSql = {}) {
        qputenv("KOLVEX_STORE_KEY", "fixturekey5097126450917264503972");
        ProgramFolder::overridePath(dir.path());
        storePath = dir.filePath(QStringLiteral("Varnok_SV5.db"));
        if (makeStore) {
            QStringList scripts{script("schema.sql"), script("seed.sql")};
            if (!extraSql.isEmpty())
                scripts << extraSql;
            dataset::createStore(storePath, dataset::storeKey(), scripts);
        }
        QFile::copy(QStringLiteral(KX_SOURCE_DIR "/resources/app/fields.txt"),
                    dir.filePath(QStringLiteral("fields.txt")));
        previousOptions = IniOptions;
        IniOptions = &options;
        dm = new TdmMain;
        dmMain = dm;
    }
    ~DataModuleFixture() {
        delete dm;
        dmMain = nullptr;
        delete CurStudent;
        CurStudent = nullptr;
        IniOptions = previousOptions;
        ProgramFolder::overridePath({});
    }
    // Points conMain at the store without the rest of the start-up.
    void connectOnly() {
        AppPath = ProgramFolder::path();
        IniOptions->LoadFromFile(AppPath + "conf_sv5.ini");
        dm->ConnectDatabase(dm->conMain, storePath);
    }

    QTemporaryDir dir;
    QString storePath;
    ScriptedMessageService messages;
    TIniOptions options;
    TIniOptions* previousOptions = nullptr;
    TdmMain* dm = nullptr;
};
