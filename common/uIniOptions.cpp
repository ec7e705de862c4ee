#include "uIniOptions.h"

#include "IniFile.h"
#include "ProgramFolder.h"
#include "SecretProtector.h"

#include <QDebug>

#include <optional>

TIniOptions* IniOptions = nullptr;

namespace {

// Defaults the table names.
const QString kDefaultContactInfo = QStringLiteral("Quorvan错题本  问题与建议请联系您的学校老师");

QString programFolder() {
    return ProgramFolder::path();
}

// Decimal, or hexadecimal after "0x"; anything else is no integer.
std::optional<int> parseInteger(const QString& stored) {
    const QString text = stored.trimmed();
    bool ok = false;
    int value = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = int(text.mid(2).toUInt(&ok, 16));
    else
        value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString readText(const IniFile& ini, const char* section, const char* key, const QString& def) {
    return ini.readString(QLatin1String(section), QString::fromUtf8(key), def);
}

int readInt(const IniFile& ini, const char* section, const char* key, int def) {
    const std::optional<QString> stored = ini.value(QLatin1String(section), QString::fromUtf8(key));
    if (!stored)
        return def;
    return parseInteger(*stored).value_or(def);
}

bool readBool(const IniFile& ini, const char* section, const char* key, bool def) {
    return readInt(ini, section, key, def ? 1 : 0) != 0;
}

// A protected value is opened again; a value without the prefix is the older plain Base64 form
// and is taken as it is; one that cannot be opened (another user's key) counts as unset.
QString readPassword(const IniFile& ini, const char* section, const char* key, const QString& def) {
    const QString stored = readText(ini, section, key, def);
    if (!SecretProtector::isProtected(stored))
        return stored;
    return SecretProtector::unprotect(stored).value_or(TIniOptions::unsetMarker());
}

QString readList(const IniFile& ini, const char* section, const char* key, const QString& def) {
    return readText(ini, section, key, def);
}

void writeText(IniFile& ini, const char* section, const char* key, const QString& value) {
    ini.writeString(QLatin1String(section), QString::fromUtf8(key), value);
}

void writeList(IniFile& ini, const char* section, const char* key, const QString& value) {
    writeText(ini, section, key, value);
}

void writeInt(IniFile& ini, const char* section, const char* key, int value) {
    writeText(ini, section, key, QString::number(value));
}

void writeBool(IniFile& ini, const char* section, const char* key, bool value) {
    writeText(ini, section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// A set password never reaches the file in readable form. Should no key be available (the
// config folder cannot be written), the password is written as unset rather than in the clear.
void writePassword(IniFile& ini, const char* section, const char* key, const QString& value) {
    if (value == TIniOptions::unsetMarker()) {
        writeText(ini, section, key, value);
        return;
    }
    const std::optional<QString> sealed = SecretProtector::protect(value);
    if (!sealed)
        qWarning().noquote() << "无法保护连接密码（密钥文件" << SecretProtector::keyFile()
                             << "不可用），该密码按未设置保存";
    writeText(ini, section, key, sealed.value_or(TIniOptions::unsetMarker()));
}

QString* asText(QString& member) {
    return &member;
}
QString* asText(int&) {
    return nullptr;
}
QString* asText(bool&) {
    return nullptr;
}

} // namespace

void TIniOptions::LoadSettings(const IniFile* ini) {
    if (!ini)
        return;
    QWriteLocker locker(&lock_);
#define KX_INI_LOAD(section, key, name, kind, def) name = read##kind(*ini, #section, key, def);
    KX_INI_SETTINGS(KX_INI_LOAD)
#undef KX_INI_LOAD
}

void TIniOptions::SaveSettings(IniFile* ini) const {
    if (!ini)
        return;
    QReadLocker locker(&lock_);
#define KX_INI_SAVE(section, key, name, kind, def) write##kind(*ini, #section, key, name);
    KX_INI_SETTINGS(KX_INI_SAVE)
#undef KX_INI_SAVE
}

bool TIniOptions::LoadFromFile(const QString& fileName) {
    IniFile ini(fileName);
    const bool read = ini.load();
    lastError_ = read ? QString()
                      : QStringLiteral("无法读取设置文件“%1”：%2。本次运行使用默认设置。")
                            .arg(fileName, ini.errorString());
    LoadSettings(&ini);
    return read;
}

bool TIniOptions::SaveToFile(const QString& fileName) {
    IniFile ini(fileName);
    // Lines of the file that are not settings of ours (comments, other sections) stay.
    ini.load();
    SaveSettings(&ini);
    if (ini.save()) {
        lastError_.clear();
        return true;
    }
    lastError_ = QStringLiteral("无法写入设置文件“%1”：%2。本次运行更改的设置没有保存。")
                     .arg(fileName, ini.errorString());
    return false;
}

QString* TIniOptions::textMember(const QString& name) {
#define KX_INI_FIND(section, key, member, kind, def)                                               \
    if (name.compare(QLatin1String(#member), Qt::CaseInsensitive) == 0)                            \
        return asText(member);
    KX_INI_SETTINGS(KX_INI_FIND)
#undef KX_INI_FIND
    return nullptr;
}

QString TIniOptions::GetTextSetting(const QString& name) const {
    QReadLocker locker(&lock_);
    if (const QString* member = const_cast<TIniOptions*>(this)->textMember(name))
        return *member;
    qWarning().noquote() << "TIniOptions: no text setting named" << name;
    return {};
}

void TIniOptions::SetTextSetting(const QString& name, const QString& value) {
    QWriteLocker locker(&lock_);
    if (QString* member = textMember(name)) {
        *member = value;
        return;
    }
    qWarning().noquote() << "TIniOptions: no text setting named" << name;
}

QString TIniOptions::serverConPassword() const {
    QReadLocker locker(&lock_);
    return DSServerConPassword;
}

void TIniOptions::setServerConPassword(const QString& value) {
    QWriteLocker locker(&lock_);
    DSServerConPassword = value;
}
