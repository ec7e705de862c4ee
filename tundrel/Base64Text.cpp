#include "Base64Text.h"

#include <array>

namespace {

constexpr quint8 Invalid = 0xFF;
constexpr quint8 Blank = 0xFE;
constexpr quint8 Pad = 0xFD;

constexpr std::array<quint8, 128> makeTable() {
    std::array<quint8, 128> table{};
    for (auto& entry : table)
        entry = Invalid;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (quint8 i = 0; i < 64; ++i)
        table[size_t(alphabet[i])] = i;
    table['\r'] = table['\n'] = table[' '] = table['\t'] = Blank;
    table['='] = Pad;
    return table;
}

constexpr std::array<quint8, 128> table = makeTable();

} // namespace

std::optional<QByteArray> Base64Text::decode(QStringView text) {
    QByteArray bytes(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    char* out = bytes.data();
    quint32 group = 0;
    int count = 0;   // characters in the current group
    int padding = 0; // "=" seen; only blanks may follow
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        const quint8 value = unit < 128 ? table[unit] : Invalid;
        if (value < 64) {
            if (padding)
                return std::nullopt;
            group = (group << 6) | value;
            if (++count == 4) {
                *out++ = char(group >> 16);
                *out++ = char(group >> 8);
                *out++ = char(group);
                group = 0;
                count = 0;
            }
        } else if (value == Pad) {
            if (count + padding < 2 || count + padding >= 4)
                return std::nullopt;
            ++padding;
        } else if (value != Blank) {
            return std::nullopt;
        }
    }
    if (padding && count + padding != 4)
        return std::nullopt;
    switch (count) { // a last group without (or with) its padding
    case 0:
        break;
    case 2:
        *out++ = char(group >> 4);
        break;
    case 3:
        *out++ = char(group >> 10);
        *out++ = char(group >> 2);
        break;
    default:
        return std::nullopt;
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}
