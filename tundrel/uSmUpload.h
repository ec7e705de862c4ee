#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The methods the phone app calls. Each runs on an HTTP worker thread; a failure is thrown as a
// RestError and answered with the error envelope.
class TsmUpload {
public:
    QString EchoString(const QString& Value);
    QString ReverseString(const QString& Value);
    // {"fileName": text, "file": Base64}: stores the picture and shows it in the viewer. The
    // bodies of these methods are read as sent: a picture's text is several megabytes, and a
    // JSON value of it (then its UTF-16 copy) would cost a multiple of that.
    QString UpdateUpload(const QByteArray& body);
    // {"fileName": text, "file": [byte numbers]}, read from the body as sent: a JSON value per
    // element would take tens of times the body's size.
    QString UpdateUploadJSONArray(const QByteArray& body);
    // {"files": [{"fileName", "file": Base64}, ...]}, stored in order.
    QString UpdateUploadMulti(const QByteArray& body);

    // Where a stored picture's full path goes (the viewer by default).
    using HandOff = std::function<void(const QString& path)>;
    static void setViewerHandOff(HandOff handOff);
    // The pause between storing a picture and handing it to the viewer.
    static constexpr int kHandOffDelayMs = 100;

private:
    // Stores one picture in today's folder and returns its full path.
    static QString store(const QString& sentName, const QByteArray& bytes);
    static QString dayFolder();
};
