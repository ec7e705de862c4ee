#pragma once

#include "PageSetup.h"

#include <QByteArray>
#include <QString>

class QTextDocument;

// Writes a document as RTF: text as \uN with its code page 936 bytes for readers without
// Unicode, fonts, colours and paragraph formats, tables with their borders and padding, PNG and
// JPEG pictures with their bytes unchanged at the size they are shown, paper, margins and the
// header and footer distances.
class RtfWriter {
public:
    static QByteArray write(const QTextDocument& doc, const PageSetup& page);
    // Through a temporary file renamed into place: a failed save leaves the file as it was.
    static bool save(const QTextDocument& doc, const PageSetup& page, const QString& path,
                     QString* error = nullptr);
    // One text in RTF: ASCII as it is, everything else as \uN followed by its fallback bytes.
    static QByteArray escape(const QString& text);
};
