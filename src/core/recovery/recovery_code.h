#pragma once

// One-day password recovery codes.
//
// A code is an Ed25519 signature over "davo-recovery|<device id>|<yyyy-MM-dd>",
// written in unpadded base64url (86 characters). The vendor makes it with a
// private key that never leaves the vendor (tools/recovery_sign); the program
// only holds the public key, so nothing inside it can make a code.
//
// This file needs Qt Core and OpenSSL only: the vendor's signing tool builds
// it on its own.

#include <QByteArray>
#include <QDate>
#include <QString>

namespace recovery {

inline constexpr int PUBLIC_KEY_BYTES = 32;
inline constexpr int SIGNATURE_BYTES = 64;

// The device id as both sides write it: trimmed, upper case.
QString normalize_device_id(const QString& device_id);

// The exact bytes a code signs.
QByteArray signed_message(const QString& device_id, const QDate& day);

// Unpadded base64url of a signature.
QString encode_code(const QByteArray& signature);
// The signature a typed or pasted code stands for: white space and invisible
// marks (text::is_invisible: no-break spaces, direction marks and isolates,
// zero-width spaces and joiners, the byte-order mark) anywhere are ignored;
// base64url and plain base64 (with or without padding) are read.
// Empty unless the text decodes to exactly one signature.
QByteArray decode_code(const QString& code);

// A public key from its text: 64 hexadecimal digits, or base64 of the 32 raw
// bytes. Empty when the text is neither.
QByteArray parse_public_key(const QString& text);

// True when `code` is a valid signature by `public_key` (32 raw bytes) for
// this device on `today`, the day before or the day after. A key that is not
// a usable Ed25519 key accepts nothing.
bool verify_code(const QByteArray& public_key, const QString& device_id, const QString& code,
                 const QDate& today);
// The same for one day only.
bool verify_code_for_day(const QByteArray& public_key, const QString& device_id,
                         const QString& code, const QDate& day);

// ---- the vendor's side ----------------------------------------------------

struct KeyPair {
    QByteArray private_pem;  // PKCS#8 PEM, unencrypted
    QByteArray public_key;   // 32 raw bytes
};

// A fresh Ed25519 key pair. Throws std::runtime_error when OpenSSL fails.
KeyPair generate_key_pair();

// The 32 raw public-key bytes of a PEM private key. Throws std::runtime_error
// for anything that is not an Ed25519 private key.
QByteArray public_key_of(const QByteArray& private_pem);

// The code for this device and day, signed with a PEM private key. Throws
// std::runtime_error for anything that is not an Ed25519 private key.
QString sign_code(const QByteArray& private_pem, const QString& device_id, const QDate& day);

}  // namespace recovery
