/*
 * Writes and reads a compact little-endian format, with byte strings and text preceded by a 32-bit
 * byte length. The reader's failure is sticky: once a read runs past the end, later ones return
 * zero or empty values, so a caller can read a whole record before checking.
 */
#include "BinaryStream.h"

#include <QtEndian>

#include <cstring>

namespace {

template <typename T>
void appendLittleEndian(QByteArray& out, T v) {
    char b[sizeof(T)];
    qToLittleEndian(v, b);
    out.append(b, sizeof(T));
}

} // namespace

void ByteWriter::u16(std::uint16_t v) {
    appendLittleEndian(m_out, v);
}

void ByteWriter::u32(std::uint32_t v) {
    appendLittleEndian(m_out, v);
}

void ByteWriter::i64(std::int64_t v) {
    appendLittleEndian(m_out, v);
}

void ByteWriter::f64(double v) {
    std::uint64_t bits;
    // Copies the bit pattern, so the value comes back exactly, without rounding.
    std::memcpy(&bits, &v, sizeof bits);
    i64(std::int64_t(bits));
}

void ByteWriter::bytes(const QByteArray& data) {
    u32(std::uint32_t(data.size()));
    m_out.append(data);
}

void ByteWriter::text(const QString& s) {
    bytes(s.toUtf8());
}

// Checks only; the caller advances the position. Comparing with what remains avoids an overflowing
// sum.
bool ByteReader::take(qsizetype n) {
    if (!m_ok || n < 0 || n > remaining()) {
        m_ok = false;
        return false;
    }
    return true;
}

std::uint8_t ByteReader::u8() {
    if (!take(1))
        return 0;
    return std::uint8_t(m_data[m_pos++]);
}

template <typename T>
T ByteReader::littleEndian() {
    if (!take(sizeof(T)))
        return 0;
    const auto v = qFromLittleEndian<T>(m_data.constData() + m_pos);
    m_pos += sizeof(T);
    return v;
}

std::uint16_t ByteReader::u16() {
    return littleEndian<std::uint16_t>();
}

std::uint32_t ByteReader::u32() {
    return littleEndian<std::uint32_t>();
}

std::int64_t ByteReader::i64() {
    return littleEndian<std::int64_t>();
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
    QByteArray out = m_data.mid(m_pos, count);
    m_pos += count;
    return out;
}

QByteArray ByteReader::bytes() {
    const std::uint32_t n = u32();
    // If the length itself could not be read, n is 0 and raw still fails on the flag.
    return raw(qsizetype(n));
}

QString ByteReader::text() {
    return QString::fromUtf8(bytes());
}

std::uint32_t ByteReader::count(qsizetype minItemSize) {
    const std::uint32_t n = u32();
    // Rejects a count the remaining data cannot hold before a caller sizes anything by it: with
    // 100 bytes left and items of at least 8, 12 passes and 13 fails.
    if (!m_ok || qsizetype(n) > remaining() / qMax<qsizetype>(1, minItemSize)) {
        m_ok = false;
        return 0;
    }
    return n;
}
