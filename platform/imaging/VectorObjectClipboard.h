#pragma once

#include "VectorObject.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QMimeData;

namespace imaging {

// Vector objects on the clipboard, in a private format. Any client of the desktop can offer
// data under this type, so reading treats it as outside input: counts, sizes and values are
// bounded and anything damaged is refused as a whole.
class VectorObjectClipboard {
public:
    static QString mimeType();
    static constexpr int kMaxObjects = 500;
    static constexpr int kMaxPoints = 20000;
    static constexpr int kMaxTextLength = 10000;
    static constexpr qsizetype kMaxBytes = 8 * 1024 * 1024;

    static QByteArray encode(const QList<VectorObject>& objects);
    static std::optional<QList<VectorObject>> decode(const QByteArray& data);

    static bool offers(const QMimeData* mime);
    static void put(QMimeData* mime, const QList<VectorObject>& objects);
    static std::optional<QList<VectorObject>> take(const QMimeData* mime);
};

} // namespace imaging
