#include "uIniOptions.h"

#include "IniFile.h"
#include "ProgramFolder.h"
#include "SecretProtector.h"

#include <QDebug>
#include <QDir>
#include <QLoggingCategory>

#include <optional>

TIniOptions* IniOptions = nullptr;

// A caller asking for a setting by a name the table does not have: a mistake in the code, not
// something the user could mend.
Q_LOGGING_CATEGORY(lcSettings, "kx.settings")

namespace {

// Defaults the table names.
const QString kDefaultContactInfo = QStringLiteral("Quorvan错题本  问题与建议请联系您的学校老师");

QString programFolder() {
    return ProgramFolder::path();
}

// A file dialog's first file when nothing was chosen yet: in the user's home folder (the
// Windows version named a file on drive C: or D:). A stored value is kept as it stands.
QString homeFile(const char* name) {
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(name);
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

// What went wrong while the settings were put into the file; empty when nothing did.
using SaveProblems = QStringList;

void writeText(IniFile& ini, const char* section, const char* key, const QString& value,
               SaveProblems&) {
    ini.writeString(QLatin1String(section), QString::fromUtf8(key), value);
}

void writeList(IniFile& ini, const char* section, const char* key, const QString& value,
               SaveProblems& problems) {
    writeText(ini, section, key, value, problems);
}

void writeInt(IniFile& ini, const char* section, const char* key, int value,
              SaveProblems& problems) {
    writeText(ini, section, key, QString::number(value), problems);
}

void writeBool(IniFile& ini, const char* section, const char* key, bool value,
               SaveProblems& problems) {
    writeText(ini, section, key, value ? QStringLiteral("1") : QStringLiteral("0"), problems);
}

// A set password never reaches the file in readable form. Should no key be available, the
// value the file holds stays as it is (it may open again once the key is back) and the save
// reports it.
void writePassword(IniFile& ini, const char* section, const char* key, const QString& value,
                   SaveProblems& problems) {
    if (value == TIniOptions::unsetMarker()) {
        writeText(ini, section, key, value, problems);
        return;
    }
    QString reason;
    if (const std::optional<QString> sealed = SecretProtector::protect(value, &reason)) {
        writeText(ini, section, key, *sealed, problems);
        return;
    }
    if (!ini.value(QLatin1String(section), QString::fromUtf8(key)))
        writeText(ini, section, key, TIniOptions::unsetMarker(), problems);
    problems << QStringLiteral("连接密码（[%1] %2）没有保存：无法使用密钥文件“%3”（%4）。"
                               "密码不会以明文写入文件。")
                    .arg(QLatin1String(section), QString::fromUtf8(key),
                         SecretProtector::keyFile(), reason);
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
    QWriteLocker locker(&m_lock);
#define KX_INI_LOAD(section, key, name, kind, def) name = read##kind(*ini, #section, key, def);
    KX_INI_SETTINGS(KX_INI_LOAD)
#undef KX_INI_LOAD
}

QStringList TIniOptions::SaveSettings(IniFile* ini) const {
    SaveProblems problems;
    if (!ini)
        return problems;
    QReadLocker locker(&m_lock);
#define KX_INI_SAVE(section, key, name, kind, def) write##kind(*ini, #section, key, name, problems);
    KX_INI_SETTINGS(KX_INI_SAVE)
#undef KX_INI_SAVE
    return problems;
}

bool TIniOptions::LoadFromFile(const QString& fileName) {
    return IniFile::readSettings(
        fileName, [this](const IniFile* ini) { LoadSettings(ini); }, &m_lastError);
}

bool TIniOptions::SaveToFile(const QString& fileName) {
    // Lines of the file that are not settings of ours (comments, other sections) stay; a file
    // that cannot be read is never replaced by one that lost them.
    return IniFile::writeSettings(
        fileName, [this](IniFile* ini) { return SaveSettings(ini); }, &m_lastError);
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
    QReadLocker locker(&m_lock);
    if (const QString* member = const_cast<TIniOptions*>(this)->textMember(name))
        return *member;
    qCWarning(lcSettings).noquote() << "no text setting named" << name;
    return {};
}

void TIniOptions::SetTextSetting(const QString& name, const QString& value) {
    QWriteLocker locker(&m_lock);
    if (QString* member = textMember(name)) {
        *member = value;
        return;
    }
    qCWarning(lcSettings).noquote() << "no text setting named" << name;
}

QString TIniOptions::serverConPassword() const {
    QReadLocker locker(&m_lock);
    return DSServerConPassword;
}

void TIniOptions::setServerConPassword(const QString& value) {
    QWriteLocker locker(&m_lock);
    DSServerConPassword = value;
}
