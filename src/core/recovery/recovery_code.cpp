/*
 * Makes and checks recovery codes. A code is the Ed25519 signature of signed_message() for one
 * device id and one day, written by encode_code(). The vendor's side reads a PEM private key,
 * signs and encodes. The program's side decodes the typed text back to 64 bytes, rebuilds the same
 * message and checks it with the 32-byte public key for today, yesterday and tomorrow. Both sides
 * must normalize the id and format the date identically, or no code matches. OpenSSL objects are
 * held in unique_ptrs with their matching free functions, so each early return or throw releases
 * them.
 */
#include "core/recovery/recovery_code.h"

#include "core/text/names.h"

#include <QRegularExpression>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace recovery {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// Fixed first field of every signed message; changing it makes every code already issued fail to
// verify.
const char* const kDomain = "davo-recovery";

// An encrypted key makes OpenSSL ask for its pass phrase on the terminal,
// which is what the vendor's tool wants.
Pkey read_private_key(const QByteArray& pem) {
    Bio bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    if (!bio) throw std::runtime_error("out of memory");
    Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // Any other key type, or text that is not PEM, is refused here, so sign_code only ever
    // produces Ed25519 signatures.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        throw std::runtime_error("not an Ed25519 private key in PEM form");
    return key;
}

QByteArray raw_public_key(EVP_PKEY* key) {
    QByteArray out(PUBLIC_KEY_BYTES, '\0');
    // len goes in as the buffer size and comes back as the number of bytes written; any result
    // other than 32 counts as failure.
    size_t len = static_cast<size_t>(out.size());
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(out.data()), &len) != 1 ||
        len != static_cast<size_t>(PUBLIC_KEY_BYTES))
        throw std::runtime_error("cannot read the public key");
    return out;
}

}  // namespace

// Signer and checker both pass the id through this, so " ab12-cd34 " and "AB12-CD34" sign and
// verify alike.
QString normalize_device_id(const QString& device_id) { return device_id.trimmed().toUpper(); }

QByteArray signed_message(const QString& device_id, const QDate& day) {
    // The message is kDomain, '|', the normalized id, '|', then the day as yyyy-MM-dd; the date is
    // ASCII, so Latin-1 loses nothing.
    return QByteArray(kDomain) + '|' + normalize_device_id(device_id).toUtf8() + '|' +
           day.toString(Qt::ISODate).toLatin1();
}

QString encode_code(const QByteArray& signature) {
    return QString::fromLatin1(
        signature.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray decode_code(const QString& code) {
    // A code copied from a chat or a mail often carries marks nobody sees: a
    // no-break space, direction marks and isolates around it, zero-width
    // spaces or joiners, a byte-order mark. None of them can be part of a
    // code, so they go like ordinary blanks.
    QString text;
    text.reserve(code.size());
    for (const char32_t c : QStringView(code).toUcs4()) {
        if (text::is_invisible(c)) continue;
        if (text.size() > 200) return {};  // far longer than any code
        text.append(QString::fromUcs4(&c, 1));
    }
    if (text.isEmpty() || text.size() > 200) return {};
    // Both alphabets are accepted; they differ only in two characters.
    for (QChar& ch : text) {
        // Mapping base64url onto plain base64 lets one decoder read both spellings; '=' is kept,
        // so padded input still decodes.
        if (ch == u'-') ch = u'+';
        if (ch == u'_') ch = u'/';
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Any character outside base64, or a length that does not give exactly 64 bytes, is refused.
    // 64 bytes take 86 unpadded characters, 516 bits for 512, so the comparison that follows
    // refuses a last character whose 4 spare bits are not zero, even though it decodes to the same
    // bytes.
    if (!decoded || decoded.decoded.size() != SIGNATURE_BYTES) return {};
    // Only the canonical spelling of a signature counts, so one code has one text.
    if (encode_code(decoded.decoded) != text.replace(u'+', u'-').replace(u'/', u'_').remove(u'='))
        return {};
    return decoded.decoded;
}

QByteArray parse_public_key(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString t = text;
    t.remove(space);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    // Hex is tried first: 64 hex digits give 32 bytes. Otherwise base64 must give 32 bytes, e.g.
    // 44 characters ending in one '='.
    if (hex.match(t).hasMatch()) return QByteArray::fromHex(t.toLatin1());
    const auto decoded = QByteArray::fromBase64Encoding(
        t.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() == PUBLIC_KEY_BYTES) return decoded.decoded;
    return {};
}

bool verify_code_for_day(const QByteArray& public_key, const QString& device_id,
                         const QString& code, const QDate& day) {
    // A wrong key length, an invalid day or a blank id is refused before anything reaches OpenSSL.
    if (public_key.size() != PUBLIC_KEY_BYTES || !day.isValid() ||
        normalize_device_id(device_id).isEmpty())
        return false;
    const QByteArray signature = decode_code(code);
    if (signature.isEmpty()) return false;
    Pkey key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(public_key.constData()),
        static_cast<size_t>(public_key.size())));
    if (!key) return false;
    MdCtx ctx(EVP_MD_CTX_new());
    // The digest is null because Ed25519 hashes internally; OpenSSL then allows only the one-shot
    // EVP_DigestVerify and EVP_DigestSign calls.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    const QByteArray message = signed_message(device_id, day);
    return EVP_DigestVerify(ctx.get(),
                            reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size())) == 1;
}

bool verify_code(const QByteArray& public_key, const QString& device_id, const QString& code,
                 const QDate& today) {
    // Days are tried in the order today, yesterday, tomorrow, and the first match wins, so one
    // code is accepted on three calendar days of the shop's clock.
    if (!today.isValid()) return false;
    // The vendor's day may differ from the shop's by the time zones between them.
    for (int offset : {0, -1, 1})
        if (verify_code_for_day(public_key, device_id, code, today.addDays(offset))) return true;
    return false;
}

KeyPair generate_key_pair() {
    Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key) throw std::runtime_error("cannot generate an Ed25519 key");
    Bio bio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the PEM is written unencrypted.
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("cannot write the private key");
    char* data = nullptr;
    // data points into the BIO's own buffer; it is copied into private_pem before bio is freed
    // when the function returns.
    const long len = BIO_get_mem_data(bio.get(), &data);
    KeyPair pair;
    pair.private_pem = QByteArray(data, static_cast<qsizetype>(len));
    pair.public_key = raw_public_key(key.get());
    return pair;
}

QByteArray public_key_of(const QByteArray& private_pem) {
    const Pkey key = read_private_key(private_pem);
    return raw_public_key(key.get());
}

QString sign_code(const QByteArray& private_pem, const QString& device_id, const QDate& day) {
    // The id and the day are checked by the same rules that verify_code_for_day applies on the
    // checking side.
    if (normalize_device_id(device_id).isEmpty()) throw std::runtime_error("empty device id");
    if (!day.isValid()) throw std::runtime_error("invalid date");
    const Pkey key = read_private_key(private_pem);
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw std::runtime_error("cannot start signing");
    const QByteArray message = signed_message(device_id, day);
    QByteArray signature(SIGNATURE_BYTES, '\0');
    // The same in/out length rule as in raw_public_key: the buffer holds 64 bytes, and any other
    // length written counts as failure.
    size_t len = static_cast<size_t>(signature.size());
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &len,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<size_t>(message.size())) != 1 ||
        len != static_cast<size_t>(SIGNATURE_BYTES))
        throw std::runtime_error("cannot sign");
    return encode_code(signature);
}

}  // namespace recovery
