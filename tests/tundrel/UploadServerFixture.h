/*
 * Runs the upload server inside a test and talks to it over HTTP. The constructor builds folder,
 * configuration text, settings and server in that order, and the destructor takes them down in
 * reverse. Requests go out through post and get, while handed-off paths come back through a
 * callback into a mutex-guarded list. Settings and server sit in global pointers, so only one
 * fixture may be alive at a time.
 */
#pragma once

// A complete upload server in a program folder of its own: conf_upload.ini with an unused port and
// a temporary upload folder, the settings object, the data module listening on 127.0.0.1, and a
// viewer hand-off that records the paths instead of starting the viewer.

#include "../support/LoopbackPort.h"

#include "ProgramFolder.h"
#include "uDmUpload.h"
#include "uIniOptions.h"
#include "uSmUpload.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QTemporaryDir>

#include <httplib.h>

#include <memory>

inline void writeUploadConf(const QString& folder, const QString& body) {
    QFile conf(folder + "/conf_upload.ini");
    conf.open(QIODevice::WriteOnly);
    conf.write(body.toUtf8());
}

// Status 0 stands for no HTTP reply at all, such as a refused connection or a timeout.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

class UploadServerFixture {
public:
    explicit UploadServerFixture(const QString& extraSettings = {}) {
        ProgramFolder::overridePath(programFolder.path());
        uploadDir = programFolder.filePath(QStringLiteral("上传"));
        port = unusedLoopbackPort();
        // The two-argument arg fills %2 and %3 in one pass, so a percent sign in the folder path
        // is not taken for a placeholder. Extra settings land right after the [Sys] keys.
        writeUploadConf(
            programFolder.path(),
            QString("[Sys]\nPort=%1\nUploadDir=%2\n%3").arg(port).arg(uploadDir, extraSettings));
        IniOptions = new TIniOptions;
        TsmUpload::setViewerHandOff([this](const QString& path) {
            QMutexLocker locker(&lock);
            handedOff << path;
        });
        dmUpload = new TdmUpload("127.0.0.1");
    }
    ~UploadServerFixture() {
        delete dmUpload;
        dmUpload = nullptr;
        // The callback captures this, so it has to go before lock and handedOff are destroyed.
        TsmUpload::setViewerHandOff({});
        delete IniOptions;
        IniOptions = nullptr;
        ProgramFolder::overridePath({});
    }

    QString todayFolder() const {
        return QDir(uploadDir).filePath(QDate::currentDate().toString("yyyy_MM_dd"));
    }
    // Hidden files count too, so a leftover with a leading dot shows up; a folder that does not
    // exist gives an empty list.
    QStringList todayFiles() const {
        return QDir(todayFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QStringList paths() {
        QMutexLocker locker(&lock);
        return handedOff;
    }

    HttpAnswer post(const QString& method, const QByteArray& body) const {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(10, 0);
        client.set_write_timeout(10, 0);
        const auto reply = client.Post(("/API/TSmUpload/" + method).toStdString(),
                                       body.toStdString(), "application/json");
        return reply ? HttpAnswer{reply->status, QByteArray::fromStdString(reply->body)}
                     : HttpAnswer{};
    }
    HttpAnswer post(const QString& method, const QJsonObject& body) const {
        return post(method, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    HttpAnswer get(const QByteArray& path) const {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(10, 0);
        const auto reply = client.Get(("/API/TSmUpload/" + path).toStdString());
        return reply ? HttpAnswer{reply->status, QByteArray::fromStdString(reply->body)}
                     : HttpAnswer{};
    }

    QTemporaryDir programFolder;
    QString uploadDir;
    int port = 0;

private:
    QMutex lock;
    QStringList handedOff;
};
