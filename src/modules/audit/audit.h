#pragma once

// The audit log: who did what and when.
//
//   audit::log_price_change(p.name, p.uuid, old_price, new_price);   // after commit
//   auto rows = audit::list_logs({.action = "login", .date_from = "2024-05-01"});
//
// Entries are written on a connection of their own, outside any transaction
// of the caller, and an entry can never make the recorded operation fail:
// every writing function swallows its errors (nothing is written then). So a
// service writes its entry AFTER its own transaction has committed; an entry
// asked for while the caller still holds the write lock would only wait out
// the busy timeout and be dropped.
//
// The queries pass database errors on to the caller.

#include "core/money/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantMap>

#include <optional>
#include <utility>
#include <vector>

namespace audit {

inline constexpr char SEVERITY_INFO[] = "info";
inline constexpr char SEVERITY_WARNING[] = "warning";
inline constexpr char SEVERITY_CRITICAL[] = "critical";

// One entry to write. Only `action` is required.
struct Entry {
    QString action{};
    QString table_name{};
    QString record_uuid{};
    QString description{};
    QVariantMap old_values{};  // stored as a JSON object; empty is stored as NULL
    QVariantMap new_values{};
    QString severity = QString::fromLatin1(SEVERITY_INFO);
    // The acting user: the given one, else the session's user.
    std::optional<QString> user_uuid{};
    // Their name as text: the given one, else the session user's full name,
    // else empty.
    std::optional<QString> user_name{};
};

// Writes one row and commits it at once. Never throws; on any failure
// (database busy or broken, table missing) nothing is written.
void log_action(const Entry& entry) noexcept;

// ---- convenience forms (each a log_action; none of them throws) ----------

// "login" / users / info. User and name are given: the session has just started.
void log_login(const QString& username, const QString& user_uuid,
               const QString& full_name) noexcept;
// "login_failed" / users / warning; the typed name is the entry's user name,
// with no user.
void log_login_failed(const QString& username) noexcept;
// "logout" / users / info; called before the session ends.
void log_logout(const QString& user_uuid, const QString& full_name) noexcept;
void log_create(const QString& table_name, const QString& record_uuid, const QString& description,
                const QVariantMap& new_values = {}) noexcept;
void log_update(const QString& table_name, const QString& record_uuid, const QString& description,
                const QVariantMap& old_values = {}, const QVariantMap& new_values = {},
                const QString& severity = QString::fromLatin1(SEVERITY_INFO)) noexcept;
// "delete", warning.
void log_delete(const QString& table_name, const QString& record_uuid, const QString& description,
                const QVariantMap& old_values = {}) noexcept;
// "update" / products / warning, with {"price": …} before and after.
void log_price_change(const QString& product_name, const QString& product_uuid, Money old_price,
                      Money new_price) noexcept;
// "update" / inventory / warning. A positive delta is an increase, zero or
// negative a decrease. The record is the product.
void log_stock_adjustment(const QString& product_name, const QString& product_uuid, Qty delta,
                          Qty new_balance, const QString& reason = QString()) noexcept;
// "void" / sales / warning.
void log_sale_void(const QString& sale_number, const QString& sale_uuid, Money total) noexcept;
// "update" / users / warning: an account activated or suspended.
void log_user_status_change(const QString& target_name, const QString& target_uuid,
                            bool activated) noexcept;

// ---- queries --------------------------------------------------------------

// Filters of list_logs; an empty text is no filter. Given filters combine with AND.
struct LogFilter {
    QString user_uuid{};
    QString action{};
    QString table_name{};
    QString severity{};
    QString date_from{};  // "yyyy-MM-dd": on or after the start of that (UTC) date
    QString date_to{};    // "yyyy-MM-dd": up to the end of that (UTC) date
    // Occurs in the description or the user name (letter case ignored for
    // ASCII only; % and _ are plain characters).
    QString search{};
    int limit = 500;
};

// One map per entry with every column, newest first, at most `limit`.
// Throws AppError for a date that is not "yyyy-MM-dd".
QList<QVariantMap> list_logs(const LogFilter& filter = {});

// Where a page of list_logs_page ended: the last entry's time and row.
struct LogCursor {
    QString created_at;
    qint64 row_id = 0;
};

struct LogPage {
    QList<QVariantMap> rows;  // as list_logs, newest first
    bool more = false;        // entries follow after this page
    LogCursor last;           // pass as `after` for the next page
};

// The screen's reader: one page of at most `filter.limit` entries matching the
// filter, newest first, starting after `after` (absent: the newest). Pages
// are cut on (time, row), so entries written meanwhile neither repeat nor
// shift a page. Reading the log needs a manager (PermissionError).
LogPage list_logs_page(const LogFilter& filter, const std::optional<LogCursor>& after = {});

// Distinct non-empty action names, alphabetical.
QStringList get_distinct_actions();

struct LoggedUser {
    QString user_uuid;
    QString user_name;
};
// Distinct (user uuid, user name) pairs of entries that have a user, by name.
std::vector<LoggedUser> get_distinct_users();

struct TodayActivity {
    int total = 0;
    int warnings = 0;  // "warning" or "critical"
    int logins = 0;
};
// Counts for today, the computer's local calendar day.
TodayActivity count_today_activity();

// Deletes the entries dated before the local date `older_than_days` days ago;
// returns how many were deleted.
int purge_old_logs(int older_than_days = 365);

// ---- module internals, open to the tests -------------------------------

// The stored (UTC) timestamps that fall on `day` in `zone`: [first, end).
std::pair<QString, QString> _day_bounds_utc(const QDate& day, const QTimeZone& zone);

}  // namespace audit
