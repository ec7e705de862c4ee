#pragma once

#include "RestServer.h"

#include <QObject>
#include <QString>

// The server data module: loads conf_upload.ini, publishes TsmUpload's methods under
// "/API/TSmUpload/" on port SysPort, and writes conf_upload.ini when it is destroyed.
class TdmUpload : public QObject {
    Q_OBJECT
public:
    // Phones reach the server on the LAN; tests pass the loopback address.
    explicit TdmUpload(const QString& listenAddress = QStringLiteral("0.0.0.0"),
                       QObject* parent = nullptr);
    ~TdmUpload() override;

    bool isServing() const { return server_.isRunning(); }
    int servingPort() const { return server_.port(); }
    // Why the server does not run (Chinese), empty while it serves.
    QString serverError() const { return serverError_; }
    RestServer& server() { return server_; }

    static QString settingsFile();

private:
    void DataModuleCreate();
    void DataModuleDestroy();
    void publishMethods();

    QString listenAddress_;
    RestServer server_;
    QString serverError_;
};

extern TdmUpload* dmUpload;
// The program folder with a trailing "/", set when the data module is created.
extern QString AppPath;
