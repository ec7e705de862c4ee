#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Little-endian writing and bounds-checked reading of the part-document container. The reader
// never reads past its buffer: once a read fails it stays failed and every later read gives 0 or
// empty, so a parser can check `ok()` at its checkpoints instead of after every field.
class ByteWriter {
public:
    void u8(std::uint8_t v) { out_.append(char(v)); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void i64(std::int64_t v);
    void f64(double v);
    void bytes(const QByteArray& data); // u32 length + the bytes
    void text(const QString& s);        // UTF-8 as bytes()
    void raw(const QByteArray& data) { out_.append(data); }
    void reserve(qsizetype size) { out_.reserve(size); }

    const QByteArray& data() const { return out_; }

private:
    QByteArray out_;
};

class ByteReader {
public:
    explicit ByteReader(const QByteArray& data) : data_(data) {}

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

    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == data_.size(); }
    qsizetype remaining() const { return data_.size() - pos_; }
    void fail() { ok_ = false; }

private:
    bool take(qsizetype n);
    template <typename T>
    T littleEndian();

    const QByteArray& data_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};
