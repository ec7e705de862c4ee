#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Catches what the desktop would have opened instead of opening it (install it with
// QDesktopServices::setUrlHandler(scheme, &catcher, "open")).
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};
