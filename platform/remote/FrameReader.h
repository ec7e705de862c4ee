#pragma once

#include <QByteArray>
#include <optional>

// Cuts a byte stream into frames: a 4-byte big-endian length, then that many bytes. A length
// above the limit is refused as soon as its four bytes are in, before anything is buffered
// for it, so a peer announcing gigabytes costs nothing.
class FrameReader {
public:
    static constexpr int kHeaderSize = 4;

    explicit FrameReader(qint64 maxFrame) : m_maxFrame(maxFrame) {}
    void setMaxFrame(qint64 maxFrame) { m_maxFrame = maxFrame; }

    // Throws RemoteError (Protocol) for an oversized length.
    void feed(const QByteArray& bytes);
    // The next complete frame's bytes, if one is in.
    std::optional<QByteArray> next();
    qint64 buffered() const { return m_buffer.size() - m_pos; }

    static QByteArray frame(const QByteArray& payload);

private:
    void checkHeader() const;

    QByteArray m_buffer;
    qint64 m_pos = 0;
    qint64 m_maxFrame;
};
