/*
 * Turns file bytes of unknown encoding into text, and text into GBK. A byte-order mark settles the
 * encoding; without one the bytes are read as UTF-8 first, and GBK is tried only if some had to be
 * dropped, the reading with fewer losses winning. UTF-8 is checked by hand here, while GBK goes
 * through iconv in both directions.
 */
#include "LegacyTextCodec.h"

#include <QStringDecoder>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

bool startsWith(const QByteArray& bytes, const char* mark) {
    const qsizetype n = qsizetype(std::strlen(mark));
    return bytes.size() >= n && std::memcmp(bytes.constData(), mark, size_t(n)) == 0;
}

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
qsizetype validSequenceAt(const QByteArray& bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return uchar(bytes[i]); };
    const uchar lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    // Only the first continuation byte has a range that depends on the lead. ED A0 80 has the
    // right shape, but A0 is above the limit of 9F set for ED, so the result is 0.
    uchar low = 0x80, high = 0xBF; // the range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // Checked before any continuation byte is read, so a sequence cut off at the end never indexes
    // past the array.
    if (at + length > bytes.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

// Runs iconv over all of `in`, dropping what cannot be converted as `skip` says; returns the
// converted bytes.
template <typename Skip>
QByteArray convert(const char* to, const char* from, const QByteArray& in, qsizetype* bad,
                   Skip skip, const QByteArray& replacement) {
    qsizetype dropped = 0;
    QByteArray out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without a converter every byte counts as bad, so decode cannot prefer this empty result
        // to its UTF-8 reading.
        if (bad)
            *bad = in.size();
        return out;
    }
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        // iconv moves src and dst past what it has converted even when it fails, so each round
        // resumes at the offending byte with the earlier output kept.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break; // no room: cannot happen, the buffer holds four bytes for each one read
        // The length is guessed from the lead byte alone; the limit keeps the unsigned srcLeft
        // from wrapping when fewer bytes remain.
        const size_t n = std::min(size_t(skip(uchar(*src))), srcLeft);
        src += n;
        srcLeft -= n;
        ++dropped;
        // The replacement is written behind iconv's back, so dstLeft has to be counted down with
        // dst: the final length is worked out from it.
        for (char c : replacement) {
            *dst++ = c;
            --dstLeft;
        }
    }
    iconv_close(cd);
    out.truncate(out.size() - qsizetype(dstLeft));
    if (bad)
        *bad = dropped;
    return out;
}

} // namespace

QString LegacyTextCodec::fromUtf8(const QByteArray& bytes, qsizetype* badBytes) {
    QByteArray clean;
    clean.reserve(bytes.size());
    qsizetype dropped = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = validSequenceAt(bytes, at);
        if (n == 0) {
            ++dropped;
            // Moves on by one byte only, so a good character after a broken lead survives: in E4
            // 41 the E4 is dropped and the "A" kept.
            ++at;
            continue;
        }
        clean.append(bytes.constData() + at, n);
        at += n;
    }
    if (badBytes)
        *badBytes = dropped;
    return QString::fromUtf8(clean);
}

QString LegacyTextCodec::fromGbk(const QByteArray& bytes, qsizetype* badBytes) {
    return QString::fromUtf8(
        convert("UTF-8", "GBK", bytes, badBytes, [](uchar) { return 1; }, {}));
}

QByteArray LegacyTextCodec::toGbk(const QString& text) {
    // A character GBK lacks takes its whole UTF-8 sequence with it.
    const auto sequenceLength = [](uchar lead) {
        // An emoji such as F0 9F 98 80 is skipped as four bytes and gives one "?"; skipping single
        // bytes would give one for each.
        return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    };
    return convert("GBK", "UTF-8", text.toUtf8(), nullptr, sequenceLength, "?");
}

QString LegacyTextCodec::decode(const QByteArray& bytes, Encoding* used) {
    Encoding encoding = Encoding::Utf8;
    QString text;
    if (startsWith(bytes, "\xFF\xFE")) {
        encoding = Encoding::Utf16;
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    } else if (startsWith(bytes, "\xFE\xFF")) {
        encoding = Encoding::Utf16;
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    } else if (startsWith(bytes, "\xEF\xBB\xBF")) {
        text = fromUtf8(bytes.mid(3));
    } else {
        qsizetype utf8Bad = 0, gbkBad = 0;
        text = fromUtf8(bytes, &utf8Bad);
        if (utf8Bad > 0) {
            QString gbk = fromGbk(bytes, &gbkBad);
            // A tie stays UTF-8. The GBK bytes D6 D0 lose both bytes as UTF-8 (D0 is no
            // continuation byte, and then lacks one itself) and none as GBK, so GBK is chosen.
            if (gbkBad < utf8Bad) {
                encoding = Encoding::Gbk;
                text = std::move(gbk);
            }
        }
    }
    if (used)
        *used = encoding;
    return text;
}
