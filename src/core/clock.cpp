/*
 * A mutex-guarded pinned instant overrides the live clock. pin stores its argument in UTC, an
 * invalid value returns to live time, and today_local is derived from now_utc, so it follows the
 * pin too.
 */
#include "core/clock.h"

#include <atomic>
#include <mutex>

namespace clock_ {
namespace {
std::mutex g_mutex;
QDateTime g_pinned;  // invalid = live clock
}  // namespace

QDateTime now_utc() {
    std::lock_guard lock(g_mutex);
    if (g_pinned.isValid()) return g_pinned;
    return QDateTime::currentDateTimeUtc();
}

QDate today_local() { return now_utc().toLocalTime().date(); }

void pin(const QDateTime& utc) {
    std::lock_guard lock(g_mutex);
    g_pinned = utc.isValid() ? utc.toUTC() : QDateTime();
}

void unpin() { pin(QDateTime()); }

}  // namespace clock_
