/*
 * Holds the decoder's less frequent steps: sizing the buffer, judging characters outside the
 * alphabet, and closing the last group.
 */
#include "Base64Text.h"

using namespace Base64Alphabet;

Base64Text::Decoder::Decoder(qsizetype characters)
    : m_bytes(characters / 4 * 3 + 3, Qt::Uninitialized), m_out(m_bytes.data()) {}

bool Base64Text::Decoder::addOther(quint8 value) {
    if (value < 64)
        return false; // a character after the padding
    if (value == kPad) {
        // Padding may only fill the third and fourth places of a group.
        if (m_count + m_padding < 2 || m_count + m_padding >= 4)
            return false;
        ++m_padding;
        return true;
    }
    return value == kBlank;
}

std::optional<QByteArray> Base64Text::Decoder::finish() {
    // "QQ" and "QQ==" pass, but "QQ=" is refused.
    if (m_padding && m_count + m_padding != 4)
        return std::nullopt;
    switch (m_count) { // a last group without (or with) its padding
    case 0:
        break;
    // Two characters carry 12 bits, of which the low 4 are dropped: "QQ" gives 1040, and 1040 >> 4
    // is 65, "A".
    case 2:
        *m_out++ = char(m_group >> 4);
        break;
    case 3:
        *m_out++ = char(m_group >> 10);
        *m_out++ = char(m_group >> 2);
        break;
    default:
        return std::nullopt;
    }
    m_bytes.truncate(m_out - m_bytes.constData());
    return std::move(m_bytes);
}

std::optional<QByteArray> Base64Text::decode(QStringView text) {
    Decoder decoder(text.size());
    const char16_t* units = text.utf16();
    if (!decoder.add(units, units + text.size()))
        return std::nullopt;
    return decoder.finish();
}
