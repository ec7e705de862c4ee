/*
 * Checks that loadImage() decodes JPEG 2000 exactly, still reads Qt's own formats, and refuses
 * damaged input with a message. The pictures are made on the spot: encodeJpeg2000() fills a QImage
 * and an OpenJPEG image with the same values, encodes the latter losslessly and returns both, so
 * decoded pixels can be compared one by one. The damage tests change those bytes and load them
 * again, from memory and in places from a file. All random numbers have fixed seeds, so a failure
 * can be repeated.
 */
#include "ImageLoader.h"
#include "Jpeg2000Reader.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <openjpeg.h>

#include <cstring>

using namespace imaging;

namespace {

struct Encoded {
    QByteArray bytes;
    QImage picture; // what the encoded pixels are, as 8 bits a channel
};

// Encodes a test picture losslessly with OpenJPEG's own encoder.
Encoded encodeJpeg2000(const QString& path, OPJ_CODEC_FORMAT format, int components, int width,
                       int height, int precision = 8) {
    // The seed follows from the shape: 3 components at width 61 give 3061, so the same call makes
    // the same picture.
    QRandomGenerator random(quint32(components * 1000 + width));
    Encoded out;
    out.picture = QImage(width, height,
                         components == 1   ? QImage::Format_Grayscale8
                         : components == 4 ? QImage::Format_ARGB32
                                           : QImage::Format_RGB32);
    opj_image_cmptparm_t parameters[4];
    std::memset(parameters, 0, sizeof parameters);
    for (int c = 0; c < components; ++c) {
        // A step of 1 in both directions means that no channel is subsampled.
        parameters[c].dx = parameters[c].dy = 1;
        parameters[c].w = OPJ_UINT32(width);
        parameters[c].h = OPJ_UINT32(height);
        parameters[c].prec = OPJ_UINT32(precision);
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(components), parameters,
                                          components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    // The image area is set apart from the component sizes; the encoder takes the picture's extent
    // from these corners.
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    if (components == 4)
        image->comps[3].alpha = 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int v[4];
            for (int c = 0; c < components; ++c) {
                // A slope that differs per channel, so swapped channels show up, with a little
                // noise on top. The mask wraps the sum into 0 to 255.
                v[c] = (x * (c + 3) + y * 5 + int(random.bounded(20))) & 255;
                // Deeper samples are scaled up by shifting: at 12 bits 255 is stored as 4080. The
                // comparison picture keeps the 8-bit value, so the loader has to scale back down.
                image->comps[c].data[y * width + x] = v[c] << (precision - 8);
            }
            if (components == 1)
                out.picture.scanLine(y)[x] = uchar(v[0]);
            else
                out.picture.setPixel(x, y, qRgba(v[0], v[1], v[2], components == 4 ? v[3] : 255));
        }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0; // lossless
    settings.cp_disto_alloc = 1;
    opj_codec_t* codec = opj_create_compress(format);
    opj_setup_encoder(codec, &settings, image);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.toLocal8Bit(), OPJ_FALSE);
    // Stops at the first step that fails; the codec, stream and image are freed below in either
    // case.
    const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                    opj_end_compress(codec, stream);
    // The stream has to be closed before the file is read back, or its last buffered bytes could
    // be missing.
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (ok) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        out.bytes = file.readAll();
    }
    return out;
}

// pixel() returns ARGB whatever the image format, so grey and colour pictures compare alike. A
// failure returns from this helper alone: the test is marked as failed, but its caller runs on.
void comparePixels(const QImage& got, const QImage& expected) {
    QCOMPARE(got.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (got.pixel(x, y) != expected.pixel(x, y))
                QFAIL(qPrintable(QString("pixel %1,%2 differs").arg(x).arg(y)));
}

// The file is closed, and with that flushed, when the function returns, so the path can be read at
// once.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

class TestImageLoader : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void jpeg2000RoundTrip_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("components");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("name");
        QTest::newRow("JP2 colour") << int(OPJ_CODEC_JP2) << 3 << 8 << "colour.jp2";
        QTest::newRow("JP2 with alpha") << int(OPJ_CODEC_JP2) << 4 << 8 << "alpha.jp2";
        QTest::newRow("J2K grey") << int(OPJ_CODEC_J2K) << 1 << 8 << "grey.j2k";
        QTest::newRow("J2K grey 12 bits") << int(OPJ_CODEC_J2K) << 1 << 12 << "deep.j2k";
        // The content decides how a file is read, not its name ending.
        QTest::newRow("JP2 named .png") << int(OPJ_CODEC_JP2) << 3 << 8 << "misnamed.png";
    }
    void jpeg2000RoundTrip() {
        QFETCH(int, format);
        QFETCH(int, components);
        QFETCH(int, precision);
        QFETCH(QString, name);
        const QString path = dir.filePath(name);
        // At 61 pixels a grey QImage row takes 64 bytes, so code that mistakes the width for the
        // row length gives wrong pixels.
        const Encoded encoded =
            encodeJpeg2000(path, OPJ_CODEC_FORMAT(format), components, 61, 37, precision);
        QVERIFY(!encoded.bytes.isEmpty());
        QVERIFY(Jpeg2000Reader::recognises(encoded.bytes));

        QString error;
        const QImage fromFile = loadImage(path, &error);
        QVERIFY2(!fromFile.isNull(), qPrintable(error));
        comparePixels(fromFile, encoded.picture);
        // Opaque pictures must not gain an alpha channel, nor transparent ones lose it.
        QCOMPARE(fromFile.hasAlphaChannel(), components == 4);

        const QImage fromBytes = loadImage(encoded.bytes, &error);
        QVERIFY2(!fromBytes.isNull(), qPrintable(error));
        comparePixels(fromBytes, encoded.picture);
    }

    void qtFormatsStillLoad() {
        QImage picture(9, 7, QImage::Format_RGB32);
        picture.fill(qRgb(1, 2, 3));
        const QString path = dir.filePath("plain.png");
        QVERIFY(picture.save(path));
        QCOMPARE(loadImage(path).pixel(4, 4), qRgb(1, 2, 3));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 100);
        // JPEG is lossy, so the size is compared and not the pixels.
        QCOMPARE(loadImage(bytes).size(), QSize(9, 7));
    }

    void hostileJpeg2000IsRefused_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("empty") << "empty";
        QTest::newRow("signature only") << "signature";
        QTest::newRow("code stream start only") << "soc";
        QTest::newRow("header only") << "head";
        QTest::newRow("cut at 10%") << "10";
        QTest::newRow("cut at 50%") << "50";
        QTest::newRow("cut at 90%") << "90";
        QTest::newRow("last two bytes missing") << "end";
        QTest::newRow("noise after the header") << "noise";
        QTest::newRow("60000 x 60000 claimed") << "huge";
        QTest::newRow("zero width claimed") << "zero";
    }
    void hostileJpeg2000IsRefused() {
        QFETCH(QString, damage);
        // A bare code stream: its size fields sit at fixed places after the start marker.
        const Encoded encoded =
            encodeJpeg2000(dir.filePath("source.j2k"), OPJ_CODEC_J2K, 3, 120, 90);
        QByteArray bytes = encoded.bytes;
        // The cuts and offsets below, up to byte 200, need a stream clearly longer than that.
        QVERIFY(bytes.size() > 1000);
        // Overwrites four bytes in place, most significant first, as the format stores its
        // numbers.
        auto setBigEndian = [&bytes](int at, quint32 value) {
            qToBigEndian(value, bytes.data() + at);
        };
        if (damage == "empty")
            bytes.clear();
        else if (damage == "signature")
            bytes = QByteArray("\x00\x00\x00\x0cjP  \r\n\x87\n", 12);
        else if (damage == "soc")
            bytes = bytes.left(4);
        else if (damage == "head")
            bytes = bytes.left(60);
        else if (damage == "end")
            bytes.chop(2);
        else if (damage == "noise") {
            // Bytes from 200 onwards are replaced, so the size fields stay intact and the decoder
            // gets as far as the coded data.
            QRandomGenerator random(42);
            for (int i = 200; i < bytes.size(); ++i)
                bytes[i] = char(random.bounded(256));
        } else if (damage == "huge") {
            // The start marker, the size marker, its length and the capabilities take two bytes
            // each, which puts Xsiz at byte 8.
            setBigEndian(8, 60000);  // Xsiz
            setBigEndian(12, 60000); // Ysiz
            // With the old tile size the claim would need some 333,000 tiles, more than the format
            // allows, and could be refused for that. One tile leaves the size itself, 3.6 billion
            // pixels, as the reason.
            setBigEndian(24, 60000); // XTsiz: one tile
            setBigEndian(28, 60000); // YTsiz
        } else if (damage == "zero")
            setBigEndian(8, 0);
        else
            bytes.truncate(bytes.size() * damage.toInt() / 100);

        QString error;
        const QImage image = loadImage(bytes, &error);
        // If the noise does get through, the size must still be the 120 x 90 from the untouched
        // header.
        if (damage == "noise" && !image.isNull()) {
            // Noise in the coded data need not be detectable; it may only give wrong pixels.
            QCOMPARE(image.size(), QSize(120, 90));
            return;
        }
        QVERIFY(image.isNull());
        QVERIFY(!error.isEmpty());
        if (damage == "huge")
            QVERIFY2(error.contains("太大"), qPrintable(error));

        const QString path = writeFile(dir, "hostile.jp2", bytes);
        // Cleared so that the message from the load above cannot pass for this one, which also has
        // to name the file.
        error.clear();
        QVERIFY(loadImage(path, &error).isNull());
        QVERIFY2(error.contains(path), qPrintable(error));
    }

    // Damaged pictures are refused or decoded, never a crash or a hang.
    void mutatedJpeg2000NeverCrashes_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("JP2") << int(OPJ_CODEC_JP2);
        QTest::newRow("J2K") << int(OPJ_CODEC_J2K);
    }
    // Each of the 300 rounds starts from the intact bytes, so damage does not pile up from one to
    // the next.
    void mutatedJpeg2000NeverCrashes() {
        QFETCH(int, format);
        const Encoded encoded =
            encodeJpeg2000(dir.filePath("mutate.bin"), OPJ_CODEC_FORMAT(format), 3, 48, 40);
        QRandomGenerator random(quint32(format) + 17);
        int refused = 0;
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes = encoded.bytes;
            // Between 1 and 8 bytes are changed. For each, bounded(4) is non-zero three times out
            // of four, which picks one of the first 200 bytes; otherwise it may be any byte.
            const int changes = 1 + int(random.bounded(8));
            for (int i = 0; i < changes; ++i) {
                // mostly in the headers, where sizes and counts live
                const int at = int(random.bounded(random.bounded(4) ? qMin(200, int(bytes.size()))
                                                                    : int(bytes.size())));
                bytes[at] = char(random.bounded(256));
            }
            QString error;
            const QImage image = loadImage(bytes, &error);
            if (image.isNull()) {
                QVERIFY(!error.isEmpty());
                ++refused;
            } else {
                // A changed header may claim another size, but what is accepted stays within
                // 33,554,432 pixels. The product is taken in 64 bits so that it cannot overflow.
                QVERIFY(qint64(image.width()) * image.height() <= 32 * 1024 * 1024);
            }
        }
        // If nothing at all was refused, the changes did not reach the decoder and the rounds
        // above would prove nothing.
        QVERIFY(refused > 0);
    }

    void truncatedJp2FileIsRefused() {
        // Half of a boxed JP2 file, complementing the cuts above, which are made in a bare code
        // stream.
        const Encoded encoded = encodeJpeg2000(dir.filePath("whole.jp2"), OPJ_CODEC_JP2, 3, 80, 60);
        const QString path =
            writeFile(dir, "truncated.jp2", encoded.bytes.left(encoded.bytes.size() / 2));
        QString error;
        QVERIFY(loadImage(path, &error).isNull());
        QVERIFY(error.contains("损坏"));
    }

    // A missing file and a text posing as .png both have to be named in the message. Plain bytes
    // have no name, so there any message will do.
    void missingAndUnknownFiles() {
        QString error;
        QVERIFY(loadImage(dir.filePath("none.jp2"), &error).isNull());
        QVERIFY(error.contains("none.jp2"));
        const QString text = writeFile(dir, "text.png", "not a picture");
        error.clear();
        QVERIFY(loadImage(text, &error).isNull());
        QVERIFY(error.contains("text.png"));
        error.clear();
        QVERIFY(loadImage(QByteArray("not a picture"), &error).isNull());
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestImageLoader)
#include "test_image_loader.moc"
