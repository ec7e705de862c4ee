#include "uSmUpload.h"

#include "Base64Text.h"
#include "JsonByteArrayReader.h"
#include "RestServer.h"
#include "UploadStore.h"
#include "uIniOptions.h"
#include "uSendText.h"

#include <QJsonArray>
#include <QMutex>
#include <QThread>

namespace {

QMutex handOffLock;
TsmUpload::HandOff& handOffTarget() {
    static TsmUpload::HandOff target = [](const QString& path) { SendText(path); };
    return target;
}

QJsonValue member(const QJsonObject& jo, const QString& name) {
    const QJsonValue value = jo.value(name);
    if (value.isUndefined())
        throw RestError(QStringLiteral("请求缺少成员 \"%1\"").arg(name), 400);
    return value;
}

QJsonValue textValue(const QJsonObject& jo, const QString& name) {
    const QJsonValue value = member(jo, name);
    if (!value.isString())
        throw RestError(QStringLiteral("成员 \"%1\" 应为文本").arg(name), 400);
    return value;
}

QString textMember(const QJsonObject& jo, const QString& name) {
    return textValue(jo, name).toString();
}

QJsonArray arrayMember(const QJsonObject& jo, const QString& name) {
    const QJsonValue value = member(jo, name);
    if (!value.isArray())
        throw RestError(QStringLiteral("成员 \"%1\" 应为数组").arg(name), 400);
    return value.toArray();
}

QByteArray decodeBase64(const QJsonValue& value) {
    const auto decoded = Base64Text::decode(value.toString());
    if (!decoded)
        throw RestError(QStringLiteral("文件内容不是有效的 Base64 编码"), 400);
    return *decoded;
}

} // namespace

void TsmUpload::setViewerHandOff(HandOff handOff) {
    QMutexLocker locker(&handOffLock);
    handOffTarget() = std::move(handOff);
}

QString TsmUpload::EchoString(const QString& Value) {
    return Value;
}

// Reversed by characters: a character outside the basic plane keeps its two halves in order.
QString TsmUpload::ReverseString(const QString& Value) {
    const QList<uint> characters = Value.toUcs4();
    QString reversed;
    reversed.reserve(Value.size());
    for (auto it = characters.crbegin(); it != characters.crend(); ++it)
        reversed.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&*it), 1));
    return reversed;
}

QString TsmUpload::dayFolder() {
    const QString folder = UploadStore::dayFolder(IniOptions->SysUploadDir(), QDate::currentDate());
    QString error;
    if (!UploadStore::makeFolder(folder, &error)) {
        // The full path goes to the server's log only: a phone learns nothing of the machine.
        qWarning("%s", qPrintable(error));
        throw RestError(QStringLiteral("无法创建当天的上传目录"));
    }
    return folder;
}

QString TsmUpload::store(const QJsonObject& item, const QByteArray& bytes) {
    const QString sent = textMember(item, "fileName");
    const QString name = UploadStore::safeFileName(sent);
    if (name.isEmpty())
        throw RestError(QStringLiteral("文件名无效：%1").arg(sent), 400);
    const QString day = UploadStore::dayFolder(IniOptions->SysUploadDir(), QDate::currentDate());
    if (UploadStore::isNameTooLong(day, name))
        throw RestError(QStringLiteral("文件名过长：最多 %1 字节，请改用较短的文件名")
                            .arg(UploadStore::nameLimit(day)),
                        400);
    const QString path = dayFolder() + '/' + name;
    QString error;
    if (!UploadStore::writeFile(path, bytes, &error)) {
        qWarning("%s", qPrintable(error));
        throw RestError(QStringLiteral("无法写入文件：%1").arg(name));
    }
    return path;
}

QString TsmUpload::UpdateUpload(const QJsonObject& jo) {
    const QString path = store(jo, decodeBase64(textValue(jo, "file")));
    QThread::msleep(HandOffDelayMs);
    HandOff handOff;
    {
        QMutexLocker locker(&handOffLock);
        handOff = handOffTarget();
    }
    if (handOff)
        handOff(path);
    return "OK";
}

QString TsmUpload::UpdateUploadJSONArray(const QByteArray& body) {
    if (body.isEmpty())
        throw RestError(RestServer::notAnObjectMessage(), 400);
    const auto read = JsonByteArrayReader::read(body, "file", {"fileName"});
    switch (read.verdict) {
    case JsonByteArrayReader::Verdict::NotJson:
        throw RestError(RestServer::notJsonMessage(), 400);
    case JsonByteArrayReader::Verdict::NotAnObject:
        throw RestError(RestServer::notAnObjectMessage(), 400);
    case JsonByteArrayReader::Verdict::NotAByte:
        throw RestError("Cannot convert JSON input into a stream");
    case JsonByteArrayReader::Verdict::Read:
        break;
    }
    if (!read.bytes)
        arrayMember(read.members, "file"); // missing or not an array: refused as such
    store(read.members, *read.bytes);
    return "success";
}

QString TsmUpload::UpdateUploadMulti(const QJsonObject& jo) {
    const QJsonArray files = arrayMember(jo, "files");
    dayFolder();
    for (const QJsonValue& element : files) {
        if (!element.isObject())
            throw RestError(QStringLiteral("\"files\" 的元素应为对象"), 400);
        const QJsonObject item = element.toObject();
        store(item, decodeBase64(textValue(item, "file")));
    }
    return {};
}
