/*
 * Encodes the text with libqrencode and paints each dark module as a square; when encoding fails
 * the image stays plain white.
 */
#include "QrCodeImage.h"

#include <QPainter>

#include <qrencode.h>

namespace {
constexpr int kQuietModules = 4;
}

QImage QrCodeImage::render(const QString& text, const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QRcode* code = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return image;
    const int modules = code->width + 2 * kQuietModules;
    // A code 21 modules wide in 290 x 290 pixels counts as 29, giving a scale of 10 and a margin
    // of 40, which is 4 modules.
    const int scale = qMax(1, qMin(size.width(), size.height()) / modules);
    const int left = (size.width() - scale * code->width) / 2;
    const int top = (size.height() - scale * code->width) / 2;
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (code->data[y * code->width + x] & 1)
                painter.fillRect(left + x * scale, top + y * scale, scale, scale, Qt::black);
        }
    }
    QRcode_free(code);
    return image;
}
