#pragma once

#include <QImage>
#include <QString>

// A QR code (error-correction level M, version chosen by the encoder, no micro QR) drawn black on
// white into an image of the given size, with a quiet zone around it.
class QrCodeImage {
public:
    static QImage render(const QString& text, const QSize& size);
};
