#pragma once

// Password hashing for the users table.
//
// Stored strings, lowercase hexadecimal, fields joined by "$":
//   "scrypt$16384$8$1$<salt 32 hex>$<key 64 hex>"     every new password
//   "pbkdf2_sha256$200000$<salt 32 hex>$<key 64 hex>"  only when scrypt is refused
//   "<64 hex>"                                          legacy unsalted SHA-256, read only
// The password is hashed as UTF-8. Salts come from the system's random source.

#include <QString>

#include <cstdint>

namespace hr {

inline constexpr std::uint64_t SCRYPT_N = 16384;
inline constexpr std::uint64_t SCRYPT_R = 8;
inline constexpr std::uint64_t SCRYPT_P = 1;
inline constexpr int PBKDF2_ROUNDS = 200000;
inline constexpr int SALT_BYTES = 16;
inline constexpr int KEY_BYTES = 32;

// A new scrypt string; the PBKDF2 string when scrypt cannot run (not built
// in, or not enough memory). Throws AppError when no random salt can be drawn.
QString hash_password(const QString& password);

// True when `password` matches `stored`. Never throws: an empty, damaged or
// unknown string, a bad number or hexadecimal field, or a computation that
// cannot run all answer false. Keys are compared in constant time.
bool verify_password(const QString& password, const QString& stored) noexcept;

// True unless `stored` is scrypt with exactly N 16384, r 8, p 1.
bool needs_rehash(const QString& stored) noexcept;

// ---- module internals, open to the tests -------------------------------

// Memory scrypt may use, in bytes (0 restores the default of 64 MiB). A limit
// too small for N 16384 makes hash_password fall back to PBKDF2.
void _set_scrypt_memory_limit(std::uint64_t bytes);

}  // namespace hr
