/*
 * Supports password recovery by code. It derives a device id that stays the same across runs,
 * builds the message and link a user sends to the vendor, checks a code against the configured
 * public key, and limits wrong attempts. A passing code becomes a single-use RecoveryProof whose
 * ticket sits in a process-wide set under a mutex. redeem removes the ticket once, and destroying
 * or overwriting an unused proof removes it too. AttemptLimiter counts failures and locks for a
 * period, reading time from an injected clock or from a monotonic timer.
 */
#include "core/recovery/recovery.h"

#include "core/clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrlQuery>

#include <cstdio>
#include <mutex>
#include <unordered_set>
#include <utility>

// Build settings, given by CMake as compile definitions of this file only.
#ifndef DAVO_VENDOR_PHONE
#define DAVO_VENDOR_PHONE ""
#endif
#ifndef DAVO_VENDOR_MESSAGING
#define DAVO_VENDOR_MESSAGING ""
#endif
#ifndef DAVO_RECOVERY_PUBLIC_KEY
#define DAVO_RECOVERY_PUBLIC_KEY ""
#endif

namespace recovery {
namespace {

// Sixteen hexadecimal digits in groups of four: easy to read out on the phone.
QString format_id(const QByteArray& bytes) {
    // Only the first 8 bytes are used: bytes 01 23 45 67 89 AB CD EF give "0123-4567-89AB-CDEF".
    const QString hex = QString::fromLatin1(bytes.left(8).toHex()).toUpper();
    return hex.mid(0, 4) + u'-' + hex.mid(4, 4) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4);
}

// Eight bytes from the system generator, filled as two 32-bit words.
QString random_id() {
    QByteArray bytes(8, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 2);
    return format_id(bytes);
}

// Accepts only uppercase hex in the 4-4-4-4 form that format_id produces, so callers upper-case
// text before checking it.
bool is_well_formed_id(const QString& id) {
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}$"));
    return form.match(id).hasMatch();
}

}  // namespace

// Both values come from build definitions and are trimmed.
VendorInfo vendor_info() {
    return {QString::fromUtf8(DAVO_VENDOR_PHONE).trimmed(),
            QString::fromUtf8(DAVO_VENDOR_MESSAGING).trimmed()};
}

QByteArray configured_public_key() {
    return parse_public_key(QString::fromLatin1(DAVO_RECOVERY_PUBLIC_KEY));
}

// True when the configured key text parses to a non-empty key.
bool codes_can_be_checked() { return !configured_public_key().isEmpty(); }

// The date passed to verify_code is today's local date.
bool check_code(const QString& device_id, const QString& code) {
    return verify_code(configured_public_key(), device_id, code, clock_::today_local());
}

// ---- RecoveryProof -----------------------------------------------------------------

namespace {

// Tickets of the proofs issued and not yet used. A proof is its ticket: one
// that is not in this set (forged, copied byte for byte, already used) proves
// nothing.
std::mutex& tickets_mutex() {
    // Built on first use, like the set below.
    static std::mutex m;
    return m;
}
std::unordered_set<quint64>& open_tickets() {
    static std::unordered_set<quint64> tickets;
    return tickets;
}

// Ticket 0 marks a proof holding nothing (moved from or redeemed), so it returns without locking.
void forget_ticket(quint64 ticket) {
    if (ticket == 0) return;
    const std::lock_guard lock(tickets_mutex());
    open_tickets().erase(ticket);
}

}  // namespace

// The source is left with ticket 0, so only one object ever removes the ticket.
RecoveryProof::RecoveryProof(RecoveryProof&& other) noexcept
    : ticket_(std::exchange(other.ticket_, 0)) {}

// The ticket held here is dropped before the other one is taken, so an unused proof overwritten by
// assignment can no longer be redeemed.
RecoveryProof& RecoveryProof::operator=(RecoveryProof&& other) noexcept {
    if (this != &other) {
        forget_ticket(ticket_);
        ticket_ = std::exchange(other.ticket_, 0);
    }
    return *this;
}

// Destruction erases an unused ticket, so a proof only counts while its object lives.
RecoveryProof::~RecoveryProof() { forget_ticket(ticket_); }

std::optional<RecoveryProof> prove_code(const QByteArray& public_key, const QString& device_id,
                                        const QString& code, const QDate& today) {
    if (!verify_code(public_key, device_id, code, today)) return std::nullopt;
    const std::lock_guard lock(tickets_mutex());
    quint64 ticket = 0;
    // Draws again until the value is non-zero and not already open, because 0 means empty and a
    // repeat would make two proofs share one ticket.
    while (ticket == 0 || open_tickets().count(ticket))
        ticket = QRandomGenerator::system()->generate64();
    open_tickets().insert(ticket);
    return RecoveryProof(ticket);
}

bool redeem(RecoveryProof& proof) {
    // The ticket is taken out before the lookup, so a proof is spent after one call whatever the
    // result; true only when this call erased the ticket.
    const quint64 ticket = std::exchange(proof.ticket_, 0);
    if (ticket == 0) return false;
    const std::lock_guard lock(tickets_mutex());
    return open_tickets().erase(ticket) == 1;
}

// With a machine id, the result is a hash of a fixed prefix plus the trimmed machine id. Otherwise
// a well-formed id stored in the fallback file is reused, or a new random one is written through
// QSaveFile. The result is empty when there is no file path or the write fails.
QString device_id_from(const QByteArray& machine_id, const QString& fallback_file) {
    if (!machine_id.trimmed().isEmpty())
        return format_id(QCryptographicHash::hash(QByteArray("davo-device|") + machine_id.trimmed(),
                                                  QCryptographicHash::Sha256));
    if (fallback_file.isEmpty()) return {};
    QFile in(fallback_file);
    if (in.open(QIODevice::ReadOnly)) {
        // Reads at most 64 bytes; the trimmed, upper-cased text must match the id pattern to be
        // reused.
        const QString stored = QString::fromLatin1(in.read(64)).trimmed().toUpper();
        if (is_well_formed_id(stored)) return stored;
    }
    const QString fresh = random_id();
    // The parent directory is created first; QSaveFile writes to a temporary file and replaces the
    // target only on commit.
    QDir().mkpath(QFileInfo(fallback_file).absolutePath());
    QSaveFile out(fallback_file);
    if (!out.open(QIODevice::WriteOnly)) return {};
    out.write(fresh.toLatin1() + '\n');
    if (!out.commit()) return {};
    return fresh;
}

// Empty when the platform reports no config location, which makes device_id_from skip the file.
QString default_device_id_file() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty()) return {};
    return dir + QStringLiteral("/Davo/device_id");
}

// Computed once per process. When no lasting id can be found, a random one is used for this run
// only and differs on the next start.
QString device_id() {
    static const QString id = [] {
        QString found = device_id_from(QSysInfo::machineUniqueId(), default_device_id_file());
        if (found.isEmpty()) {
            std::fprintf(stdout, "[recovery] no lasting device id on this computer\n");
            found = random_id();
        }
        return found;
    }();
    return id;
}

// Carries the device id twice, once in each language part of the message.
QString vendor_message(const QString& device_id) {
    return QStringLiteral("مرحباً، نسيت كلمة مرور Davo.\n") + QStringLiteral("معرّف الجهاز: ") +
           device_id + QStringLiteral("\nDavo password recovery — Device ID: ") + device_id;
}

// Keeps only the ASCII digits of the number: "+12 345-67" gives "1234567". With no digits the
// result is an empty URL; otherwise the message goes in as the text query item.
QUrl messaging_link(const QString& number, const QString& message) {
    QString digits;
    for (QChar ch : number)
        if (ch.isDigit() && ch.unicode() < 128) digits += ch;
    if (digits.isEmpty()) return {};
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("wa.me"));
    url.setPath(u'/' + digits);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("text"), message);
    url.setQuery(query);
    return url;
}

// ---- AttemptLimiter ----------------------------------------------------------------

AttemptLimiter::AttemptLimiter(int max_failures, qint64 lock_ms, Clock clock)
    : max_failures_(max_failures), lock_ms_(lock_ms), clock_(std::move(clock)) {}

// Milliseconds from the injected clock when one is set; otherwise from a monotonic timer started
// on first use and shared by every limiter.
qint64 AttemptLimiter::now() const {
    if (clock_) return clock_();
    static QElapsedTimer since_start = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return since_start.elapsed();
}

// A const method that writes the mutable count and lock: once the lock time has passed, both go
// back to their unlocked state.
void AttemptLimiter::expire() const {
    if (locked_until_ >= 0 && now() >= locked_until_) {
        locked_until_ = -1;
        failures_ = 0;
    }
}

bool AttemptLimiter::locked() const {
    expire();
    return locked_until_ >= 0;
}

// Rounds up to whole seconds: 1500 ms left gives 2, and 1 ms gives 1.
int AttemptLimiter::seconds_left() const {
    if (!locked()) return 0;
    return static_cast<int>((locked_until_ - now() + 999) / 1000);
}

// Failures during a lock are ignored, so they do not extend it. With max_failures_ at 3, the third
// failure sets locked_until_ to now + lock_ms_.
void AttemptLimiter::record_failure() {
    if (locked()) return;
    if (++failures_ >= max_failures_) locked_until_ = now() + lock_ms_;
}

void AttemptLimiter::record_success() {
    failures_ = 0;
    locked_until_ = -1;
}

// The limiter is reset because times taken from the old clock mean nothing on the new one.
void AttemptLimiter::set_clock(Clock clock) {
    clock_ = std::move(clock);
    reset();
}

void AttemptLimiter::reset() {
    failures_ = 0;
    locked_until_ = -1;
}

// The process-wide limiter for recovery codes, built on first use with the real timer and the lock
// time converted to milliseconds.
AttemptLimiter& code_attempts() {
    static AttemptLimiter limiter(MAX_WRONG_CODES, LOCK_SECONDS * 1000LL);
    return limiter;
}

}  // namespace recovery
