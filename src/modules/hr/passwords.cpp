/*
 * Hashes and verifies passwords with OpenSSL. New hashes are six '$'-separated scrypt fields (tag,
 * N, r, p, hex salt, hex key), with a four-field PBKDF2-SHA256 string as the fallback.
 * Verification also accepts bare 64-digit SHA-256 hex. Stored parameters are parsed strictly and
 * capped before any key is derived, and needs_rehash reports strings that differ from the current
 * scrypt settings.
 */
#include "modules/hr/passwords.h"

#include "core/errors.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <optional>

namespace hr {
namespace {

constexpr std::uint64_t kDefaultScryptMemory = 64ull * 1024 * 1024;
// Passed to OpenSSL as scrypt's memory ceiling; it is atomic so the setter can change it while
// other threads hash.
std::atomic<std::uint64_t> g_scrypt_memory{kDefaultScryptMemory};

// Bounds on the work a stored string may ask for. Only this program writes
// hashes, so anything far above its own parameters is a damaged row; without
// a bound such a row would stall the till for minutes at every login.
constexpr std::uint64_t kMaxScryptWork = SCRYPT_N * SCRYPT_R * SCRYPT_P * 32;  // N·r·p
constexpr std::uint64_t kMaxScryptP = 16;
// A stored PBKDF2 string may ask for at most ten times the current round count.
constexpr std::uint64_t kMaxPbkdf2Rounds = 10ull * PBKDF2_ROUNDS;

const QString kScryptTag = QStringLiteral("scrypt");
const QString kPbkdf2Tag = QStringLiteral("pbkdf2_sha256");
const QChar kSep = QLatin1Char('$');

// Wipes the password bytes when the hash is done.
struct Secret {
    QByteArray bytes;
    // Holds the password's UTF-8 bytes so the destructor can overwrite them with OPENSSL_cleanse.
    explicit Secret(const QString& text) : bytes(text.toUtf8()) {}
    ~Secret() {
        if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    }
    // Copying is deleted so one object owns the bytes and wipes them once.
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
};

// Decimal digits only: no sign, blank or exponent.
std::optional<std::uint64_t> parse_number(const QString& text) {
    // Twelve digits at most keeps the value below 10^12, far from 64-bit overflow; an empty field
    // is rejected.
    if (text.isEmpty() || text.size() > 12) return std::nullopt;
    std::uint64_t n = 0;
    for (const QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(ch.unicode() - u'0');
    }
    return n;
}

bool is_hex_digit(QChar ch) {
    const char16_t c = ch.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// An even number of hexadecimal digits, at least one byte.
std::optional<QByteArray> parse_hex(const QString& text) {
    // An odd length cannot form whole bytes. Checking every digit first stops fromHex from
    // silently skipping invalid characters.
    if (text.isEmpty() || text.size() % 2 != 0) return std::nullopt;
    for (const QChar ch : text)
        if (!is_hex_digit(ch)) return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

std::optional<QByteArray> scrypt_key(const QByteArray& password, const QByteArray& salt,
                                     std::uint64_t n, std::uint64_t r, std::uint64_t p) {
    QByteArray key(KEY_BYTES, '\0');
    // OpenSSL returns 1 on success. It fails when, for example, N is not a power of two or the
    // memory needed exceeds g_scrypt_memory.
    const int ok = EVP_PBE_scrypt(password.constData(), static_cast<size_t>(password.size()),
                                  reinterpret_cast<const unsigned char*>(salt.constData()),
                                  static_cast<size_t>(salt.size()), n, r, p, g_scrypt_memory.load(),
                                  reinterpret_cast<unsigned char*>(key.data()),
                                  static_cast<size_t>(key.size()));
    if (ok != 1) return std::nullopt;
    return key;
}

std::optional<QByteArray> pbkdf2_key(const QByteArray& password, const QByteArray& salt,
                                     int rounds) {
    QByteArray key(KEY_BYTES, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     static_cast<int>(salt.size()), rounds, EVP_sha256(), KEY_BYTES,
                                     reinterpret_cast<unsigned char*>(key.data()));
    if (ok != 1) return std::nullopt;
    return key;
}

std::optional<QByteArray> sha256(const QByteArray& data) {
    // The buffer is sized for the largest digest, then truncated to the length OpenSSL reports.
    QByteArray digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int size = 0;
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()),
                   reinterpret_cast<unsigned char*>(digest.data()), &size, EVP_sha256(),
                   nullptr) != 1)
        return std::nullopt;
    digest.truncate(static_cast<int>(size));
    return digest;
}

// Constant-time comparison of the computed key, as lowercase hexadecimal,
// with the stored key text. Only the length may end it early, and the length
// of a hash is no secret.
bool same_key(const QByteArray& computed, const QString& stored_hex) {
    const QByteArray a = computed.toHex();
    // Lowercasing the stored text lets uppercase hex match toHex output.
    const QByteArray b = stored_hex.toLower().toLatin1();
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

bool verify_scrypt(const QByteArray& password, const QStringList& f) {
    if (f.size() != 6) return false;
    const auto n = parse_number(f[1]);
    const auto r = parse_number(f[2]);
    const auto p = parse_number(f[3]);
    const auto salt = parse_hex(f[4]);
    // An N below 2, a zero r or p, or a p above kMaxScryptP is rejected before any work.
    if (!n || !r || !p || !salt || *n < 2 || *r == 0 || *p == 0 || *p > kMaxScryptP) return false;
    // Each factor and their product must stay within kMaxScryptWork, so a damaged row asking for
    // huge work is refused before scrypt runs.
    if (*n > kMaxScryptWork || *r > kMaxScryptWork || *n * *r * *p > kMaxScryptWork) return false;
    const auto key = scrypt_key(password, *salt, *n, *r, *p);
    return key && same_key(*key, f[5]);
}

bool verify_pbkdf2(const QByteArray& password, const QStringList& f) {
    if (f.size() != 4) return false;
    const auto rounds = parse_number(f[1]);
    const auto salt = parse_hex(f[2]);
    if (!rounds || !salt || *rounds == 0 || *rounds > kMaxPbkdf2Rounds) return false;
    const auto key = pbkdf2_key(password, *salt, static_cast<int>(*rounds));
    return key && same_key(*key, f[3]);
}

}  // namespace

QString hash_password(const QString& password) {
    QByteArray salt(SALT_BYTES, '\0');
    // A failed random draw throws rather than continuing without a random salt.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), SALT_BYTES) != 1)
        throw AppError(
            QStringLiteral("تعذّر توليد ملح عشوائي لكلمة المرور / No random salt could be drawn "
                           "for the password"));
    const Secret secret(password);
    const QString salt_hex = QString::fromLatin1(salt.toHex());
    // The string records the parameters used, so verification and needs_rehash read them back from
    // the row itself.
    if (const auto key = scrypt_key(secret.bytes, salt, SCRYPT_N, SCRYPT_R, SCRYPT_P))
        return QStringList{kScryptTag,
                           QString::number(SCRYPT_N),
                           QString::number(SCRYPT_R),
                           QString::number(SCRYPT_P),
                           salt_hex,
                           QString::fromLatin1(key->toHex())}
            .join(kSep);
    // Reached only when scrypt derivation fails, such as under a memory ceiling too low for the
    // current parameters.
    if (const auto key = pbkdf2_key(secret.bytes, salt, PBKDF2_ROUNDS))
        return QStringList{kPbkdf2Tag, QString::number(PBKDF2_ROUNDS), salt_hex,
                           QString::fromLatin1(key->toHex())}
            .join(kSep);
    throw AppError(
        QStringLiteral("تعذّر حساب تجزئة كلمة المرور / The password could not be hashed"));
}

bool verify_password(const QString& password, const QString& stored) noexcept {
    try {
        const QString s = stored.trimmed();
        if (s.isEmpty()) return false;
        const Secret secret(password);
        // The tag plus the separator selects the scheme, so text that merely begins with the tag
        // name does not match.
        if (s.startsWith(kScryptTag + kSep)) return verify_scrypt(secret.bytes, s.split(kSep));
        if (s.startsWith(kPbkdf2Tag + kSep)) return verify_pbkdf2(secret.bytes, s.split(kSep));
        // A 64-character string without '$' is treated as an unsalted SHA-256 hex digest of the
        // password.
        if (s.size() == 64 && !s.contains(kSep)) {
            const auto digest = sha256(secret.bytes);
            return digest && same_key(*digest, s);
        }
        return false;
    } catch (...) {
        return false;  // out of memory, or anything else: a failed check, never a crash
    }
}

bool needs_rehash(const QString& stored) noexcept {
    try {
        const QStringList f = stored.trimmed().split(kSep);
        // Anything other than a six-field scrypt string needs a new hash, such as a PBKDF2 or
        // SHA-256 row.
        if (f.size() != 6 || f[0] != kScryptTag) return true;
        // parse_number returns an empty optional for a bad field, which compares unequal, so a
        // malformed parameter also triggers a rehash.
        return parse_number(f[1]) != SCRYPT_N || parse_number(f[2]) != SCRYPT_R ||
               parse_number(f[3]) != SCRYPT_P;
    } catch (...) {
        return true;
    }
}

void _set_scrypt_memory_limit(std::uint64_t bytes) {
    // Zero restores the default ceiling of 64 MiB.
    g_scrypt_memory = bytes == 0 ? kDefaultScryptMemory : bytes;
}

}  // namespace hr
