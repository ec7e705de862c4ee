#pragma once

// The upload server as the benchmarks run it: the real data module on 127.0.0.1 and a free port,
// a temporary program and upload folder, no viewer.

#include "../../tests/support/ProcessMemory.h"
#include "ProgramFolder.h"
#include "uDmUpload.h"
#include "uIniOptions.h"
#include "uSmUpload.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

class BenchServer {
public:
    BenchServer() {
        ProgramFolder::overridePath(folder.path());
        uploadDir = folder.filePath("up");
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        QFile conf(folder.filePath("conf_upload.ini"));
        conf.open(QIODevice::WriteOnly);
        conf.write(QString("[Sys]\nPort=%1\nUploadDir=%2\n").arg(port).arg(uploadDir).toUtf8());
        conf.close();
        options = std::make_unique<TIniOptions>();
        IniOptions = options.get();
        TsmUpload::setViewerHandOff({});
        module = std::make_unique<TdmUpload>("127.0.0.1");
        dmUpload = module.get();
    }
    ~BenchServer() {
        module.reset();
        dmUpload = nullptr;
        IniOptions = nullptr;
        ProgramFolder::overridePath({});
    }

    static QByteArray randomBytes(qsizetype size, quint32 seed) {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator generator(seed);
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        return bytes;
    }

    // Resident memory of this process in KiB (VmRSS or VmHWM).
    static long memoryKiB(const char* field) { return ProcessMemory::kib(field); }

    QTemporaryDir folder;
    QString uploadDir;
    int port = 0;
    std::unique_ptr<TIniOptions> options;
    std::unique_ptr<TdmUpload> module;
};
