#pragma once

#include <QByteArray>
#include <QStringView>

#include <array>
#include <optional>
#include <type_traits>

namespace Base64Alphabet {

constexpr quint8 kInvalid = 0xFF;
constexpr quint8 kBlank = 0xFE;
constexpr quint8 kPad = 0xFD;

// A character's value: its six bits, or one of the marks above.
constexpr std::array<quint8, 128> makeTable() {
    std::array<quint8, 128> table{};
    for (auto& entry : table)
        entry = kInvalid;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (quint8 i = 0; i < 64; ++i)
        table[size_t(alphabet[i])] = i;
    table['\r'] = table['\n'] = table[' '] = table['\t'] = kBlank;
    table['='] = kPad;
    return table;
}
inline constexpr std::array<quint8, 128> table = makeTable();

} // namespace Base64Alphabet

// Strict Base64 as the phone app sends it: the standard alphabet, "=" padding at the end only
// (or none), line breaks and blanks between the characters skipped as some encoders insert them.
// Anything else makes the text invalid instead of decoding into garbage.
class Base64Text {
public:
    static std::optional<QByteArray> decode(QStringView text);

    // Decodes text that comes one character at a time, such as a JSON string read with its
    // escapes straight from a request body.
    class Decoder {
    public:
        // `characters`: at least the number of characters that will come.
        explicit Decoder(qsizetype characters);
        // False when the text is no longer valid Base64; then nothing more may be added.
        bool add(char16_t unit) {
            const quint8 value =
                unit < 128 ? Base64Alphabet::table[unit] : Base64Alphabet::kInvalid;
            if (value >= 64 || m_padding)
                return addOther(value);
            m_group = (m_group << 6) | value;
            if (++m_count == 4) {
                *m_out++ = char(m_group >> 16);
                *m_out++ = char(m_group >> 8);
                *m_out++ = char(m_group);
                m_group = 0;
                m_count = 0;
            }
            return true;
        }
        // A run of characters (8 or 16 bits), a whole group at a time where it can.
        template <typename Unit> bool add(const Unit* p, const Unit* end) {
            using Base64Alphabet::table;
            const auto value = [](Unit unit) -> quint32 {
                const auto u = static_cast<std::make_unsigned_t<Unit>>(unit);
                return u < 128 ? table[u] : Base64Alphabet::kInvalid;
            };
            while (p != end) {
                if (m_count == 0 && !m_padding) {
                    for (; end - p >= 4; p += 4) {
                        const quint32 a = value(p[0]), b = value(p[1]), c = value(p[2]),
                                      d = value(p[3]);
                        if ((a | b | c | d) >= 64)
                            break; // a blank, the padding or a fault: one at a time
                        const quint32 group = a << 18 | b << 12 | c << 6 | d;
                        m_out[0] = char(group >> 16);
                        m_out[1] = char(group >> 8);
                        m_out[2] = char(group);
                        m_out += 3;
                    }
                    if (p == end)
                        break;
                }
                if (!add(char16_t(static_cast<std::make_unsigned_t<Unit>>(*p++))))
                    return false;
            }
            return true;
        }
        // The bytes, once the text has ended; empty when it ended in the middle of a group.
        std::optional<QByteArray> finish();

    private:
        bool addOther(quint8 value);

        QByteArray m_bytes;
        char* m_out;
        quint32 m_group = 0;
        int m_count = 0;   // characters in the current group
        int m_padding = 0; // "=" seen; only blanks may follow
    };

};
