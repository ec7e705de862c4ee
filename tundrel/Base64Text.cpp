#include "Base64Text.h"

using namespace Base64Alphabet;

Base64Text::Decoder::Decoder(qsizetype characters)
    : bytes_(characters / 4 * 3 + 3, Qt::Uninitialized), out_(bytes_.data()) {}

bool Base64Text::Decoder::addOther(quint8 value) {
    if (value < 64)
        return false; // a character after the padding
    if (value == Pad) {
        if (count_ + padding_ < 2 || count_ + padding_ >= 4)
            return false;
        ++padding_;
        return true;
    }
    return value == Blank;
}

std::optional<QByteArray> Base64Text::Decoder::finish() {
    if (padding_ && count_ + padding_ != 4)
        return std::nullopt;
    switch (count_) { // a last group without (or with) its padding
    case 0:
        break;
    case 2:
        *out_++ = char(group_ >> 4);
        break;
    case 3:
        *out_++ = char(group_ >> 10);
        *out_++ = char(group_ >> 2);
        break;
    default:
        return std::nullopt;
    }
    bytes_.truncate(out_ - bytes_.constData());
    return std::move(bytes_);
}

std::optional<QByteArray> Base64Text::decode(QStringView text) {
    Decoder decoder(text.size());
    const char16_t* units = text.utf16();
    if (!decoder.add(units, units + text.size()))
        return std::nullopt;
    return decoder.finish();
}
