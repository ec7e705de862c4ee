#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Per-user protection of small secrets kept in files (the connection passwords of the settings
// file), in place of the Windows per-user data protection. A random key of the user's own,
// kept in the user's config folder readable by that user only, seals the secret with
// authenticated encryption; the stored form is a fixed prefix followed by Base64 text.
// Only the same user (the same key file) can open it again.
class SecretProtector {
public:
    // Marks a protected value; it holds a character Base64 never uses, so no plain Base64
    // value can be mistaken for a protected one.
    static constexpr const char* kPrefix = "KXSEAL1:";

    static bool isProtected(const QString& stored);

    // The stored form of `secret`; nothing when no key can be read or created, with the reason
    // (a Chinese sentence) in `error` when given.
    static std::optional<QString> protect(const QString& secret, QString* error = nullptr);
    // The secret of a stored form; nothing when it is not a protected value, is damaged or was
    // sealed with another key (another user or machine).
    static std::optional<QString> unprotect(const QString& stored);

    // The folder of the key file: $KX_SECRET_DIR when set (tests, portable installations),
    // otherwise the application's folder in the user's config location.
    static QString keyFolder();
    static QString keyFile();

private:
    static std::optional<QByteArray> readKey();
    static std::optional<QByteArray> readOrCreateKey(QString* error);
};
