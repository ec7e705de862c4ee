/*
 * Turns CBOR messages into frames and back. encode() cuts a message into pieces, seals them once
 * there is a cipher and frames them; on the other side feed() fills the frame reader, and
 * takeMessage() opens pieces and gathers them in m_pieces until one is marked as the last. An
 * unfinished message stays in m_pieces between calls, and one feed() can complete several
 * messages, so takeMessage() has to be called until it returns nothing.
 */
#include "MessageChannel.h"

#include "RemoteError.h"

#include <QCborValue>

namespace {
[[noreturn]] void fail(const QString& text) {
    throw RemoteError(text, RemoteError::Protocol);
}
} // namespace

MessageChannel::MessageChannel() : m_reader(kLoginFrameLimit) {}

void MessageChannel::seal(const QByteArray& sendKey, const QByteArray& receiveKey) {
    m_cipher = std::make_unique<SessionCipher>(sendKey, receiveKey);
    // The limit counts what is on the wire: the piece, its flag byte and what sealing adds.
    m_reader.setMaxFrame(kFrameLimit + 1 + SessionCipher::overhead());
}

QByteArray MessageChannel::encode(const QCborMap& message) {
    const QByteArray body = message.toCborValue().toCbor();
    QByteArray out;
    qint64 pos = 0;
    do {
        const qint64 length = qMin(kPieceSize, body.size() - pos);
        const bool last = pos + length >= body.size();
        // 1 announces more, 0 ends the message: a body of 2.5 MiB leaves as pieces of 1, 1 and 0.5
        // MiB flagged 1, 1, 0.
        QByteArray piece(1, last ? '\0' : '\1');
        piece.append(body.constData() + pos, length);
        out.append(FrameReader::frame(m_cipher ? m_cipher->seal(piece) : piece));
        pos += length;
    } while (pos < body.size());
    return out;
}

void MessageChannel::feed(const QByteArray& bytes) {
    m_reader.feed(bytes);
}

std::optional<QCborMap> MessageChannel::takeMessage() {
    while (auto frame = m_reader.next()) {
        QByteArray piece = std::move(*frame);
        if (m_cipher) {
            auto opened = m_cipher->open(piece);
            if (!opened)
                fail(QStringLiteral("收到的数据无法验证，连接已断开"));
            piece = std::move(*opened);
        }
        if (piece.isEmpty() || (piece.at(0) != '\0' && piece.at(0) != '\1'))
            fail(QStringLiteral("收到的数据格式不正确"));
        // Checked before the append, so m_pieces never grows past the limit; the 1 taken off is
        // the flag byte.
        if (m_pieces.size() + piece.size() - 1 > kMessageLimit)
            fail(QStringLiteral("收到的消息过大"));
        m_pieces.append(piece.constData() + 1, piece.size() - 1);
        // Until the channel is sealed a message must fit one frame, so a peer that has not logged
        // in cannot make m_pieces grow.
        if (piece.at(0) == '\1') {
            if (!m_cipher)
                fail(QStringLiteral("收到的数据格式不正确"));
            continue;
        }
        QCborParserError error;
        const QCborValue value = QCborValue::fromCbor(m_pieces, &error);
        m_pieces.clear();
        if (error.error != QCborError::NoError || !value.isMap())
            fail(QStringLiteral("收到的数据格式不正确"));
        return value.toMap();
    }
    return std::nullopt;
}

namespace Wire {

QString kindOf(const QCborMap& message) {
    return message.value(QStringLiteral("t")).toString();
}

// Booleans travel as 1 or 0 and come back from fromCbor() as whole numbers. A null loses its type,
// and types without a case of their own cross as their text.
QCborValue toCbor(const QVariant& value) {
    if (value.isNull())
        return QCborValue(QCborValue::Null);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QCborValue(qint64(value.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QCborValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(value.toDouble());
    case QMetaType::QByteArray:
        return QCborValue(value.toByteArray());
    default:
        return QCborValue(value.toString());
    }
}

QVariant fromCbor(const QCborValue& value) {
    switch (value.type()) {
    case QCborValue::Integer:
        return QVariant(qlonglong(value.toInteger()));
    case QCborValue::Double:
        return QVariant(value.toDouble());
    case QCborValue::String:
        return QVariant(value.toString());
    case QCborValue::ByteArray:
        return QVariant(value.toByteArray());
    case QCborValue::False:
    case QCborValue::True:
        return QVariant(qlonglong(value.toBool() ? 1 : 0));
    default:
        return QVariant();
    }
}

} // namespace Wire
