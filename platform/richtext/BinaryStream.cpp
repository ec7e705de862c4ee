#include "BinaryStream.h"

#include <QtEndian>

#include <cstring>

void ByteWriter::u16(std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out_.append(b, 2);
}

void ByteWriter::u32(std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out_.append(b, 4);
}

void ByteWriter::i64(std::int64_t v) {
    char b[8];
    qToLittleEndian(v, b);
    out_.append(b, 8);
}

void ByteWriter::f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    i64(std::int64_t(bits));
}

void ByteWriter::bytes(const QByteArray& data) {
    u32(std::uint32_t(data.size()));
    out_.append(data);
}

void ByteWriter::text(const QString& s) {
    bytes(s.toUtf8());
}

bool ByteReader::take(qsizetype n) {
    if (!ok_ || n < 0 || n > remaining()) {
        ok_ = false;
        return false;
    }
    return true;
}

std::uint8_t ByteReader::u8() {
    if (!take(1))
        return 0;
    return std::uint8_t(data_[pos_++]);
}

std::uint16_t ByteReader::u16() {
    if (!take(2))
        return 0;
    auto v = qFromLittleEndian<std::uint16_t>(data_.constData() + pos_);
    pos_ += 2;
    return v;
}

std::uint32_t ByteReader::u32() {
    if (!take(4))
        return 0;
    auto v = qFromLittleEndian<std::uint32_t>(data_.constData() + pos_);
    pos_ += 4;
    return v;
}

std::int64_t ByteReader::i64() {
    if (!take(8))
        return 0;
    auto v = qFromLittleEndian<std::int64_t>(data_.constData() + pos_);
    pos_ += 8;
    return v;
}

double ByteReader::f64() {
    const auto bits = std::uint64_t(i64());
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QByteArray ByteReader::raw(qsizetype count) {
    if (!take(count))
        return {};
    QByteArray out = data_.mid(pos_, count);
    pos_ += count;
    return out;
}

QByteArray ByteReader::bytes() {
    const std::uint32_t n = u32();
    return raw(qsizetype(n));
}

QString ByteReader::text() {
    return QString::fromUtf8(bytes());
}

std::uint32_t ByteReader::count(qsizetype minItemSize) {
    const std::uint32_t n = u32();
    if (!ok_ || qsizetype(n) > remaining() / qMax<qsizetype>(1, minItemSize)) {
        ok_ = false;
        return 0;
    }
    return n;
}
