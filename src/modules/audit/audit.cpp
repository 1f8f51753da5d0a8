/*
 * Writes the audit trail and reads it back. log_action fills in the user from the entry or the
 * session and the branch from the session. It defaults the severity to info and inserts one row.
 * Every failure is printed to stdout instead of thrown, so logging never breaks the caller. Each
 * log_* helper builds an Entry for a common action and swallows anything itself. On the reading
 * side, list_logs and the keyset-paged list_logs_page share one WHERE builder. The remaining
 * queries feed filter choices, count today's activity over the local day's UTC span, and purge by
 * a local-day cutoff.
 */
#include "modules/audit/audit.h"

#include "core/clock.h"
#include "core/db/db.h"
#include "core/errors.h"
#include "core/session/session.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <exception>

namespace audit {
namespace {

// The table name recorded for login, logout and staff-status entries.
const QString kUsers = QStringLiteral("users");

// An empty map is stored as NULL, not as "{}".
QVariant json_or_null(const QVariantMap& values) {
    if (values.isEmpty()) return QVariant();
    // Qt writes non-ASCII characters as UTF-8, unescaped, so Arabic stays readable.
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(values)).toJson(QJsonDocument::Compact));
}

// The last resort for log_action's catch blocks. It swallows everything so they stay noexcept.
void say(const char* what) noexcept {
    try {
        std::fprintf(stdout, "[audit] entry not written: %s\n", what);
        std::fflush(stdout);
    } catch (...) {
    }
}

// The text is trimmed, must be exactly ten characters and must parse as yyyy-MM-dd. The trimmed
// form is returned. Otherwise an AppError quotes the text as given.
QString checked_date(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() != 10 || !QDate::fromString(t, QStringLiteral("yyyy-MM-dd")).isValid())
        throw AppError(QStringLiteral("تاريخ غير صالح / Invalid date: ") + text);
    return t;
}

// Gives UTC to the second with no zone suffix. The range queries compare this text with created_at
// as strings.
QString iso(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

}  // namespace

void log_action(const Entry& entry) noexcept {
    try {
        const Session& s = session();
        // The entry's own user wins over the session's. An explicitly empty uuid, as
        // log_login_failed passes, stops the fallback to the session user.
        QString user_uuid;
        if (entry.user_uuid)
            user_uuid = *entry.user_uuid;
        else if (s.user_uuid)
            user_uuid = *s.user_uuid;
        QString user_name;
        if (entry.user_name)
            user_name = *entry.user_name;
        else if (s.user)
            user_name = s.user->full_name;
        // The branch always comes from the session, never from the entry.
        const QString branch = s.branch_uuid.value_or(QString());
        // An empty severity is stored as info.
        const QString severity =
            entry.severity.isEmpty() ? QString::fromLatin1(SEVERITY_INFO) : entry.severity;

        // A connection of its own, in autocommit: the one INSERT commits at once
        // and never joins (or waits on) a transaction of the caller's connection.
        db::Conn c = db::get_connection();
        c.exec(QStringLiteral("INSERT INTO audit_logs (uuid, user_uuid, action, table_name,"
                              " record_uuid, old_values, new_values, created_at, description,"
                              " severity, branch_uuid, user_name)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {db::new_uuid(), db::fk(user_uuid), entry.action, db::fk(entry.table_name),
                db::fk(entry.record_uuid), json_or_null(entry.old_values),
                json_or_null(entry.new_values), db::now_iso(), entry.description, severity,
                db::fk(branch), user_name});
    } catch (const DbError& e) {
        // Database and other failures end here: the entry is lost but the caller goes on.
        say(e.what());
    } catch (const std::exception& e) {
        say(e.what());
    } catch (...) {
        say("unknown error");
    }
}

void log_login(const QString& username, const QString& user_uuid,
               const QString& full_name) noexcept {
    try {
        // The user is passed explicitly rather than left to the session fallback.
        log_action({.action = QStringLiteral("login"),
                    .table_name = kUsers,
                    .record_uuid = user_uuid,
                    .description = QStringLiteral("تسجيل دخول: ") + full_name +
                                   QStringLiteral(" (") + username + QStringLiteral(")"),
                    .user_uuid = user_uuid,
                    .user_name = full_name});
    } catch (...) {
    }
}

// No record uuid is set. user_name holds the name as typed.
void log_login_failed(const QString& username) noexcept {
    try {
        log_action({.action = QStringLiteral("login_failed"),
                    .table_name = kUsers,
                    .description = QStringLiteral("محاولة دخول فاشلة: ") + username,
                    .severity = QString::fromLatin1(SEVERITY_WARNING),
                    .user_uuid = QString(),  // nobody: the name may not even exist
                    .user_name = username});
    } catch (...) {
    }
}

// Mirrors log_login with the logout action.
void log_logout(const QString& user_uuid, const QString& full_name) noexcept {
    try {
        log_action({.action = QStringLiteral("logout"),
                    .table_name = kUsers,
                    .record_uuid = user_uuid,
                    .description = QStringLiteral("تسجيل خروج: ") + full_name,
                    .user_uuid = user_uuid,
                    .user_name = full_name});
    } catch (...) {
    }
}

// Only the new values are kept; the severity falls back to info.
void log_create(const QString& table_name, const QString& record_uuid, const QString& description,
                const QVariantMap& new_values) noexcept {
    try {
        log_action({.action = QStringLiteral("create"),
                    .table_name = table_name,
                    .record_uuid = record_uuid,
                    .description = description,
                    .new_values = new_values});
    } catch (...) {
    }
}

// An empty severity becomes info in log_action.
void log_update(const QString& table_name, const QString& record_uuid, const QString& description,
                const QVariantMap& old_values, const QVariantMap& new_values,
                const QString& severity) noexcept {
    try {
        log_action({.action = QStringLiteral("update"),
                    .table_name = table_name,
                    .record_uuid = record_uuid,
                    .description = description,
                    .old_values = old_values,
                    .new_values = new_values,
                    .severity = severity});
    } catch (...) {
    }
}

// A deletion keeps the old values and is always a warning.
void log_delete(const QString& table_name, const QString& record_uuid, const QString& description,
                const QVariantMap& old_values) noexcept {
    try {
        log_action({.action = QStringLiteral("delete"),
                    .table_name = table_name,
                    .record_uuid = record_uuid,
                    .description = description,
                    .old_values = old_values,
                    .severity = QString::fromLatin1(SEVERITY_WARNING)});
    } catch (...) {
    }
}

// Prices go into the JSON as doubles, while the description shows them at 3 decimals.
void log_price_change(const QString& product_name, const QString& product_uuid, Money old_price,
                      Money new_price) noexcept {
    try {
        log_action({.action = QStringLiteral("update"),
                    .table_name = QStringLiteral("products"),
                    .record_uuid = product_uuid,
                    .description = QStringLiteral("تغيير سعر '") + product_name +
                                   QStringLiteral("': ") + old_price.text(3) +
                                   QStringLiteral(" ← ") + new_price.text(3),
                    .old_values = {{QStringLiteral("price"), old_price.to_double()}},
                    .new_values = {{QStringLiteral("price"), new_price.to_double()}},
                    .severity = QString::fromLatin1(SEVERITY_WARNING)});
    } catch (...) {
    }
}

// A zero delta is worded as a decrease, since only a positive delta counts as an increase. A delta
// of −2.5 shows as the decrease word followed by 2.50. The reason is trimmed in the text but
// stored raw in the values.
void log_stock_adjustment(const QString& product_name, const QString& product_uuid, Qty delta,
                          Qty new_balance, const QString& reason) noexcept {
    try {
        const bool increase = delta > Qty();
        QString text = QStringLiteral("تعديل مخزون '") + product_name + QStringLiteral("': ") +
                       (increase ? QStringLiteral("زيادة") : QStringLiteral("نقص")) +
                       QLatin1Char(' ') + delta.abs().text(2) +
                       QStringLiteral(" (الرصيد الجديد: ") + new_balance.text(2) + QLatin1Char(')');
        const QString why = reason.trimmed();
        if (!why.isEmpty()) text += QStringLiteral(" — ") + why;
        log_action({.action = QStringLiteral("update"),
                    .table_name = QStringLiteral("inventory"),
                    .record_uuid = product_uuid,
                    .description = text,
                    .new_values = {{QStringLiteral("delta"), delta.to_double()},
                                   {QStringLiteral("balance"), new_balance.to_double()},
                                   {QStringLiteral("reason"), reason}},
                    .severity = QString::fromLatin1(SEVERITY_WARNING)});
    } catch (...) {
    }
}

// The total appears only in the description, at 3 decimals; no values are stored.
void log_sale_void(const QString& sale_number, const QString& sale_uuid, Money total) noexcept {
    try {
        log_action({.action = QStringLiteral("void"),
                    .table_name = QStringLiteral("sales"),
                    .record_uuid = sale_uuid,
                    .description = QStringLiteral("إلغاء فاتورة ") + sale_number +
                                   QStringLiteral(" (المبلغ: ") + total.text(3) + QLatin1Char(')'),
                    .severity = QString::fromLatin1(SEVERITY_WARNING)});
    } catch (...) {
    }
}

// The flag picks the word for activating or suspending the account.
void log_user_status_change(const QString& target_name, const QString& target_uuid,
                            bool activated) noexcept {
    try {
        log_action({.action = QStringLiteral("update"),
                    .table_name = kUsers,
                    .record_uuid = target_uuid,
                    .description = (activated ? QStringLiteral("تفعيل") : QStringLiteral("إيقاف")) +
                                   QStringLiteral(" حساب الموظف: ") + target_name,
                    .severity = QString::fromLatin1(SEVERITY_WARNING)});
    } catch (...) {
    }
}

// ---- queries ----------------------------------------------------------------

namespace {

// The WHERE clause of the filter, its values added to `params`. The dates
// compare whole stored times ("yyyy-MM-dd" sorts before every time of that
// day), so the conditions stay usable by an index on the time.
QString where_clause(const LogFilter& f, db::Named& params) {
    // The always-true start lets every condition below begin with AND.
    QString sql = QStringLiteral(" WHERE 1=1");
    // Column names come from this table only; every value is bound.
    const std::pair<const char*, const QString*> equal[] = {
        {"user_uuid", &f.user_uuid},
        {"action", &f.action},
        {"table_name", &f.table_name},
        {"severity", &f.severity},
    };
    // An empty field adds no condition. Each named parameter takes its column's name.
    for (const auto& [column, value] : equal) {
        if (value->isEmpty()) continue;
        const QString col = QString::fromLatin1(column);
        sql += QStringLiteral(" AND ") + col + QStringLiteral(" = :") + col;
        params.insert(QLatin1Char(':') + col, *value);
    }
    if (!f.date_from.isEmpty()) {
        sql += QStringLiteral(" AND created_at >= :date_from");
        params.insert(QStringLiteral(":date_from"), checked_date(f.date_from));
    }
    if (!f.date_to.isEmpty()) {
        // The last day becomes an exclusive bound at the start of the next day. Day D gives
        // created_at < D+1, which keeps every time stamped on D.
        const QDate last = QDate::fromString(checked_date(f.date_to), QStringLiteral("yyyy-MM-dd"));
        sql += QStringLiteral(" AND created_at < :date_after");
        params.insert(QStringLiteral(":date_after"),
                      last.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
    }
    // The text is wrapped in % for a substring match. The ESCAPE clause makes like_escape's
    // escapes hold, so % and _ typed by the user match literally.
    if (!f.search.isEmpty()) {
        sql += QStringLiteral(
            " AND (description LIKE :search ESCAPE '\\' OR user_name LIKE :search ESCAPE '\\')");
        params.insert(QStringLiteral(":search"),
                      QLatin1Char('%') + db::like_escape(f.search) + QLatin1Char('%'));
    }
    return sql;
}

}  // namespace

// No role is required here, unlike list_logs_page. A negative limit becomes 0, which returns no
// rows.
QList<QVariantMap> list_logs(const LogFilter& f) {
    db::Named params;
    const QString sql = QStringLiteral("SELECT * FROM audit_logs") + where_clause(f, params) +
                        QStringLiteral(" ORDER BY created_at DESC, rowid DESC LIMIT :limit");
    params.insert(QStringLiteral(":limit"), qMax(f.limit, 0));

    db::Conn c = db::get_connection();
    QList<QVariantMap> out;
    for (const db::Row& r : c.query(sql, params)) out.append(r.to_map());
    return out;
}

// Keyset paging needs the manager role. The cursor condition uses the same (created_at, rowid)
// order as ORDER BY, so rows sharing a time are neither skipped nor repeated between pages.
LogPage list_logs_page(const LogFilter& f, const std::optional<LogCursor>& after) {
    session().require_role(QStringLiteral("manager"));
    db::Named params;
    QString sql =
        QStringLiteral("SELECT rowid AS row_id, * FROM audit_logs") + where_clause(f, params);
    if (after) {
        sql += QStringLiteral(
            " AND (created_at < :after_at OR (created_at = :after_at AND rowid < :after_row))");
        params.insert(QStringLiteral(":after_at"), after->created_at);
        params.insert(QStringLiteral(":after_row"), after->row_id);
    }
    // The limit is at least 1, so a page always makes progress.
    const int limit = qMax(f.limit, 1);
    sql += QStringLiteral(" ORDER BY created_at DESC, rowid DESC LIMIT :limit");
    params.insert(QStringLiteral(":limit"), limit + 1);  // one more tells whether more follow

    db::Conn c = db::get_connection();
    LogPage page;
    for (const db::Row& r : c.query(sql, params)) {
        // The extra row only sets more and is not returned. page.last stays at the last row kept,
        // which is the cursor for the next call.
        if (page.rows.size() == limit) {
            page.more = true;
            break;
        }
        QVariantMap m = r.to_map();
        // row_id is taken out of the map, so the returned rows carry only the table's own columns.
        page.last = {m.value(QStringLiteral("created_at")).toString(),
                     m.take(QStringLiteral("row_id")).toLongLong()};
        page.rows.append(std::move(m));
    }
    return page;
}

// Actions in use, sorted, without null or empty ones.
QStringList get_distinct_actions() {
    db::Conn c = db::get_connection();
    QStringList out;
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT DISTINCT action FROM audit_logs"
                                " WHERE action IS NOT NULL AND action <> '' ORDER BY action")))
        out.append(r.text(0));
    return out;
}

// Each distinct uuid and name pair: a user logged under two names appears twice.
std::vector<LoggedUser> get_distinct_users() {
    db::Conn c = db::get_connection();
    std::vector<LoggedUser> out;
    for (const db::Row& r : c.query(QStringLiteral(
             "SELECT DISTINCT user_uuid, user_name FROM audit_logs"
             " WHERE user_uuid IS NOT NULL AND user_uuid <> '' ORDER BY user_name, user_uuid")))
        out.push_back({r.text(0), r.text(1)});
    return out;
}

// The span [start of day, start of next day) in the zone, both given as UTC text.
std::pair<QString, QString> _day_bounds_utc(const QDate& day, const QTimeZone& zone) {
    // startOfDay copes with a day that does not begin at 00:00 (a clock change).
    return {iso(day.startOfDay(zone)), iso(day.addDays(1).startOfDay(zone))};
}

TodayActivity count_today_activity() {
    // The stored times are UTC; "today" is the local day, so count the UTC
    // span that the local day covers rather than the UTC date.
    const auto [from, to] = _day_bounds_utc(clock_::today_local(), QTimeZone::systemTimeZone());
    db::Conn c = db::get_connection();
    const auto row =
        c.query_one(QStringLiteral("SELECT count(*),"
                                   " coalesce(sum(severity IN ('warning', 'critical')), 0),"
                                   " coalesce(sum(action = 'login'), 0)"
                                   " FROM audit_logs WHERE created_at >= ? AND created_at < ?"),
                    {from, to});
    // Without a row every count stays 0.
    TodayActivity a;
    if (row) {
        a.total = static_cast<int>(row->integer(0));
        a.warnings = static_cast<int>(row->integer(1));
        a.logins = static_cast<int>(row->integer(2));
    }
    return a;
}

// A cutoff of 0 removes everything before the start of today, local time. A cutoff of 30 keeps
// entries from the local day 30 days back onward. The number of rows deleted is returned.
int purge_old_logs(int older_than_days) {
    if (older_than_days < 0)
        throw AppError(
            QStringLiteral("عدد الأيام لا يمكن أن يكون سالباً / The number of days "
                           "cannot be negative"));
    const QDate cutoff = clock_::today_local().addDays(-older_than_days);
    const QString first_kept = _day_bounds_utc(cutoff, QTimeZone::systemTimeZone()).first;
    db::Conn c = db::get_connection();
    return static_cast<int>(
        c.exec(QStringLiteral("DELETE FROM audit_logs WHERE created_at < ?"), {first_kept}));
}

}  // namespace audit
