/*
 * Shared helpers for the inventory services. They provide the bilingual refusal messages, pick the
 * branch and user from the session, format quantities and validate dates. After a failed write
 * they check row existence and classify SQLite constraint codes, so a caller can turn a raw
 * database refusal into a message naming what is missing. Every function here is stateless and
 * reads the session or the database only when called.
 */
#include "modules/inventory/internal.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/session/session.h"

#include <QDate>

#include <sqlite3.h>

namespace inventory::detail {

QString msg_product_missing() {
    return QStringLiteral("الصنف غير موجود / The product does not exist");
}
QString msg_branch_missing() {
    return QStringLiteral("الفرع غير موجود / The branch does not exist");
}
QString msg_variant_missing() {
    return QStringLiteral("النوع غير موجود / The variant does not exist");
}
QString msg_supplier_missing() {
    return QStringLiteral("المورد غير موجود / The supplier does not exist");
}
QString msg_category_missing() {
    return QStringLiteral("الفئة غير موجودة / The category does not exist");
}
QString msg_quantity_above_zero() {
    return QStringLiteral("أدخل كمية أكبر من صفر / Enter a quantity above zero");
}
QString msg_name_required() { return QStringLiteral("أدخل الاسم / Enter a name"); }

// An explicitly given branch always wins. An empty one falls back to the session's branch, and an
// empty or absent session branch falls back to the configured main branch, so the result is never
// empty.
QString branch_or_default(const QString& given) {
    if (!given.isEmpty()) return given;
    const Session& s = session();
    if (s.branch_uuid && !s.branch_uuid->isEmpty()) return *s.branch_uuid;
    return QString::fromLatin1(config::MAIN_BRANCH_UUID);
}

QString branch_or_session(const QString& given) {
    if (!given.isEmpty()) return given;
    const Session& s = session();
    // Unlike branch_or_default there is no main-branch fallback, so with no session branch the
    // caller gets "" and applies no filter.
    return s.branch_uuid ? *s.branch_uuid : QString();
}

QVariant current_user() {
    const Session& s = session();
    return s.user_uuid && !s.user_uuid->isEmpty() ? QVariant(*s.user_uuid) : QVariant();
}

namespace {
// Without a '.' the text is returned unchanged, so "200" keeps its zeros. Otherwise "2.5000"
// becomes "2.5" and "2.0000" becomes "2." and then "2".
QString without_trailing_zeros(QString t) {
    if (!t.contains(QLatin1Char('.'))) return t;
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t;
}
}  // namespace

QString plain_decimal(Qty q) {
    // Whole quantities skip the four-decimal form and get ".0" appended directly.
    if (q.is_whole()) return q.text(0) + QStringLiteral(".0");
    return without_trailing_zeros(q.text(4));
}

QString shortest(Qty q) { return without_trailing_zeros(q.text(4)); }

QString checked_date(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return t;
    // Exactly ten characters are required on top of the parse.
    if (t.size() != 10 || !QDate::fromString(t, QStringLiteral("yyyy-MM-dd")).isValid())
        throw AppError(QStringLiteral("تاريخ غير صالح / Invalid date: ") + text);
    return t;
}

bool row_exists(db::Conn& c, const char* table, const QString& uuid) {
    // An empty uuid is answered without a query.
    if (uuid.isEmpty()) return false;
    // The table name is spliced into the SQL text, so only constant names are passed here.
    return c
        .query_one(QStringLiteral("SELECT 1 FROM %1 WHERE uuid = ?").arg(QLatin1String(table)),
                   {uuid})
        .has_value();
}

void explain_missing(db::Conn& c, const DbError& e, const QString& product_uuid,
                     const QString& branch_uuid, const QString& variant_uuid) {
    // Checked in a fixed order: product, then branch, then the variant only when one was given.
    // The first missing row names the refusal.
    if (!row_exists(c, "products", product_uuid)) throw AppError(msg_product_missing());
    if (!row_exists(c, "branches", branch_uuid)) throw AppError(msg_branch_missing());
    if (!variant_uuid.isEmpty() && !row_exists(c, "product_variants", variant_uuid))
        throw AppError(msg_variant_missing());
    // Every row exists, so the original database error is rethrown unchanged.
    throw e;
}

bool is_foreign_key_error(const DbError& e) {
    return e.extended_code() == SQLITE_CONSTRAINT_FOREIGNKEY;
}

bool is_unique_error(const DbError& e) {
    // A duplicate primary key is reported as a uniqueness refusal too.
    return e.extended_code() == SQLITE_CONSTRAINT_UNIQUE ||
           e.extended_code() == SQLITE_CONSTRAINT_PRIMARYKEY;
}

}  // namespace inventory::detail
