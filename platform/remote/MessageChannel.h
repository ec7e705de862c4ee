#pragma once

#include "FrameReader.h"
#include "SessionCipher.h"

#include <QCborMap>
#include <QList>
#include <memory>
#include <optional>

// Messages on the wire, the same for both ends. A message is a CBOR map whose "t" names its
// kind; it travels in one or more frames (a flag byte in front of each piece says whether more
// follows), so a message larger than a frame still crosses. Before the login frames are small
// and plain; once sealed, every frame is opened with the session's key or the channel fails.
class MessageChannel {
public:
    static constexpr qint64 kLoginFrameLimit = 4096;
    static constexpr qint64 kFrameLimit = 16 * 1024 * 1024;
    static constexpr qint64 kMessageLimit = 256 * 1024 * 1024;
    static constexpr qint64 kPieceSize = 1024 * 1024;

    MessageChannel();

    void seal(const QByteArray& sendKey, const QByteArray& receiveKey);
    bool isSealed() const { return m_cipher != nullptr; }

    // The frames of one message, ready to write.
    QByteArray encode(const QCborMap& message);
    // Takes received bytes; throws RemoteError (Protocol) for anything that is not our
    // protocol: oversized frames, frames that do not open, pieces beyond the message limit,
    // a message that is not a CBOR map.
    void feed(const QByteArray& bytes);
    std::optional<QCborMap> takeMessage();

private:
    FrameReader m_reader;
    std::unique_ptr<SessionCipher> m_cipher;
    QByteArray m_pieces;
};

// The kinds of message.
namespace Wire {
inline constexpr char kHello[] = "hello";
inline constexpr char kLogin[] = "login";
inline constexpr char kRequest[] = "request";
inline constexpr char kRows[] = "rows";
inline constexpr char kError[] = "error";
inline constexpr char kPing[] = "ping";

QString kindOf(const QCborMap& message);
QCborValue toCbor(const QVariant& value);
QVariant fromCbor(const QCborValue& value);
} // namespace Wire
