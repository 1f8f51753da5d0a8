/*
 * Stores discount coupons in the coupons table. It validates and inserts new ones, lists them,
 * deactivates them, and offers two steps on a sale's connection: _usable_coupon finds the coupon a
 * code names if it is active, within its dates and below its use limit, and _use_coupon counts one
 * use. Codes are trimmed and upper-cased both when written and when looked up, so matching ignores
 * case and surrounding spaces. The use limit is tested again inside the counting UPDATE, so a use
 * beyond max_uses changes no row and reports false.
 */
#include "modules/crm/coupons.h"

#include "core/errors.h"
#include "core/records.h"

#include <QDate>

#include <sqlite3.h>

namespace crm {
namespace {

// Empty input is allowed and stays empty. Otherwise it must be exactly ten characters and parse as
// yyyy-MM-dd, which keeps stored dates zero-padded so text comparisons in the queries follow date
// order.
QString checked_date(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return t;
    if (t.size() != 10 || !QDate::fromString(t, QStringLiteral("yyyy-MM-dd")).isValid())
        throw AppError(QStringLiteral("تاريخ غير صالح / Invalid date: ") + text);
    return t;
}

// The date part of db::now_iso().
QString today_utc() { return db::now_iso().left(10); }

}  // namespace

Coupon Coupon::from_row(const db::Row& row) {
    Coupon c;
    c.uuid = row.text(QStringLiteral("uuid"));
    c.code = row.text(QStringLiteral("code"));
    c.discount_type = row.text(QStringLiteral("discount_type"));
    c.discount_value = rowread::money(row, QStringLiteral("discount_value"));
    c.min_purchase = rowread::money(row, QStringLiteral("min_purchase"));
    // A NULL or empty max_uses leaves max_uses unset, which the queries treat as no limit;
    // is_active defaults to true when unreadable.
    if (!row.is_null(QStringLiteral("max_uses")) && !row.text(QStringLiteral("max_uses")).isEmpty())
        c.max_uses = row.integer(QStringLiteral("max_uses"));
    c.used_count = row.integer(QStringLiteral("used_count"));
    c.valid_from = row.text(QStringLiteral("valid_from"));
    c.valid_to = row.text(QStringLiteral("valid_to"));
    c.is_active = rowread::flag(row, QStringLiteral("is_active"), true);
    return c;
}

// Hiding expired coupons also hides inactive ones; valid_from is not checked, so coupons not yet
// started are still listed.
QList<QVariantMap> list_coupons(bool include_expired) {
    QString sql = QStringLiteral("SELECT * FROM coupons WHERE is_deleted = 0");
    QVariantList params;
    if (!include_expired) {
        sql += QStringLiteral(
            " AND is_active = 1 AND (valid_to IS NULL OR valid_to = '' OR valid_to >= ?)");
        params << today_utc();
    }
    sql += QStringLiteral(" ORDER BY created_at DESC, rowid DESC");
    QList<QVariantMap> out;
    for (const db::Row& r : db::get_connection().query(sql, params)) out.append(r.to_map());
    return out;
}

QString add_coupon(const NewCoupon& in) {
    const QString code = in.code.trimmed().toUpper();
    if (code.isEmpty()) throw AppError(QStringLiteral("رمز الكوبون مطلوب / A coupon needs a code"));
    const QString type = in.discount_type.trimmed();
    if (type.isEmpty())
        throw AppError(QStringLiteral("نوع الخصم مطلوب / A coupon needs a discount type"));
    // Checked in order: code, type, no negative value, minimum purchase or use limit, a percentage
    // of at most 100, then both dates.
    if (in.discount_value < Money() || in.min_purchase < Money() ||
        (in.max_uses && *in.max_uses < 0))
        throw AppError(QStringLiteral("قيمة سالبة غير مقبولة / A coupon value cannot be negative"));
    if (type == QLatin1String(COUPON_PERCENT) && in.discount_value > Money::whole(100))
        throw AppError(QStringLiteral("النسبة لا تتجاوز 100 / A percentage cannot be above 100"));
    const QString from = checked_date(in.valid_from);
    const QString to = checked_date(in.valid_to);
    const QString uuid = db::new_uuid();
    const QString now = db::now_iso();
    try {
        db::transaction([&](db::Conn& c) {
            c.exec(QStringLiteral("INSERT INTO coupons (uuid, code, discount_type, discount_value,"
                                  " min_purchase, max_uses, used_count, valid_from, valid_to,"
                                  " is_active, created_at, updated_at)"
                                  " VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, 1, ?, ?)"),
                   {uuid, code, type, in.discount_value.to_double(), in.min_purchase.to_double(),
                    in.max_uses ? QVariant(*in.max_uses) : QVariant(), db::fk(from), db::fk(to),
                    now, now});
        });
    } catch (const DbError& e) {
        // A duplicate code breaks the unique constraint and becomes a readable error; any other
        // database error is rethrown unchanged.
        if (e.extended_code() == SQLITE_CONSTRAINT_UNIQUE)
            throw AppError(QStringLiteral("رمز الكوبون مستخدم بالفعل: ") + code);
        throw;
    }
    return uuid;
}

// Nothing checks that the coupon exists: an unknown uuid changes no row and raises no error.
void deactivate_coupon(const QString& uuid) {
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE coupons SET is_active = 0, updated_at = ?,"
                              " sync_status = 'pending' WHERE uuid = ?"),
               {db::now_iso(), uuid});
    });
}

// :today is bound once and used for both date bounds, both inclusive. Empty when the code is
// unknown, inactive, deleted, outside its dates or used up.
std::optional<Coupon> _usable_coupon(db::Conn& c, const QString& code, const QString& today) {
    const auto row = c.query_one(
        QStringLiteral(
            "SELECT * FROM coupons WHERE code = :code AND is_active = 1"
            " AND is_deleted = 0"
            " AND (valid_from IS NULL OR valid_from = '' OR valid_from <= :today)"
            " AND (valid_to IS NULL OR valid_to = '' OR valid_to >= :today)"
            " AND (max_uses IS NULL OR max_uses = '' OR max_uses > COALESCE(used_count, 0))"),
        db::Named{{QStringLiteral(":code"), code.trimmed().toUpper()},
                  {QStringLiteral(":today"), today}});
    if (!row) return std::nullopt;
    return Coupon::from_row(*row);
}

// Only the use limit is tested, not dates or is_active. True only when exactly one row changed;
// false for an unknown uuid or a coupon already at max_uses.
bool _use_coupon(db::Conn& c, const QString& uuid, const QString& now) {
    return c.exec(QStringLiteral(
                      "UPDATE coupons SET used_count = COALESCE(used_count, 0) + 1, updated_at = ?,"
                      " sync_status = 'pending' WHERE uuid = ?"
                      " AND (max_uses IS NULL OR max_uses = '' OR max_uses > COALESCE(used_count, "
                      "0))"),
                  {now, uuid}) == 1;
}

}  // namespace crm
