#pragma once

// A notebook installation of a test's own, as a user has one: a program folder, a home with its
// configuration, data and cache folders, and a runtime folder, all below one temporary folder
// and owned by the installation's user. That user may be another local account than the
// test's (root only: the notebook is then started through setpriv under that uid).

#include "NotebookUnderX.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

class NotebookInstallation {
public:
    explicit NotebookInstallation(uid_t uid = ::geteuid()) : m_uid(uid) {
        m_valid = m_base.isValid();
        for (const char* folder : {"app", "home/.config", "home/.local/share", "home/.cache", "run"})
            m_valid = m_valid && QDir().mkpath(m_base.filePath(folder));
        m_valid =
            m_valid && ::chmod(QFile::encodeName(m_base.filePath("run")).constData(), 0700) == 0;
    }

    bool isValid() const { return m_valid; }
    bool isOtherUser() const { return m_uid != ::geteuid(); }
    uid_t uid() const { return m_uid; }
    QString programFolder() const { return m_base.filePath("app"); }
    QString programFile(const QString& name) const { return QDir(programFolder()).filePath(name); }

    // Gives the whole folder to the installation's user, once its files are in place.
    bool handOver() const {
        if (!isOtherUser())
            return true;
        bool ok = own(m_base.path());
        QDirIterator it(m_base.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ok = own(it.next()) && ok;
        return ok;
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = notebookEnvironment(programFolder(), m_base.filePath("run"));
        env.insert("HOME", m_base.filePath("home"));
        env.insert("XDG_CONFIG_HOME", m_base.filePath("home/.config"));
        env.insert("XDG_DATA_HOME", m_base.filePath("home/.local/share"));
        env.insert("XDG_CACHE_HOME", m_base.filePath("home/.cache"));
        return env;
    }

    // Starts `program` as the installation's user on the X display; true once it runs. The
    // process id is the notebook's own (setpriv becomes the program).
    bool start(QProcess& process, const QString& program) const {
        if (!isOtherUser())
            return startNotebook(process, program, environment());
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString id = QString::number(m_uid);
        process.start("setpriv",
                      {"--reuid=" + id, "--regid=" + id, "--clear-groups", program});
        return process.waitForStarted(10000);
    }

private:
    bool own(const QString& path) const {
        return ::lchown(QFile::encodeName(path).constData(), m_uid, gid_t(m_uid)) == 0;
    }

    uid_t m_uid;
    QTemporaryDir m_base;
    bool m_valid = false;
};
