#pragma once

#include <QByteArray>
#include <QString>

class QTextBlockFormat;
class QTextCursor;
class QTextDocument;

// The one reader of part documents (format in PartDocumentFormat.h). Every blob is treated as
// outside input: the whole blob is checked before the document is touched, so a damaged one
// leaves the document as it was and gives a Chinese message in `error`.
class PartDocumentReader {
public:
    // Replaces the content of `doc` (its undo history is cleared).
    static bool load(const QByteArray& blob, QTextDocument* doc, QString* error = nullptr);
    // Inserts at the cursor as pasted text: the first paragraph joins the cursor's paragraph.
    static bool insert(const QByteArray& blob, QTextCursor* cursor, QString* error = nullptr);
    // Adds at the end of `doc`, starting a new paragraph unless the document is empty; the first
    // added paragraph takes `firstParagraph` when one is given.
    static bool append(const QByteArray& blob, QTextDocument* doc,
                       const QTextBlockFormat* firstParagraph = nullptr, QString* error = nullptr);
    // Only checks the blob.
    static bool validate(const QByteArray& blob, QString* error = nullptr);
};
