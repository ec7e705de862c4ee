#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Little-endian writing and bounds-checked reading of the part-document container. The reader
// never reads past its buffer: once a read fails it stays failed and every later read gives 0 or
// empty, so a parser can check `ok()` at its checkpoints instead of after every field.
class ByteWriter {
public:
    void u8(std::uint8_t v) { m_out.append(char(v)); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void i64(std::int64_t v);
    void f64(double v);
    void bytes(const QByteArray& data); // u32 length + the bytes
    void text(const QString& s);        // UTF-8 as bytes()
    void raw(const QByteArray& data) { m_out.append(data); }
    void reserve(qsizetype size) { m_out.reserve(size); }

    const QByteArray& data() const { return m_out; }

private:
    QByteArray m_out;
};

class ByteReader {
public:
    explicit ByteReader(const QByteArray& data) : m_data(data) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int64_t i64();
    double f64();
    QByteArray bytes();
    QString text();
    QByteArray raw(qsizetype count);

    // A count of items that each need at least `minItemSize` bytes: fails (and gives 0) when the
    // rest of the buffer cannot hold that many, so no caller reserves memory for absurd counts.
    std::uint32_t count(qsizetype minItemSize);

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos == m_data.size(); }
    qsizetype remaining() const { return m_data.size() - m_pos; }
    void fail() { m_ok = false; }

private:
    bool take(qsizetype n);
    template <typename T>
    T littleEndian();

    const QByteArray& m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
};
