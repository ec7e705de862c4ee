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
    explicit NotebookInstallation(uid_t uid = ::geteuid()) : uid_(uid) {
        valid_ = base_.isValid();
        for (const char* folder : {"app", "home/.config", "home/.local/share", "home/.cache", "run"})
            valid_ = valid_ && QDir().mkpath(base_.filePath(folder));
        valid_ = valid_ && ::chmod(QFile::encodeName(base_.filePath("run")).constData(), 0700) == 0;
    }

    bool isValid() const { return valid_; }
    bool isOtherUser() const { return uid_ != ::geteuid(); }
    uid_t uid() const { return uid_; }
    QString programFolder() const { return base_.filePath("app"); }
    QString programFile(const QString& name) const { return QDir(programFolder()).filePath(name); }

    // Gives the whole folder to the installation's user, once its files are in place.
    bool handOver() const {
        if (!isOtherUser())
            return true;
        bool ok = own(base_.path());
        QDirIterator it(base_.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ok = own(it.next()) && ok;
        return ok;
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = notebookEnvironment(programFolder(), base_.filePath("run"));
        env.insert("HOME", base_.filePath("home"));
        env.insert("XDG_CONFIG_HOME", base_.filePath("home/.config"));
        env.insert("XDG_DATA_HOME", base_.filePath("home/.local/share"));
        env.insert("XDG_CACHE_HOME", base_.filePath("home/.cache"));
        return env;
    }

    // Starts `program` as the installation's user on the X display; true once it runs. The
    // process id is the notebook's own (setpriv becomes the program).
    bool start(QProcess& process, const QString& program) const {
        if (!isOtherUser())
            return startNotebook(process, program, environment());
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString id = QString::number(uid_);
        process.start("setpriv",
                      {"--reuid=" + id, "--regid=" + id, "--clear-groups", program});
        return process.waitForStarted(10000);
    }

private:
    bool own(const QString& path) const {
        return ::lchown(QFile::encodeName(path).constData(), uid_, gid_t(uid_)) == 0;
    }

    uid_t uid_;
    QTemporaryDir base_;
    bool valid_ = false;
};
