/*
 * Manages branch records. Listing and fetching read them directly, while adding and updating
 * require the manager role, validate input and write inside a transaction. Constraint errors from
 * the insert become readable AppError messages through the shared helper.
 */
#include "modules/hr/branches.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "modules/hr/hr_internal.h"

namespace hr {
namespace {

const QString kMsgCodeTaken =
    QStringLiteral("رمز الفرع مستخدم بالفعل / This branch code is already in use");

// Empty optional text becomes SQL NULL rather than an empty string.
QVariant text_or_null(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

void check_name(const QString& name) {
    if (name.trimmed().isEmpty())
        throw AppError(QStringLiteral("اسم الفرع مطلوب / The branch needs a name"));
}

}  // namespace

QList<Branch> list_branches(bool include_inactive) {
    db::Conn c = db::get_connection();
    QList<Branch> out;
    // The first placeholder is bound to 1 or 0. With 1, every non-deleted branch passes; with 0,
    // only branches whose is_active is 1 or NULL pass.
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT * FROM branches WHERE coalesce(is_deleted, 0) = 0"
                                " AND (? OR coalesce(is_active, 1) = 1) ORDER BY name, code"),
                 {include_inactive ? 1 : 0}))
        out.append(Branch::from_row(r));
    return out;
}

std::optional<Branch> get_branch(const QString& uuid) {
    db::Conn c = db::get_connection();
    // There is no flag filter here, so deleted and inactive branches are returned too.
    const auto row = c.query_one(QStringLiteral("SELECT * FROM branches WHERE uuid = ?"), {uuid});
    if (!row) return std::nullopt;
    return Branch::from_row(*row);
}

QString add_branch(const QString& name, const QString& code, const QString& name_ar,
                   const QString& address, const QString& phone) {
    // The role check comes first, so a non-manager is refused before any input is examined.
    session().require_role(QStringLiteral("manager"));
    check_name(name);
    if (code.trimmed().isEmpty())
        throw AppError(QStringLiteral("رمز الفرع مطلوب / The branch needs a code"));
    const QString uuid = db::new_uuid();
    try {
        db::transaction([&](db::Conn& c) {
            const QString now = db::now_iso();
            c.exec(QStringLiteral("INSERT INTO branches (uuid, name, name_ar, code, address, phone,"
                                  " is_active, is_deleted, created_at, updated_at)"
                                  " VALUES (?, ?, ?, ?, ?, ?, 1, 0, ?, ?)"),
                   {uuid, name, text_or_null(name_ar), code, text_or_null(address),
                    text_or_null(phone), now, now});
        });
    } catch (const DbError& e) {
        // A duplicate code or uuid becomes kMsgCodeTaken; the helper rethrows other database
        // errors.
        detail::rethrow_constraint(e, kMsgCodeTaken);
    }
    return uuid;
}

void update_branch(const QString& uuid, const QString& name, const QString& name_ar,
                   const QString& address, const QString& phone, std::optional<bool> is_active) {
    session().require_role(QStringLiteral("manager"));
    check_name(name);
    db::transaction([&](db::Conn& c) {
        // A null variant makes coalesce keep the stored is_active; true or false is written as 1
        // or 0.
        const QVariant active = is_active ? QVariant(*is_active ? 1 : 0) : QVariant();
        const qint64 changed =
            c.exec(QStringLiteral("UPDATE branches SET name = ?, name_ar = ?, address = ?,"
                                  " phone = ?, is_active = coalesce(?, is_active), updated_at = ?"
                                  " WHERE uuid = ?"),
                   {name, text_or_null(name_ar), text_or_null(address), text_or_null(phone), active,
                    db::now_iso(), uuid});
        // Zero changed rows means no branch has this uuid.
        if (changed == 0)
            throw AppError(QStringLiteral("الفرع غير موجود / The branch does not exist"));
    });
}

}  // namespace hr
