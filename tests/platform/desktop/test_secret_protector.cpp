/*
 * Checks that secrets are sealed into prefixed texts and open again only with the key they were
 * sealed with. The key lives in a file below the folder named by KX_SECRET_DIR, so useFolder()
 * switches keys in the middle of a test. Every test uses folder names of its own inside one
 * temporary home, which keeps a key made by one from reaching another.
 */
#include "SecretProtector.h"

#include <QtTest>

// Sealing and opening stored secrets with the per-user key.
class TestSecretProtector : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    QString folder(const QString& name) const { return m_home.filePath(name); }
    void useFolder(const QString& name) {
        qputenv("KX_SECRET_DIR", QFile::encodeName(folder(name)));
    }

private slots:
    void initTestCase() { QVERIFY(m_home.isValid()); }

    void sealedValueOpensWithTheSameKey_data() {
        QTest::addColumn<QString>("secret");
        QTest::newRow("base64 text") << "c2VjcmV0";
        QTest::newRow("empty") << "";
        QTest::newRow("chinese") << "密码ü";
    }
    void sealedValueOpensWithTheSameKey() {
        QFETCH(QString, secret);
        useFolder("same");
        const std::optional<QString> sealed = SecretProtector::protect(secret);
        QVERIFY(sealed.has_value());
        QVERIFY(SecretProtector::isProtected(*sealed));
        // Every text contains the empty one, so the search for the plain secret makes sense only
        // for a non-empty secret.
        QVERIFY(secret.isEmpty() || !sealed->contains(secret));
        QCOMPARE(SecretProtector::unprotect(*sealed), std::optional<QString>(secret));
        // A fresh nonce each time: equal secrets do not give equal stored texts.
        QVERIFY(SecretProtector::protect(secret) != sealed);
    }

    void keyFileIsPrivateAndMadeOnce() {
        // Neither part of this path exists yet; the first protect() has to create both the folders
        // and the key.
        useFolder("private/deeper");
        QVERIFY(SecretProtector::protect("eA==").has_value());
        QFile key(SecretProtector::keyFile());
        QVERIFY(key.exists());
        QCOMPARE(key.size(), 32);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // Masking with all group and other rights must leave nothing, whatever the owner's own
        // rights are.
        QCOMPARE(key.permissions() & others, QFile::Permissions());
        QCOMPARE(QFile::permissions(folder("private/deeper")) & others, QFile::Permissions());
        QVERIFY(key.open(QIODevice::ReadOnly));
        const QByteArray bytes = key.readAll();
        key.close();
        // A second secret has to reuse the key: a new one would make everything sealed before
        // unreadable.
        QVERIFY(SecretProtector::protect("eQ==").has_value());
        QVERIFY(key.open(QIODevice::ReadOnly));
        QCOMPARE(key.readAll(), bytes);
    }

    void otherKeyOrDamageCannotOpen() {
        useFolder("mine");
        const QString sealed = SecretProtector::protect("c2VjcmV0").value_or(QString());
        QVERIFY(!sealed.isEmpty());

        useFolder("theirs");
        // Sealing something first makes a key in this folder, so the refusal below comes from a
        // different key and not from a missing one.
        QVERIFY(SecretProtector::protect("x").has_value());
        QCOMPARE(SecretProtector::unprotect(sealed), std::nullopt);

        useFolder("mine");
        QString flipped = sealed;
        const qsizetype last = flipped.size() - 3;
        // Swaps in A, or B where A already stands, so the text is sure to differ by one character.
        flipped[last] = flipped[last] == u'A' ? u'B' : u'A';
        QCOMPARE(SecretProtector::unprotect(flipped), std::nullopt);
        QCOMPARE(SecretProtector::unprotect(sealed.left(20)), std::nullopt);
        QCOMPARE(SecretProtector::unprotect(QString(SecretProtector::kPrefix) + "@@@"),
                 std::nullopt);
        // Text without the prefix is refused and not handed back as if it were already plain.
        QCOMPARE(SecretProtector::unprotect("c2VjcmV0"), std::nullopt);
        QVERIFY(!SecretProtector::isProtected("c2VjcmV0"));
        QVERIFY(!SecretProtector::isProtected("test"));
    }

    // A key file of 5 bytes instead of 32 makes protect() give up. Overwriting it would destroy
    // whatever could still be recovered from it.
    void unusableKeyFileIsNeverReplaced() {
        useFolder("broken");
        QVERIFY(QDir().mkpath(folder("broken")));
        QFile key(SecretProtector::keyFile());
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write("short");
        key.close();
        QCOMPARE(SecretProtector::protect("c2VjcmV0"), std::nullopt);
        QVERIFY(key.open(QIODevice::ReadOnly));
        QCOMPARE(key.readAll(), QByteArray("short"));
    }
};

QTEST_GUILESS_MAIN(TestSecretProtector)
#include "test_secret_protector.moc"
