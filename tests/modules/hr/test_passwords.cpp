// Password hash strings: their layout, what they verify, and damaged strings.

#include "modules/hr/passwords.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <openssl/evp.h>

#include <gtest/gtest.h>

namespace {

// The same primitives called directly, to check the strings independently.
QString scrypt_hex(const QString& password, const QByteArray& salt, std::uint64_t n,
                   std::uint64_t r, std::uint64_t p) {
    // Derives a 32-byte scrypt key with OpenSSL directly and returns it as lowercase hex. The
    // memory cap passed is 256 MiB (256 << 20 bytes).
    const QByteArray pw = password.toUtf8();
    QByteArray key(32, '\0');
    // A failed derivation is recorded as a test failure, but the function still returns the hex of
    // the zero-filled buffer.
    EXPECT_EQ(
        EVP_PBE_scrypt(pw.constData(), pw.size(),
                       reinterpret_cast<const unsigned char*>(salt.constData()), salt.size(), n, r,
                       p, 256ull << 20, reinterpret_cast<unsigned char*>(key.data()), key.size()),
        1);
    return QString::fromLatin1(key.toHex());
}

// PBKDF2-HMAC-SHA256 with a 32-byte output, computed outside hr so the stored strings are checked
// against an independent result.
QString pbkdf2_hex(const QString& password, const QByteArray& salt, int rounds) {
    const QByteArray pw = password.toUtf8();
    QByteArray key(32, '\0');
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(pw.constData(), pw.size(),
                                reinterpret_cast<const unsigned char*>(salt.constData()),
                                salt.size(), rounds, EVP_sha256(), key.size(),
                                reinterpret_cast<unsigned char*>(key.data())),
              1);
    return QString::fromLatin1(key.toHex());
}

// A plain unsalted SHA-256 digest in lowercase hex, the legacy stored form.
QString sha256_hex(const QString& password) {
    QByteArray md(32, '\0');
    unsigned int n = 0;
    const QByteArray pw = password.toUtf8();
    EVP_Digest(pw.constData(), pw.size(), reinterpret_cast<unsigned char*>(md.data()), &n,
               EVP_sha256(), nullptr);
    return QString::fromLatin1(md.toHex());
}

// The password is non-ASCII, so the tests cover hashing of its UTF-8 bytes.
const QString kPassword = QStringLiteral("كلمة-سر 123");

TEST(Passwords, NewHashIsScryptInSixLowercaseFields) {
    const QString stored = hr::hash_password(kPassword);
    // The layout has six '$' fields: a 16-byte salt as 32 hex digits and a 32-byte key as 64, all
    // lowercase.
    static const QRegularExpression layout(
        QStringLiteral("^scrypt\\$16384\\$8\\$1\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"));
    ASSERT_TRUE(layout.match(stored).hasMatch()) << stored.toStdString();

    // The key is scrypt of the UTF-8 password with the stored salt.
    const QStringList f = stored.split(QLatin1Char('$'));
    // Field 4 is the salt in hex. Recomputing scrypt with it must reproduce field 5.
    EXPECT_EQ(f[5], scrypt_hex(kPassword, QByteArray::fromHex(f[4].toLatin1()), 16384, 8, 1));

    EXPECT_TRUE(hr::verify_password(kPassword, stored));
    // Whitespace around the stored string is ignored when verifying.
    EXPECT_TRUE(
        hr::verify_password(kPassword, QStringLiteral("  ") + stored + QStringLiteral("\n")));
    // A password differing only in its last digit fails.
    EXPECT_FALSE(hr::verify_password(QStringLiteral("كلمة-سر 124"), stored));
    EXPECT_FALSE(hr::verify_password(QString(), stored));
    EXPECT_FALSE(hr::needs_rehash(stored));
}

TEST(Passwords, OnePasswordHashedTwiceGivesDifferentStrings) {
    const QString a = hr::hash_password(kPassword);
    const QString b = hr::hash_password(kPassword);
    // The salt is random per call, so the salt fields differ and so do the whole strings.
    EXPECT_NE(a.section(QLatin1Char('$'), 4, 4), b.section(QLatin1Char('$'), 4, 4));
    EXPECT_NE(a, b);
    EXPECT_TRUE(hr::verify_password(kPassword, a));
    EXPECT_TRUE(hr::verify_password(kPassword, b));
}

TEST(Passwords, RefusedScryptFallsBackToPbkdf2) {
    // scrypt needs about 128 × N × r bytes, here 128 × 16384 × 8 = 16 MiB, far above the 1 MiB
    // allowed, so hashing falls back.
    hr::_set_scrypt_memory_limit(1 << 20);  // far below what N 16384, r 8 needs
    const QString stored = hr::hash_password(kPassword);
    // The limit is reset to 0 before any assertion, so a failing ASSERT cannot leave the low limit
    // in place for later tests.
    hr::_set_scrypt_memory_limit(0);

    static const QRegularExpression layout(
        QStringLiteral("^pbkdf2_sha256\\$200000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"));
    ASSERT_TRUE(layout.match(stored).hasMatch()) << stored.toStdString();
    const QStringList f = stored.split(QLatin1Char('$'));
    EXPECT_EQ(f[3], pbkdf2_hex(kPassword, QByteArray::fromHex(f[2].toLatin1()), 200000));
    EXPECT_TRUE(hr::verify_password(kPassword, stored));
    EXPECT_FALSE(hr::verify_password(QStringLiteral("other"), stored));
    // The fallback still verifies but asks for a rehash, so a later login can store scrypt.
    EXPECT_TRUE(hr::needs_rehash(stored));
}

TEST(Passwords, OlderFormsStillVerifyAndAskForARehash) {
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QString salt_hex = QString::fromLatin1(salt.toHex());
    const QString legacy = sha256_hex(kPassword);
    const QString small_scrypt = QStringLiteral("scrypt$1024$8$1$") + salt_hex + QLatin1Char('$') +
                                 scrypt_hex(kPassword, salt, 1024, 8, 1);
    const QString pbkdf2 = QStringLiteral("pbkdf2_sha256$1000$") + salt_hex + QLatin1Char('$') +
                           pbkdf2_hex(kPassword, salt, 1000);
    // Each of these verifies but asks for a rehash: the legacy hex digest, including in uppercase,
    // scrypt with N 1024 instead of 16384, and PBKDF2 with only 1000 rounds.
    for (const QString& stored : {legacy, legacy.toUpper(), small_scrypt, pbkdf2}) {
        SCOPED_TRACE(stored.toStdString());
        EXPECT_TRUE(hr::verify_password(kPassword, stored));
        EXPECT_FALSE(hr::verify_password(QStringLiteral("wrong"), stored));
        EXPECT_TRUE(hr::needs_rehash(stored));
    }
}

TEST(Passwords, DamagedStringsFailWithoutACrash) {
    const QString good = hr::hash_password(kPassword);
    const QStringList f = good.split(QLatin1Char('$'));
    // Copies the fields of a good hash and replaces one of them, so each case damages exactly one
    // thing.
    auto with = [&](int field, const QString& value) {
        QStringList g = f;
        g[field] = value;
        return g.join(QLatin1Char('$'));
    };
    const QString salt = f[4];
    const QString key = f[5];
    // Every case must return false without throwing. The cases cover the field count, the hex and
    // length of the salt and key, N's text, sign, zero value, power of two and size, r and p, bad
    // PBKDF2 rounds, an unknown scheme, and 64-character near misses of the legacy form.
    const std::vector<std::pair<const char*, QString>> cases = {
        {"empty", QString()},
        {"blank", QStringLiteral("   ")},
        {"five fields", QStringList(f.mid(0, 5)).join(QLatin1Char('$'))},
        {"seven fields", good + QStringLiteral("$00")},
        {"salt not hex", with(4, QStringLiteral("zz") + salt.mid(2))},
        {"salt odd length", with(4, salt.mid(1))},
        {"salt empty", with(4, QString())},
        {"N not a number", with(1, QStringLiteral("16k"))},
        {"N negative", with(1, QStringLiteral("-16384"))},
        {"N with a blank", with(1, QStringLiteral(" 16384"))},
        {"N zero", with(1, QStringLiteral("0"))},
        {"N not a power of two", with(1, QStringLiteral("16000"))},
        {"N beyond any memory", with(1, QStringLiteral("1073741824"))},
        {"N too long", with(1, QStringLiteral("99999999999999999999999"))},
        {"r zero", with(2, QStringLiteral("0"))},
        {"p huge", with(3, QStringLiteral("100000"))},
        {"key shortened", with(5, key.left(62))},
        {"key not hex", with(5, QStringLiteral("g") + key.mid(1))},
        {"pbkdf2 three fields", QStringLiteral("pbkdf2_sha256$200000$") + salt},
        {"pbkdf2 zero rounds", QStringLiteral("pbkdf2_sha256$0$") + salt + QLatin1Char('$') + key},
        {"pbkdf2 rounds beyond reason",
         QStringLiteral("pbkdf2_sha256$4000000000$") + salt + QLatin1Char('$') + key},
        {"unknown scheme", QStringLiteral("bcrypt$12$") + salt + QLatin1Char('$') + key},
        {"63 characters", sha256_hex(kPassword).left(63)},
        {"64 characters with a $", QStringLiteral("$") + sha256_hex(kPassword).mid(1)},
        {"64 characters not hex", QString(64, QLatin1Char('x'))},
    };
    for (const auto& [name, stored] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(hr::verify_password(kPassword, stored));
    }
}

}  // namespace
