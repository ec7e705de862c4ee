/*
 * Holds the program's settings and moves them between memory and one section of an ini file.
 * LoadFromFile() and SaveToFile() leave the file itself to IniFile and pass it LoadSettings() or
 * SaveSettings() in a callback; the two must agree on key names and formats. The upload folder is
 * reached through a getter and a setter that lock a mutex.
 */
#include "uIniOptions.h"

#include "IniFile.h"

#include <QDir>
#include <QStandardPaths>

// main() creates it before the data module and deletes it after.
TIniOptions* IniOptions = nullptr;

namespace {

const QString kSection = QStringLiteral("Sys");

QString defaultAppName() {
    return QStringLiteral("Quorvan错题本远程图片接收服务（适用于手机App）");
}

// A key that is missing or not a whole number reads as its default.
int readInteger(const IniFile* ini, const QString& key, int fallback) {
    // `80x` fails the conversion and gives the fallback; ` 8080 ` is trimmed and gives 8080.
    bool ok = false;
    const int value = ini->readString(kSection, key, {}).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

bool readBoolean(const IniFile* ini, const QString& key, bool fallback) {
    // A number other than 0 is true; the word `true` is no number and gives the fallback.
    return readInteger(ini, key, fallback ? 1 : 0) != 0;
}

} // namespace

TIniOptions::TIniOptions()
    : SysAppName(defaultAppName()), SysIp(QStringLiteral("192.168.1.100")),
      m_uploadDir(defaultUploadDir()) {}

QString TIniOptions::defaultUploadDir() {
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath();
    return QDir(pictures).filePath(QStringLiteral("Quorvan手机上传"));
}

QString TIniOptions::SysUploadDir() const {
    // The returned copy is made while the lock is held, so it cannot mix with a change made at the
    // same moment.
    QMutexLocker locker(&m_uploadDirLock);
    return m_uploadDir;
}

void TIniOptions::SetSysUploadDir(const QString& folder) {
    QMutexLocker locker(&m_uploadDirLock);
    m_uploadDir = folder;
}

void TIniOptions::LoadSettings(const IniFile* ini) {
    if (!ini)
        return;
    SysAppName = ini->readString(kSection, QStringLiteral("AppName"), defaultAppName());
    // Falls back to the address already held, not to a fixed default, so loading a file without
    // this key leaves it as it was.
    SysIp = ini->readString(kSection, QStringLiteral("Ip"), SysIp);
    SysPort = readInteger(ini, QStringLiteral("Port"), kDefaultPort);
    SetSysUploadDir(ini->readString(kSection, QStringLiteral("UploadDir"), defaultUploadDir()));
    SysPassword = ini->readString(kSection, QStringLiteral("Password"), {});
    SysStartMini = readBoolean(ini, QStringLiteral("StartMini"), false);
}

void TIniOptions::SaveSettings(IniFile* ini) const {
    if (!ini)
        return;
    ini->writeString(kSection, QStringLiteral("AppName"), SysAppName);
    ini->writeString(kSection, QStringLiteral("Ip"), SysIp);
    ini->writeString(kSection, QStringLiteral("Port"), QString::number(SysPort));
    ini->writeString(kSection, QStringLiteral("UploadDir"), SysUploadDir());
    ini->writeString(kSection, QStringLiteral("Password"), SysPassword);
    // Written as 1 or 0 because readBoolean() goes through a number.
    ini->writeString(kSection, QStringLiteral("StartMini"),
                     SysStartMini ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniOptions::LoadFromFile(const QString& fileName) {
    return IniFile::readSettings(
        fileName, [this](const IniFile* ini) { LoadSettings(ini); }, &m_lastError);
}

bool TIniOptions::SaveToFile(const QString& fileName) {
    // Keeps what others wrote into the file; a file that cannot be read is never replaced.
    return IniFile::writeSettings(
        fileName,
        [this](IniFile* ini) {
            SaveSettings(ini);
            return QStringList();
        },
        &m_lastError);
}
