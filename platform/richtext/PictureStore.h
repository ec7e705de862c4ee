#pragma once

#include "PartPicture.h"

#include <QHash>
#include <QObject>

class QTextDocument;

// The original bytes of the pictures of one QTextDocument, keyed by the image name of their
// character format. It lives as a child of its document; the document decodes a picture only when
// it is first shown, so loading a document with large photos costs no decoding.
class PictureStore : public QObject {
    Q_OBJECT
public:
    // The store of `doc`, created on first use.
    static PictureStore* of(QTextDocument* doc);
    // Only looks: nullptr when the document has none.
    static const PictureStore* find(const QTextDocument* doc);

    // Keeps `bytes` under a new key and returns it.
    QString add(const QByteArray& bytes);
    QByteArray bytes(const QString& key) const { return m_bytes.value(key); }
    bool contains(const QString& key) const { return m_bytes.contains(key); }
    // Forgets every picture; for a document that was emptied and whose undo history is gone.
    void clear();

private:
    explicit PictureStore(QTextDocument* doc);

    QTextDocument* m_doc;
    QHash<QString, QByteArray> m_bytes;
    quint64 m_next = 1;
};

// The picture at a character format of `doc`: bytes from the store, attributes from the format.
// Pictures that came in without bytes (an image resource set by other code) are encoded as PNG.
PartPicture pictureAt(const QTextDocument* doc, const QTextImageFormat& format);
