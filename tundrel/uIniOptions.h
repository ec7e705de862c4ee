#pragma once

#include <QMutex>
#include <QString>

class IniFile;

// The upload server's settings: section "Sys" of conf_upload.ini. Smaller than the notebook's
// settings class of the same name, which this program does not link.
class TIniOptions {
public:
    TIniOptions();

    QString SysAppName;
    QString SysIp;
    int SysPort = kDefaultPort;
    QString SysPassword;
    bool SysStartMini = false;

    // The upload folder is read by request threads while the window may change it.
    QString SysUploadDir() const;
    void SetSysUploadDir(const QString& folder);

    // Both do nothing when given no file.
    void LoadSettings(const IniFile* ini);
    void SaveSettings(IniFile* ini) const;
    // An unreadable file gives the defaults and false; it is moved aside unchanged.
    bool LoadFromFile(const QString& fileName);
    // False when the file could not be written, or exists but cannot be read (it is then
    // left as it was).
    bool SaveToFile(const QString& fileName);
    // A Chinese message about the last failed load or save, naming the file.
    QString lastError() const { return m_lastError; }

    static constexpr int kDefaultPort = 8688;
    static QString defaultUploadDir();

private:
    mutable QMutex m_uploadDirLock;
    QString m_uploadDir;
    QString m_lastError;
};

// Created by main() before anything else and deleted last.
extern TIniOptions* IniOptions;
