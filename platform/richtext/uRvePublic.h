#pragma once

#include "PartPicture.h"

#include <QImage>
#include <QString>

class QTextDocument;
class QTextEdit;

// Puts a copy of `image` (stored as PNG) into the document under the item name `text`, on the
// text baseline. A freshly emptied document (one paragraph holding one empty text of text style
// 0) takes it into that first paragraph; any other document gets it as a new last paragraph in
// paragraph style 0 of `style` (plain paragraph format when none is given).
class PartStyle;
void InsertPicture(QTextDocument* doc, const QImage& image, const QString& text,
                   const PartStyle* style = nullptr);
void InsertPicture(QTextEdit* edit, const QImage& image, const QString& text);

// True when the document holds at least one picture item.
bool HasPicture(const QTextDocument* doc);
bool HasPicture(const QTextEdit* edit);

// Empties a document and forgets the bytes of its pictures (and its undo history).
void clearPartDocument(QTextDocument* doc, const PartStyle* style = nullptr);
