/*
 * Answers the phone's upload calls: a picture arrives in a JSON body as Base64 text or as a list
 * of byte numbers, is decoded, and is written under today's folder. UpdateUpload(),
 * UpdateUploadJSONArray() and UpdateUploadMulti() differ in how they read the body, then meet in
 * store(), which checks the name before touching the disk. Only UpdateUpload() goes on to hand the
 * stored path to the viewer. The hand-off target is shared by the worker threads and guarded by
 * handOffLock; a fault is reported by throwing RestError.
 */
#include "uSmUpload.h"

#include "JsonBase64Reader.h"
#include "JsonByteArrayReader.h"
#include "RestServer.h"
#include "UploadStore.h"
#include "uIniOptions.h"
#include "uSendText.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QMutex>
#include <QThread>

// Where on the server an upload failed: for whoever runs the server, never for the phone.
Q_LOGGING_CATEGORY(lcUpload, "kx.upload")

namespace {

QMutex handOffLock;
// Returns a reference to the shared target, so a caller must hold handOffLock while it reads or
// assigns through it.
TsmUpload::HandOff& handOffTarget() {
    static TsmUpload::HandOff target = [](const QString& path) { SendText(path); };
    return target;
}

QJsonValue::Type typeOf(const QJsonObject& jo, const QString& name) {
    return jo.value(name).type();
}

// The second overload lets require() and fileNameOf() serve both kinds of parsed body.
QJsonValue::Type typeOf(const JsonBase64Reader::Object& jo, const QString& name) {
    return jo.type(name);
}

// A member the method reads must be there, and of its type.
template <typename Object>
void require(const Object& jo, const QString& name, QJsonValue::Type type) {
    // Undefined means the member is absent; a member that is present but null has type Null and
    // falls through to the wrong-type messages.
    const QJsonValue::Type found = typeOf(jo, name);
    if (found == QJsonValue::Undefined)
        throw RestError(QStringLiteral("请求缺少成员 \"%1\"").arg(name), 400);
    if (found != type && type == QJsonValue::String)
        throw RestError(QStringLiteral("成员 \"%1\" 应为文本").arg(name), 400);
    // The wording fits Array only, so a call with a type other than String or Array would need its
    // own message.
    if (found != type)
        throw RestError(QStringLiteral("成员 \"%1\" 应为数组").arg(name), 400);
}

template <typename Object> QString fileNameOf(const Object& jo) {
    require(jo, QStringLiteral("fileName"), QJsonValue::String);
    return jo.value(QStringLiteral("fileName")).toString();
}

QByteArray decodeBase64(const JsonBase64Reader::Object& jo) {
    require(jo, QStringLiteral("file"), QJsonValue::String);
    auto decoded = jo.base64(QStringLiteral("file"));
    if (!decoded)
        throw RestError(QStringLiteral("文件内容不是有效的 Base64 编码"), 400);
    return std::move(*decoded);
}

[[noreturn]] void refuseBody(bool json) {
    throw RestError(json ? RestServer::notAnObjectMessage() : RestServer::notJsonMessage(), 400);
}

// The body of a picture upload, read without a JSON value of the picture's text.
JsonBase64Reader::Object uploadObject(const QByteArray& body) {
    // An empty body gets the same answer as JSON that is not an object.
    if (body.isEmpty())
        refuseBody(true);
    auto read = JsonBase64Reader::read(
        body, {QStringLiteral("fileName"), QStringLiteral("file"), QStringLiteral("files")});
    if (read.verdict != JsonBase64Reader::Verdict::Read)
        refuseBody(read.verdict == JsonBase64Reader::Verdict::NotAnObject);
    return std::move(read.object);
}

} // namespace

// Takes effect for uploads that have not yet copied the target; one that has still calls the
// earlier function.
void TsmUpload::setViewerHandOff(HandOff handOff) {
    QMutexLocker locker(&handOffLock);
    handOffTarget() = std::move(handOff);
}

QString TsmUpload::EchoString(const QString& Value) {
    return Value;
}

// Reversed by characters: a character outside the basic plane keeps its two halves in order.
QString TsmUpload::ReverseString(const QString& Value) {
    // Works on code points: "a😀b" is four UTF-16 units but three entries here, and comes back as
    // "b😀a". Reversing the units would swap the emoji's surrogates and break it.
    const QList<uint> characters = Value.toUcs4();
    QString reversed;
    reversed.reserve(Value.size());
    for (auto it = characters.crbegin(); it != characters.crend(); ++it)
        reversed.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&*it), 1));
    return reversed;
}

// Creates the folder if needed, so each upload can call it, and the first one after midnight moves
// to a new day.
QString TsmUpload::dayFolder() {
    const QString folder = UploadStore::dayFolder(IniOptions->SysUploadDir(), QDate::currentDate());
    QString error;
    if (!UploadStore::makeFolder(folder, &error)) {
        // The full path goes to the server's log only: a phone learns nothing of the machine.
        qCWarning(lcUpload).noquote() << error;
        throw RestError(QStringLiteral("无法创建当天的上传目录"));
    }
    return folder;
}

QString TsmUpload::store(const QString& sent, const QByteArray& bytes) {
    const QString name = UploadStore::safeFileName(sent);
    if (name.isEmpty())
        throw RestError(QStringLiteral("文件名无效：%1").arg(sent), 400);
    // The length is checked against the folder's path alone, before dayFolder() creates anything,
    // so a refused name leaves no new folder behind.
    const QString day = UploadStore::dayFolder(IniOptions->SysUploadDir(), QDate::currentDate());
    if (UploadStore::isNameTooLong(day, name))
        throw RestError(QStringLiteral("文件名过长：最多 %1 字节，请改用较短的文件名")
                            .arg(UploadStore::nameLimit(day)),
                        400);
    const QString path = dayFolder() + QLatin1Char('/') + name;
    QString error;
    if (!UploadStore::writeFile(path, bytes, &error)) {
        qCWarning(lcUpload).noquote() << error;
        throw RestError(QStringLiteral("无法写入文件：%1").arg(name));
    }
    return path;
}

QString TsmUpload::UpdateUpload(const QByteArray& body) {
    const JsonBase64Reader::Object jo = uploadObject(body);
    // Decoding comes before store(), so broken Base64 is refused with nothing written.
    const QByteArray bytes = decodeBase64(jo);
    const QString path = store(fileNameOf(jo), bytes);
    // This holds the request's own thread: the phone gets its "OK" only after the pause and the
    // hand-off.
    QThread::msleep(kHandOffDelayMs);
    HandOff handOff;
    {
        // Copied under the lock but called after it is released, so a slow viewer does not hold up
        // other uploads, and a target may itself call setViewerHandOff() without deadlocking.
        QMutexLocker locker(&handOffLock);
        handOff = handOffTarget();
    }
    // An empty function set through setViewerHandOff() turns the hand-off off; calling it would
    // throw std::bad_function_call.
    if (handOff)
        handOff(path);
    return QStringLiteral("OK");
}

QString TsmUpload::UpdateUploadJSONArray(const QByteArray& body) {
    if (body.isEmpty())
        refuseBody(true);
    const auto read =
        JsonByteArrayReader::read(body, QStringLiteral("file"), {QStringLiteral("fileName")});
    switch (read.verdict) {
    case JsonByteArrayReader::Verdict::NotJson:
    case JsonByteArrayReader::Verdict::NotAnObject:
        // refuseBody() never returns, so control cannot fall into the next case.
        refuseBody(read.verdict == JsonByteArrayReader::Verdict::NotAnObject);
    case JsonByteArrayReader::Verdict::NotAByte:
        throw RestError(QStringLiteral("Cannot convert JSON input into a stream"));
    case JsonByteArrayReader::Verdict::Read:
        break;
    }
    // require() is called for its throw; the dereference below needs bytes to be present.
    if (!read.bytes)
        require(read.members, QStringLiteral("file"), QJsonValue::Array); // missing or not an array
    store(fileNameOf(read.members), *read.bytes);
    return QStringLiteral("success");
}

// Each picture is decoded only when its turn comes, so the body costs one picture at a time.
QString TsmUpload::UpdateUploadMulti(const QByteArray& body) {
    const JsonBase64Reader::Object jo = uploadObject(body);
    require(jo, QStringLiteral("files"), QJsonValue::Array);
    // Called for its effect: a folder that cannot be made fails the request before a picture is
    // decoded.
    dayFolder();
    // Pictures are written one by one and nothing here takes them back: if the third item is bad,
    // the first two stay on disk.
    jo.forEachElement(QStringLiteral("files"), [](const JsonBase64Reader::Object* item) {
        if (!item)
            throw RestError(QStringLiteral("\"files\" 的元素应为对象"), 400);
        const QByteArray bytes = decodeBase64(*item);
        store(fileNameOf(*item), bytes);
    });
    return {};
}
