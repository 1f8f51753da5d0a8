#pragma once

// Password recovery on this computer: the device id the vendor signs for, the
// vendor's contact numbers and public key (build settings), the message sent
// to the vendor, and the limit on wrong codes.
//
//   if (recovery::code_attempts().locked()) ...        // wait
//   bool ok = recovery::check_code(recovery::device_id(), typed);

#include "core/recovery/recovery_code.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace recovery {

inline constexpr int MAX_WRONG_CODES = 5;
inline constexpr int LOCK_SECONDS = 60;

// ---- build settings ---------------------------------------------------------

struct VendorInfo {
    QString phone;      // shown in the instructions
    QString messaging;  // messaging-service number; empty hides that button
};
// The numbers this build was configured with.
VendorInfo vendor_info();

// The public key this build was configured with (32 raw bytes), or empty when
// none (or an unreadable one) was configured: then no code is ever accepted.
QByteArray configured_public_key();
bool codes_can_be_checked();

// The configured key against the local date of the program's clock.
bool check_code(const QString& device_id, const QString& code);

// ---- proof of a checked code ---------------------------------------------------

// What a password reset with nobody signed in must bring: evidence that a
// recovery code was checked and accepted. Only prove_code() makes one (its
// constructor is private), it cannot be copied, and it is good for one reset:
// the people service uses it up with redeem(). A proof that is never used is
// forgotten when it is destroyed.
class RecoveryProof {
public:
    RecoveryProof(RecoveryProof&& other) noexcept;
    RecoveryProof& operator=(RecoveryProof&& other) noexcept;
    RecoveryProof(const RecoveryProof&) = delete;
    RecoveryProof& operator=(const RecoveryProof&) = delete;
    ~RecoveryProof();

private:
    friend std::optional<RecoveryProof> prove_code(const QByteArray& public_key,
                                                   const QString& device_id, const QString& code,
                                                   const QDate& today);
    friend bool redeem(RecoveryProof& proof);
    explicit RecoveryProof(quint64 ticket) : ticket_(ticket) {}

    quint64 ticket_ = 0;  // 0 once used or moved from
};

// Checks `code` as verify_code() does and, when it is accepted, issues a proof.
std::optional<RecoveryProof> prove_code(const QByteArray& public_key, const QString& device_id,
                                        const QString& code, const QDate& today);
// True once for a proof that prove_code() issued and nobody has used yet; the
// proof is spent either way.
bool redeem(RecoveryProof& proof);

// ---- the device --------------------------------------------------------------

// This computer's id, "XXXX-XXXX-XXXX-XXXX" (hexadecimal): derived from the
// operating system's machine id, else a random id kept in a file of this
// computer's user settings (never in the shop's database, which several tills
// share). Worked out once per process. When even the file cannot be written,
// a random id serves this process only.
QString device_id();
// The rule behind device_id(): a non-empty machine id gives its hashed form;
// otherwise the id stored in `fallback_file`, created with a random id when
// missing or unreadable. Empty when there is no machine id and the file cannot
// be written.
QString device_id_from(const QByteArray& machine_id, const QString& fallback_file);
QString default_device_id_file();

// ---- contacting the vendor -----------------------------------------------------

// The three-line text sent to the vendor.
QString vendor_message(const QString& device_id);
// The messaging service's web link for `number` (digits only are kept) with
// `message` pre-filled; an invalid URL when the number holds no digit.
QUrl messaging_link(const QString& number, const QString& message);

// ---- wrong codes -----------------------------------------------------------------

// Counts wrong codes; after `max_failures` in a row it stays locked for
// `lock_ms`, after which the count starts again. A right code clears it.
class AttemptLimiter {
public:
    using Clock = std::function<qint64()>;  // milliseconds, never going back
    AttemptLimiter(int max_failures, qint64 lock_ms, Clock clock = {});

    bool locked() const;
    // Whole seconds until the lock ends, rounded up; 0 when not locked.
    int seconds_left() const;
    void record_failure();
    void record_success();
    int failures() const { return failures_; }

    void set_clock(Clock clock);
    void reset();

private:
    qint64 now() const;
    void expire() const;

    int max_failures_;
    qint64 lock_ms_;
    Clock clock_;
    mutable int failures_ = 0;
    mutable qint64 locked_until_ = -1;
};

// The process's limiter for recovery codes (5 wrong codes, 60 seconds). It
// outlives the dialog, so closing and reopening it does not lift the lock.
AttemptLimiter& code_attempts();

}  // namespace recovery
