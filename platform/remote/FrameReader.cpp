/*
 * Collects received bytes in one buffer and hands out complete frames from it. m_pos marks where
 * the unread part begins, so taking a frame moves an index instead of shifting the buffer, and
 * feed() drops the consumed part once it makes up at least half.
 */
#include "FrameReader.h"

#include "RemoteError.h"

#include <QtEndian>

namespace {
quint32 lengthAt(const QByteArray& buffer, qint64 pos) {
    return qFromBigEndian<quint32>(buffer.constData() + pos);
}
} // namespace

void FrameReader::feed(const QByteArray& bytes) {
    // Drop what was consumed before growing, so a long session never keeps old frames.
    if (m_pos > 0 && m_pos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(bytes);
    checkHeader();
}

void FrameReader::checkHeader() const {
    if (buffered() >= kHeaderSize && lengthAt(m_buffer, m_pos) > m_maxFrame)
        throw RemoteError(
            QStringLiteral("对方发来的数据块过大（%1 字节）").arg(lengthAt(m_buffer, m_pos)),
            RemoteError::Protocol);
}

std::optional<QByteArray> FrameReader::next() {
    if (buffered() < kHeaderSize)
        return std::nullopt;
    checkHeader();
    // Held in 64 bits, so adding the header size cannot wrap for a length near the 32-bit limit.
    const qint64 length = lengthAt(m_buffer, m_pos);
    if (buffered() < kHeaderSize + length)
        return std::nullopt;
    QByteArray payload = m_buffer.mid(m_pos + kHeaderSize, length);
    m_pos += kHeaderSize + length;
    if (m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    } else {
        // feed() checked just the header at the front; the one behind this frame comes to the
        // front now.
        checkHeader();
    }
    return payload;
}

QByteArray FrameReader::frame(const QByteArray& payload) {
    QByteArray out(kHeaderSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    out.append(payload);
    return out;
}
