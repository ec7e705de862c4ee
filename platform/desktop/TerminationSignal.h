#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM (the session ending, a service manager, `kill`) into an ordinary end of the
// message loop, so the program's shut-down steps still run and its settings are written. One
// instance a program, created after the application object.
class TerminationSignal : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

signals:
    void terminationRequested();

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};
