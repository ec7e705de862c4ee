#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// A per-user claim on a name, held for the life of the process: the first process that claims a
// name owns it, every later one reaches the owner and hands it a request to come to the front.
//
// The claim is a listening local socket in the user's runtime folder. Creating it is atomic, and
// the whole check (listen, reach the owner, clear a dead owner's socket) runs under a lock file, so
// two processes started at the same instant never both become the owner. A socket left behind by
// a killed owner is found dead (nobody accepts on it) and claimed afresh; so is a socket of another
// user, which is never taken for the owner.
class InstanceClaim : public QObject {
    Q_OBJECT
public:
    enum class Result {
        Owner,      // this process holds the name
        OtherOwner, // another process holds it and was told to come to the front
        Failed      // neither: the runtime folder is unusable; the caller runs on unguarded
    };

    explicit InstanceClaim(const QString& name, QObject* parent = nullptr);
    ~InstanceClaim() override;

    Result claim();
    // Gives the name up (the socket is removed), so that a new copy can claim it.
    void release();
    bool isOwner() const { return m_server.isListening(); }

    // The socket's full path: the user's runtime folder (RuntimeFolder) plus a file name made from
    // the instance name and the user id; empty when there is no private folder.
    static QString socketPath(const QString& name);

signals:
    // In the owner, once per request of another start.
    void activationRequested();

private:
    bool listen();
    bool tellOwner();
    void acceptRequests();

    QString m_name;
    QString m_path;
    QLocalServer m_server;
};
