/*
 * Keeps the original bytes of a document's pictures under generated keys and decodes them when the
 * document asks for an image. The store is a child of its document, so it is found through the
 * document and goes with it.
 */
#include "PictureStore.h"

#include <QTextDocument>
#include <QUrl>

namespace {
// Lower case matters, as QUrl lower-cases schemes and the provider looks keys up by the URL's
// text.
const char* const kKeyScheme = "kxpic:";
}

PictureStore::PictureStore(QTextDocument* doc) : QObject(doc), m_doc(doc) {
    setObjectName(QStringLiteral("kx_picture_store"));
    // Decoded pictures go into the document's own resources, so clones made for printing carry
    // them; the original bytes stay here.
    doc->setResourceProvider([this](const QUrl& url) -> QVariant {
        const QString key = url.toString();
        if (!m_bytes.contains(key))
            return {};
        const QImage image = QImage::fromData(m_bytes.value(key));
        if (image.isNull())
            return {};
        m_doc->addResource(QTextDocument::ImageResource, url, image);
        return image;
    });
}

PictureStore* PictureStore::of(QTextDocument* doc) {
    if (auto* store = doc->findChild<PictureStore*>(QString(), Qt::FindDirectChildrenOnly))
        return store;
    return new PictureStore(doc);
}

const PictureStore* PictureStore::find(const QTextDocument* doc) {
    return doc ? doc->findChild<PictureStore*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QString PictureStore::add(const QByteArray& bytes) {
    QString key;
    do {
        // The counter is not set back by clear(), so a new key does not meet an image cached under
        // an earlier one.
        key = QLatin1String(kKeyScheme) + QString::number(m_next++);
    } while (m_bytes.contains(key));
    m_bytes.insert(key, bytes);
    return key;
}

void PictureStore::clear() {
    m_bytes.clear();
}

PartPicture pictureAt(const QTextDocument* doc, const QTextImageFormat& format) {
    PartPicture p;
    p.name = format.stringProperty(PictureFormat::Name);
    p.tag = format.stringProperty(PictureFormat::Tag);
    p.vAlign = PictureFormat::vAlign(format);
    const PictureStore* store = PictureStore::find(doc);
    if (store && store->contains(format.name())) {
        p.bytes = store->bytes(format.name());
        return p;
    }
    if (doc) {
        // Without stored bytes, as in a clone, the document's resource serves: an image is encoded
        // as PNG, raw bytes are taken unchanged, and other types leave the bytes empty.
        const QVariant r = doc->resource(QTextDocument::ImageResource, QUrl(format.name()));
        if (r.typeId() == QMetaType::QImage)
            p.bytes = PartPicture::encodePng(r.value<QImage>());
        else if (r.typeId() == QMetaType::QByteArray)
            p.bytes = r.toByteArray();
    }
    return p;
}
