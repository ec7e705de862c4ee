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

    bool isServing() const { return m_server.isRunning(); }
    int servingPort() const { return m_server.port(); }
    // Why the server does not run (Chinese), empty while it serves.
    QString serverError() const { return m_serverError; }
    RestServer& server() { return m_server; }

    static QString settingsFile();

private:
    void DataModuleCreate();
    void DataModuleDestroy();
    void publishMethods();

    QString m_listenAddress;
    RestServer m_server;
    QString m_serverError;
};

extern TdmUpload* dmUpload;
// The program folder with a trailing "/", set when the data module is created.
extern QString AppPath;
