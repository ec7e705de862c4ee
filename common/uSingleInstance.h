#pragma once

#include "InstanceClaim.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// The single-instance guard of the notebook ("I am the Varnok_SV5!") and the upload server
// ("I am the RestSvr_Quorvan!"). The first start claims the name; a later start tells the first
// to come to the front and ends before it touches any file.
//
// A request can arrive before the main window exists (while the data module still shows its
// start-up messages): it is kept, and acted on once a main window is registered and shown.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& instanceName, QObject* parent = nullptr);

    // True for the first instance. For a later start the running one has been told, and the
    // caller ends at once. When the claim itself cannot be made the program runs on unguarded.
    bool claim();
    // Gives the claim up before the program starts a new copy of itself.
    void release();

    // The window that comes to the front on a request: restored when minimized, raised and
    // activated. A request kept from before is carried out as soon as the window is shown.
    void setMainWindow(QWidget* window);
    bool hasPendingActivation() const { return m_pending; }

signals:
    // Every request of a later start, also those that are kept for later.
    void activationRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onRequest();
    void activateNowOrLater();
    static void bringToFront(QWidget* window);

    InstanceClaim m_claim;
    QPointer<QWidget> m_window;
    bool m_pending = false;
};
