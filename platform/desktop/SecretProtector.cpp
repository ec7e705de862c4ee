/*
 * Seals short texts with a per-user key through libsodium's secretbox, stores them as prefixed
 * Base64, and opens them again. protect() creates the key file on first use, while unprotect()
 * only reads it, since a fresh key could open nothing sealed earlier. Both initialise the library
 * before using it and hold key and plain bytes in WipedBytes, so that leaving the function clears
 * them. The key is read from the file again for each call.
 */
#include "SecretProtector.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kKeyFileName = "connection-secret.key";
constexpr const char* kFolderName = "quorvan-notebook";

// sodium_init() gives 0 the first time, 1 when already initialised and -1 on failure, so repeated
// calls are fine.
bool sodiumReady() {
    return sodium_init() >= 0;
}

// Wipes key material when it goes out of scope.
struct WipedBytes {
    // Must be the sole owner of its buffer: data() detaches a shared QByteArray, and the wipe
    // would then hit a fresh copy.
    QByteArray bytes;
    ~WipedBytes() {
        if (!bytes.isEmpty())
            sodium_memzero(bytes.data(), size_t(bytes.size()));
    }
};

// Creates the key file exclusively, readable and writable by its owner only. When another
// process created it meanwhile, the caller reads that one.
bool createKeyFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL settles a race between processes: one creates the file, the others get false and
    // leave it untouched.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    const bool written = ::write(fd, key, sizeof key) == ssize_t(sizeof key);
    sodium_memzero(key, sizeof key);
    const bool closed = ::close(fd) == 0;
    // A partly written file has to go, because readOrCreateKey() refuses an existing key file it
    // cannot use.
    if (!written || !closed) {
        ::unlink(native.constData());
        return false;
    }
    return true;
}

} // namespace

QString SecretProtector::keyFolder() {
    const QString overridden = qEnvironmentVariable("KX_SECRET_DIR");
    if (!overridden.isEmpty())
        return overridden;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return {};
    return config + u'/' + QLatin1String(kFolderName);
}

// Stays empty without a folder; otherwise the joined path would point into the root folder.
QString SecretProtector::keyFile() {
    const QString folder = keyFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + QLatin1String(kKeyFileName);
}

bool SecretProtector::isProtected(const QString& stored) {
    return stored.startsWith(QLatin1String(kPrefix));
}

std::optional<QByteArray> SecretProtector::readKey() {
    const QString path = keyFile();
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    // Asks for one byte more than a key has, so an overlong file shows up as 33 bytes instead of
    // passing for a 32-byte key.
    QByteArray key = file.read(crypto_secretbox_KEYBYTES + 1);
    if (key.size() != crypto_secretbox_KEYBYTES) {
        sodium_memzero(key.data(), size_t(key.size()));
        return std::nullopt;
    }
    return key;
}

std::optional<QByteArray> SecretProtector::readOrCreateKey(QString* error) {
    const auto fail = [error](const QString& reason) -> std::optional<QByteArray> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (std::optional<QByteArray> key = readKey())
        return key;
    const QString folder = keyFolder();
    if (folder.isEmpty())
        return fail(QStringLiteral("找不到用户的配置目录"));
    // A key file that exists but cannot be used is never replaced: that would make every
    // value sealed with it unreadable for good.
    if (QFile::exists(keyFile()))
        return fail(QStringLiteral("密钥文件无法读取或已损坏"));
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("无法创建目录“%1”").arg(folder));
        // A folder that already existed keeps its modes; just one made here is narrowed to its
        // owner.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // When another process created the file meanwhile, its key is the one to use.
    if (!createKeyFile(keyFile()) && !QFile::exists(keyFile()))
        return fail(QStringLiteral("无法创建密钥文件：%1").arg(QString::fromLocal8Bit(strerror(errno))));
    // Reads the key back even after creating it, so that this process uses what is on disk,
    // whoever wrote it.
    std::optional<QByteArray> key = readKey();
    if (!key)
        return fail(QStringLiteral("密钥文件无法读取或已损坏"));
    return key;
}

std::optional<QString> SecretProtector::protect(const QString& secret, QString* error) {
    if (!sodiumReady()) {
        if (error)
            *error = QStringLiteral("加密库无法初始化");
        return std::nullopt;
    }
    std::optional<QByteArray> key = readOrCreateKey(error);
    if (!key)
        return std::nullopt;
    // Moved, not copied, so the destructor wipes the buffer that readKey() filled.
    WipedBytes wipeKey{std::move(*key)};
    WipedBytes plain{secret.toUtf8()};
    // Laid out as nonce, authentication tag, cipher text. A secret of 8 UTF-8 bytes takes 24 + 16
    // + 8 = 48 bytes, which become 64 Base64 characters after the prefix.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.bytes.size(),
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // Each call needs a new nonce, as reuse under one key breaks the cipher; equal secrets
    // therefore give different stored texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.bytes.constData()),
                          size_t(plain.bytes.size()), nonce,
                          reinterpret_cast<const unsigned char*>(wipeKey.bytes.constData()));
    return QLatin1String(kPrefix) + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> SecretProtector::unprotect(const QString& stored) {
    if (!isProtected(stored) || !sodiumReady())
        return std::nullopt;
    // Decodes strictly: a stray character rejects the value instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.mid(qsizetype(strlen(kPrefix))).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An empty secret seals to 40 bytes, the least possible; anything shorter would make the sizes
    // below negative.
    if (!decoded ||
        decoded.decoded.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    std::optional<QByteArray> key = readKey();
    if (!key)
        return std::nullopt;
    WipedBytes wipeKey{std::move(*key)};
    const auto* nonce = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    const qsizetype boxSize = decoded.decoded.size() - qsizetype(crypto_secretbox_NONCEBYTES);
    WipedBytes plain{QByteArray(boxSize - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized)};
    // The tag is verified first, so a wrong key or a changed byte ends here and not as garbled
    // text.
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plain.bytes.data()),
            nonce + crypto_secretbox_NONCEBYTES, size_t(boxSize), nonce,
            reinterpret_cast<const unsigned char*>(wipeKey.bytes.constData())) != 0)
        return std::nullopt;
    return QString::fromUtf8(plain.bytes);
}
