#pragma once

#include "PartPicture.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <optional>

class QTextDocument;
class QTextFrame;

// A part document seen as a list of items, as the question item, the picture editor and the Word
// import walk it: each run of equally formatted text, each picture, each horizontal line (break)
// and each table of the top level is one item; every paragraph holds at least one item (an empty
// paragraph one empty text item). Indexes count from 0 in document order.
enum class PartItemKind { Text, Picture, Break, Table };

struct PartItem {
    PartItemKind kind = PartItemKind::Text;
    int index = 0;
    int position = 0; // first document position of the item
    int length = 0;   // in document positions (a table counts its whole frame)
    bool startsParagraph = false;
    QString text;           // text items
    QTextCharFormat format; // text and picture items
    QTextFrame* table = nullptr;
};

class PartItems {
public:
    static QList<PartItem> list(const QTextDocument& doc);
    static int count(const QTextDocument& doc) { return int(list(doc).size()); }

    // The picture of item `index`; nothing when that item is no picture.
    static std::optional<PartPicture> picture(const QTextDocument& doc, int index);
    // Puts `picture` (bytes, name, tag, placement) in place of picture item `index`. This is not an
    // editing step: the undo history of the document is cleared. False when it is no picture.
    static bool setPicture(QTextDocument* doc, int index, const PartPicture& picture);
    // Replaces only the picture's image (stored as PNG); name, tag and placement stay.
    static bool replaceImage(QTextDocument* doc, int index, const QImage& image);
    // Gives an unnamed picture item a new record id (keeping the rest) and returns its name; a
    // named one keeps its name. Empty when the item is no picture.
    static QString ensureName(QTextDocument* doc, int index);

    // Removes `count` items from `first` on; paragraphs left without items go with them.
    static bool remove(QTextDocument* doc, int first, int count);
    // Replaces the text of text item `index`, keeping its format; line breaks in `text` become
    // line breaks inside the paragraph.
    static bool setText(QTextDocument* doc, int index, const QString& text);
};
