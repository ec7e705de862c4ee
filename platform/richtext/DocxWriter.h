#pragma once

#include "PageSetup.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QTextDocument;

// Writes a document as a Word 2007 package (WordprocessingML zipped with libzip): paragraphs with
// their formats, tables, page set-up, and each picture's bytes as they are in word/media/
// (stored, not compressed again), shown at the size the document shows it.
class DocxWriter {
public:
    struct Entry {
        QString name;
        QByteArray data;
        bool store = false; // true: kept uncompressed
    };
    // The parts of the package, in the order they are zipped.
    static QList<Entry> parts(const QTextDocument& doc, const PageSetup& page);
    // libzip writes a temporary file beside `path` and renames it into place: a failed save
    // leaves the file as it was.
    static bool save(const QTextDocument& doc, const PageSetup& page, const QString& path,
                     QString* error = nullptr);
};
