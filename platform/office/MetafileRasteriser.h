#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class DocConverter;

// Draws Windows metafiles (WMF, EMF), which Qt cannot read, as PNG pictures through LibreOffice:
// all of a document's metafiles go into one text document that a single soffice run exports as
// HTML with its pictures embedded as PNG. The metafiles are outside input: they are bounded in
// number and size before LibreOffice sees them (under the converter's time limit and private
// profile), and what comes back is bounded and decoded before it is taken. A metafile that
// cannot be drawn, or draws nothing at all, gives no picture.
class MetafileRasteriser {
public:
    explicit MetafileRasteriser(DocConverter& converter) : m_converter(converter) {}

    // One entry per metafile, in order: the PNG bytes, or empty where it could not be drawn.
    // `error` tells why none could be drawn (LibreOffice missing, timed out); it stays empty
    // when LibreOffice ran.
    QList<QByteArray> toPng(const QList<QByteArray>& metafiles, QString* error);

    // WMF (placeable or plain) and EMF by their headers.
    static bool isMetafile(const QByteArray& bytes);

    static constexpr int kMaxPictures = 400;
    static constexpr qint64 kMaxMetafileBytes = 8LL * 1024 * 1024;
    static constexpr qint64 kMaxOutputBytes = 256LL * 1024 * 1024;
    static constexpr int kMaxSide = 8000;
    static constexpr qint64 kMaxPixels = 24LL * 1000 * 1000;

private:
    DocConverter& m_converter;
};
