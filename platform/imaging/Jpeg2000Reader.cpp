/*
 * Decodes JPEG 2000 data held in memory into a QImage through OpenJPEG. The library pulls its
 * input through three callbacks that share one MemorySource, and owning pointers release its
 * objects on every return. The size from the header is checked before the samples are decoded, and
 * the decoded components are checked before they are converted. The conversion scales samples to 8
 * bits, stretches subsampled components and turns YCbCr into RGB, in bands of rows.
 */
#include "Jpeg2000Reader.h"

#include "RowBands.h"

#include <QFileInfo>
#include <QImageReader>
#include <QObject>
#include <QThread>

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace imaging {

namespace {

const QByteArray kJp2Signature("\x00\x00\x00\x0cjP  \r\n\x87\n", 12);
const QByteArray kCodestreamStart("\xff\x4f\xff\x51", 4);
constexpr qsizetype kThreadedFrom = 256 * 1024;

// The bytes OpenJPEG reads from, with a read position.
struct MemorySource {
    // A reference, not a copy: the byte array must outlive the stream that reads through this
    // struct.
    const QByteArray& data;
    qint64 position = 0;
};

OPJ_SIZE_T readBytes(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    const qint64 left = source->data.size() - source->position;
    // OpenJPEG takes (OPJ_SIZE_T)-1 as the end of the data; a return of 0 would not say that. A
    // request that runs past the end gets the bytes that are left.
    if (left <= 0)
        return OPJ_SIZE_T(-1);
    const qint64 n = std::min<qint64>(left, qint64(count));
    std::memcpy(buffer, source->data.constData() + source->position, std::size_t(n));
    source->position += n;
    return OPJ_SIZE_T(n);
}

OPJ_OFF_T skipBytes(OPJ_OFF_T count, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    // The target is held within the data and the distance really moved is returned: skipping 20
    // from position 90 of 100 bytes returns 10.
    const qint64 target = std::clamp<qint64>(source->position + count, 0, source->data.size());
    const qint64 skipped = target - source->position;
    source->position = target;
    return skipped;
}

OPJ_BOOL seekTo(OPJ_OFF_T position, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    // A position equal to the size is allowed; the next read then reports the end of the data.
    if (position < 0 || position > source->data.size())
        return OPJ_FALSE;
    source->position = position;
    return OPJ_TRUE;
}

void ignoreMessage(const char*, void*) {}

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

QString damagedText() {
    return QObject::tr("JPEG 2000图片已损坏或不完整，无法读取。");
}

qint64 pixelLimit() {
    // Counts pixels at 4 bytes each: a limit of 256 MB allows 67108864. With no limit set, INT_MAX
    // bytes stands in.
    const int limitMb = QImageReader::allocationLimit();
    return limitMb > 0 ? qint64(limitMb) * 1024 * 1024 / 4 : qint64(INT_MAX) / 4;
}

// One component scaled to 8 bits, read at a picture pixel (components may be subsampled).
struct Channel {
    const opj_image_comp_t* comp = nullptr;
    int shift = 0;
    int maxValue = 255;
    int bias = 0;

    explicit Channel(const opj_image_comp_t* c) : comp(c) {
        // Needs a precision of 1 to 31, which componentsUsable ensures; the 64-bit shift keeps 31
        // bits from overflowing. Signed samples get half the range added, so 12-bit values from
        // -2048 to 2047 become 0 to 4095.
        const int precision = int(c->prec);
        maxValue = int((qint64(1) << precision) - 1);
        bias = c->sgnd ? int(qint64(1) << (precision - 1)) : 0;
        shift = std::max(0, precision - 8);
    }
    int at(qint64 index) const {
        // The clamp holds samples that lie outside their declared precision, so the result stays
        // within 0..255.
        const qint64 v = std::clamp<qint64>(qint64(comp->data[index]) + bias, 0, maxValue);
        // Deep samples drop their low bits: 12-bit 4095 >> 4 is 255. Shallow ones are scaled by
        // ratio so that their maximum still reaches 255: a 4-bit 8 becomes 8 * 255 / 15 = 136.
        return shift > 0 ? int(v >> shift) : int(v * 255 / std::max(1, maxValue));
    }
};

// Establishes what toQImage and Channel rely on without testing again: at least one component,
// sample data present, sides that are not zero and a precision that can be shifted.
bool componentsUsable(const opj_image_t* image, QString* error) {
    if (image->numcomps < 1 || image->numcomps > 16) {
        *error = damagedText();
        return false;
    }
    for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
        const opj_image_comp_t& c = image->comps[i];
        if (!c.data || c.w == 0 || c.h == 0 || c.prec < 1 || c.prec > 31) {
            *error = damagedText();
            return false;
        }
    }
    if (image->color_space == OPJ_CLRSPC_CMYK || image->color_space == OPJ_CLRSPC_EYCC) {
        *error = QObject::tr("不支持这种颜色空间的JPEG 2000图片。");
        return false;
    }
    return true;
}

bool isYcc(const opj_image_t* image) {
    if (image->color_space == OPJ_CLRSPC_SYCC)
        return true;
    // Without a stated colour space, subsampled second and third components mean YCbCr.
    return image->numcomps >= 3 && image->color_space == OPJ_CLRSPC_UNSPECIFIED &&
           (image->comps[1].dx > 1 || image->comps[1].dy > 1);
}

inline int clampByte(double v) {
    return std::clamp(int(std::lround(v)), 0, 255);
}

QImage toQImage(const opj_image_t* image) {
    // The first component sets the picture's size; the others are stretched to it.
    const int width = int(image->comps[0].w);
    const int height = int(image->comps[0].h);
    const bool colour = image->numcomps >= 3;
    // One component is grey, two are grey with alpha, three are colour and four are colour with
    // alpha. Components after the fourth are ignored.
    const OPJ_UINT32 alphaIndex = colour ? 3 : 1;
    const bool alpha = image->numcomps > alphaIndex;
    const bool ycc = colour && isYcc(image);

    QImage out(width, height,
               alpha    ? QImage::Format_ARGB32
               : colour ? QImage::Format_RGB32
                        : QImage::Format_Grayscale8);
    if (out.isNull())
        return out;
    std::vector<Channel> channels;
    for (OPJ_UINT32 i = 0; i < std::min<OPJ_UINT32>(image->numcomps, colour ? 4 : 2); ++i)
        channels.emplace_back(&image->comps[i]);

    const WritableRows rows(out);
    forEachRowBand(height, width * qint64(channels.size()), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            uchar* line = rows[y];
            for (int x = 0; x < width; ++x) {
                // The last entry starts at 255 so that colour without an alpha component comes out
                // opaque. For grey with alpha, v[1] holds the alpha.
                int v[4] = {0, 0, 0, 255};
                for (std::size_t c = 0; c < channels.size(); ++c) {
                    const opj_image_comp_t* comp = channels[c].comp;
                    // Picks the covering sample without interpolation: in a picture 100 wide, x =
                    // 7 reads sample 3 of a component 50 wide. As x is below the width, the index
                    // stays below comp->w.
                    const qint64 cx = qint64(x) * comp->w / width;
                    const qint64 cy = qint64(y) * comp->h / height;
                    v[c] = channels[c].at(cy * comp->w + cx);
                }
                if (!colour) {
                    if (alpha)
                        reinterpret_cast<QRgb*>(line)[x] = qRgba(v[0], v[0], v[0], v[1]);
                    else
                        line[x] = uchar(v[0]);
                    continue;
                }
                if (ycc) {
                    // Chroma is centred on 128; for signed components Channel has already added
                    // that offset. All three results are computed before v is overwritten, since
                    // each needs the original luma.
                    const double cb = v[1] - 128.0, cr = v[2] - 128.0;
                    const int r = clampByte(v[0] + 1.402 * cr);
                    const int g = clampByte(v[0] - 0.344136 * cb - 0.714136 * cr);
                    const int b = clampByte(v[0] + 1.772 * cb);
                    v[0] = r, v[1] = g, v[2] = b;
                }
                reinterpret_cast<QRgb*>(line)[x] = qRgba(v[0], v[1], v[2], v[3]);
            }
        }
    });
    return out;
}

} // namespace

bool Jpeg2000Reader::recognises(const QByteArray& data) {
    return data.startsWith(kJp2Signature) || data.startsWith(kCodestreamStart);
}

bool Jpeg2000Reader::hasJpeg2000Suffix(const QString& fileName) {
    static const QStringList suffixes{QStringLiteral("jp2"), QStringLiteral("j2k"),
                                      QStringLiteral("j2c"), QStringLiteral("jpc"),
                                      QStringLiteral("jpf"), QStringLiteral("jpx")};
    return suffixes.contains(QFileInfo(fileName).suffix().toLower());
}

QImage Jpeg2000Reader::read(const QByteArray& data, QString* error) {
    QString ignored;
    if (!error)
        error = &ignored;
    if (!recognises(data)) {
        *error = QObject::tr("不是JPEG 2000图片。");
        return {};
    }
    // Declared before the stream, so it is destroyed after it; the stream keeps a pointer to it.
    MemorySource source{data};
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(
        opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    // recognises() has let through just two kinds of data, so anything without the JP2 signature
    // is a bare code stream.
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(
        opj_create_decompress(data.startsWith(kJp2Signature) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!stream || !codec) {
        *error = damagedText();
        return {};
    }
    opj_stream_set_read_function(stream.get(), readBytes);
    opj_stream_set_skip_function(stream.get(), skipBytes);
    opj_stream_set_seek_function(stream.get(), seekTo);
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    // The callbacks carry no total size, so the library has to be told how much data there is.
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(data.size()));
    // The library's own texts are English and technical; the user gets ours.
    opj_set_error_handler(codec.get(), ignoreMessage, nullptr);
    opj_set_warning_handler(codec.get(), ignoreMessage, nullptr);
    opj_set_info_handler(codec.get(), ignoreMessage, nullptr);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // Strict mode makes the decoder fail on truncated data instead of returning a partly filled
    // picture. It has to be set before the header is read.
    if (!opj_setup_decoder(codec.get(), &parameters) ||
        !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE)) {
        *error = damagedText();
        return {};
    }
    // Worker threads pay off on photos, not on small pictures (they are made per decoder).
    if (data.size() > kThreadedFrom)
        opj_codec_set_threads(codec.get(), std::max(1, QThread::idealThreadCount()));

    opj_image_t* header = nullptr;
    const bool headerRead = opj_read_header(stream.get(), codec.get(), &header);
    // Ownership is taken before the result is tested, so an image allocated by a failed call is
    // released as well.
    std::unique_ptr<opj_image_t, ImageDeleter> image(header);
    if (!headerRead || !image) {
        *error = damagedText();
        return {};
    }
    // The corners are unsigned 32-bit values, so the subtraction is done in 64 bits; corners in
    // the wrong order then show up as a negative size.
    const qint64 width = qint64(image->x1) - image->x0;
    const qint64 height = qint64(image->y1) - image->y0;
    if (width <= 0 || height <= 0) {
        *error = damagedText();
        return {};
    }
    // This must stay ahead of opj_decode, which allocates the samples. With a limit of 256 MB,
    // 8000 x 8000 passes and 9000 x 9000 is refused.
    if (width > pixelLimit() || height > pixelLimit() || width * height > pixelLimit()) {
        *error = QObject::tr("图片太大（%1 × %2），无法打开。").arg(width).arg(height);
        return {};
    }
    if (!opj_decode(codec.get(), stream.get(), image.get()) ||
        !opj_end_decompress(codec.get(), stream.get())) {
        *error = damagedText();
        return {};
    }
    // Must follow the decoding, because the components have no sample data until then.
    if (!componentsUsable(image.get(), error))
        return {};
    // The result has its own pixels, so the OpenJPEG image can be released on return.
    QImage result = toQImage(image.get());
    if (result.isNull())
        *error = QObject::tr("内存不足，无法打开图片。");
    return result;
}

} // namespace imaging
