#pragma once

// Small documents for the writer and printing tests: Chinese text in formats, pictures with a
// pattern (so a swapped or re-encoded picture is seen) and a bordered table.

#include "PartPicture.h"
#include "PictureStore.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace exportfixture {

inline QImage pattern(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 3, QColor(20, 60, 200));
    p.drawLine(0, h - 1, w - 1, 0);
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// Inserts a picture with these bytes; a shown size when given.
inline void insertPicture(QTextCursor& cursor, const QByteArray& bytes, QSizeF shown = {}) {
    PartPicture picture;
    picture.bytes = bytes;
    QTextImageFormat format =
        PictureFormat::make(PictureStore::of(cursor.document())->add(bytes), picture);
    if (shown.isValid()) {
        format.setWidth(shown.width());
        format.setHeight(shown.height());
    }
    cursor.insertImage(format);
}

inline QTextTable* insertTable(QTextCursor& cursor, int rows, int columns, qreal border,
                               qreal padding) {
    QTextTableFormat format;
    format.setBorder(border);
    format.setCellPadding(padding);
    format.setCellSpacing(0);
    format.setBorderCollapse(true);
    QTextTable* table = cursor.insertTable(rows, columns, format);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(
                QStringLiteral("格%1%2").arg(r).arg(c));
    cursor.setPosition(table->lastPosition() + 1);
    return table;
}

} // namespace exportfixture
