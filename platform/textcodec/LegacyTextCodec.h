#pragma once

#include <QByteArray>
#include <QString>

// Reading and writing text in the encodings of files made on a Chinese Windows installation:
// UTF-16 with its byte-order mark, UTF-8 (with or without a mark) and GBK (code page 936).
//
// The rule for a bad byte, in every decoder here: a byte that is no part of a valid sequence of
// the chosen encoding, or an incomplete sequence at the end of the text, is dropped; the rest of
// the text is kept.
class LegacyTextCodec {
public:
    enum class Encoding { Utf8, Utf16, Gbk };

    // The text of a file's bytes. A byte-order mark names the encoding. Without one, the text is
    // UTF-8 unless it is not valid UTF-8 but is valid GBK, or GBK explains it with fewer bad
    // bytes: a UTF-8 file with a few damaged bytes stays UTF-8.
    static QString decode(const QByteArray& bytes, Encoding* used = nullptr);

    // `badBytes`, when given, receives how many bytes were dropped.
    static QString fromUtf8(const QByteArray& bytes, qsizetype* badBytes = nullptr);
    static QString fromGbk(const QByteArray& bytes, qsizetype* badBytes = nullptr);

    // The GBK form of `text`; a character GBK cannot hold becomes "?".
    static QByteArray toGbk(const QString& text);
};
