/*
 * Ties the server's life to one object: the constructor loads the settings, registers the methods
 * and starts listening, and the destructor stops the server before it saves the settings. Both go
 * through the global IniOptions, so that has to exist before this object and outlive it.
 */
#include "uDmUpload.h"

#include "ProgramFolder.h"
#include "uIniOptions.h"
#include "uSmUpload.h"
#include "uWinPublic.h"

TdmUpload* dmUpload = nullptr;
QString AppPath;

TdmUpload::TdmUpload(const QString& listenAddress, QObject* parent)
    : QObject(parent), m_listenAddress(listenAddress), m_server(QStringLiteral("API")) {
    DataModuleCreate();
}

TdmUpload::~TdmUpload() {
    DataModuleDestroy();
}

QString TdmUpload::settingsFile() {
    return AppPath + QStringLiteral("conf_upload.ini");
}

void TdmUpload::publishMethods() {
    const QString cls = QStringLiteral("TsmUpload");
    m_server.addMethod(cls, QStringLiteral("EchoString"), [](const RestCall& call) {
        return TsmUpload().EchoString(call.argument(0));
    });
    m_server.addMethod(cls, QStringLiteral("ReverseString"), [](const RestCall& call) {
        return TsmUpload().ReverseString(call.argument(0));
    });
    // The picture methods read their bodies themselves, straight from the text as sent.
    const auto raw = [this, &cls](const QString& name, QString (TsmUpload::*method)(const QByteArray&)) {
        // The stored handler captures just the member pointer, by value; `cls` is a local of
        // publishMethods() and is gone by the time a call arrives.
        m_server.addMethod(
            cls, name, [method](const RestCall& call) { return (TsmUpload().*method)(call.rawBody); },
            RestServer::BodyForm::Raw);
    };
    raw(QStringLiteral("UpdateUpload"), &TsmUpload::UpdateUpload);
    raw(QStringLiteral("UpdateUploadJSONArray"), &TsmUpload::UpdateUploadJSONArray);
    raw(QStringLiteral("UpdateUploadMulti"), &TsmUpload::UpdateUploadMulti);
}

void TdmUpload::DataModuleCreate() {
    // Set first, since settingsFile() is built from it.
    AppPath = ProgramFolder::path();
    // A failed load only warns; start-up goes on with the values IniOptions holds.
    if (!IniOptions->LoadFromFile(settingsFile()))
        ShowWarning(IniOptions->lastError());
    publishMethods();
    const int port = IniOptions->SysPort;
    // A port the server cannot take is shown to the user rather than served somewhere else.
    if (port < 1 || port > 65535) {
        m_serverError =
            QStringLiteral("端口 %1 无效，端口须在 1–65535 之间；上传服务未启动。").arg(port);
        // The object lives on without a running server, and its destructor still saves the
        // settings.
        return;
    }
    if (!m_server.start(m_listenAddress, port, &m_serverError))
        m_serverError += QStringLiteral("；上传服务未启动。");
}

void TdmUpload::DataModuleDestroy() {
    m_server.stop();
    if (!IniOptions->SaveToFile(settingsFile()))
        ShowError(IniOptions->lastError());
}
