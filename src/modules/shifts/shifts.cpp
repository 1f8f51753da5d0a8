#include "modules/shifts/shifts.h"

#include "core/config.h"
#include "core/records.h"
#include "core/session/session.h"

namespace shifts {
namespace {

// The one condition that makes a shift "the open shift" of a cashier in a
// branch; both lookups below use it so they can never disagree.
const QString kOpenShiftWhere = QStringLiteral(
    " WHERE s.branch_uuid = ? AND s.user_uuid = ? AND s.status = 'open'"
    " AND coalesce(s.is_deleted, 0) = 0 ORDER BY s.opened_at DESC, s.rowid DESC LIMIT 1");

}  // namespace

Shift Shift::from_row(const db::Row& row) {
    using namespace rowread;
    Shift s;
    s.uuid = text(row, QStringLiteral("uuid"));
    s.shift_number = text(row, QStringLiteral("shift_number"));
    s.branch_uuid = text(row, QStringLiteral("branch_uuid"));
    s.user_uuid = text(row, QStringLiteral("user_uuid"));
    s.user_name = text(row, QStringLiteral("user_name"));
    s.opening_cash = money(row, QStringLiteral("opening_cash"));
    s.closing_cash = money(row, QStringLiteral("closing_cash"));
    s.expected_cash = money(row, QStringLiteral("expected_cash"));
    s.difference = money(row, QStringLiteral("difference"));
    s.total_sales = money(row, QStringLiteral("total_sales"));
    s.total_cash = money(row, QStringLiteral("total_cash"));
    s.total_card = money(row, QStringLiteral("total_card"));
    s.total_credit = money(row, QStringLiteral("total_credit"));
    s.total_returns = money(row, QStringLiteral("total_returns"));
    s.sale_count = static_cast<int>(whole(row, QStringLiteral("sale_count"), 0));
    s.return_count = static_cast<int>(whole(row, QStringLiteral("return_count"), 0));
    s.status = text(row, QStringLiteral("status"), s.status);
    s.opened_at = text(row, QStringLiteral("opened_at"));
    s.closed_at = text(row, QStringLiteral("closed_at"));
    s.notes = text(row, QStringLiteral("notes"));
    return s;
}

std::optional<Shift> get_open_shift(const std::optional<QString>& branch_uuid,
                                    const std::optional<QString>& user_uuid) {
    QString branch = branch_uuid ? *branch_uuid : session().branch_uuid.value_or(QString());
    if (branch.isEmpty()) branch = QString::fromLatin1(config::MAIN_BRANCH_UUID);
    const QString user = user_uuid ? *user_uuid : session().user_uuid.value_or(QString());
    if (user.isEmpty()) return std::nullopt;

    db::Conn c = db::get_connection();
    const auto row = c.query_one(QStringLiteral("SELECT s.*, u.full_name AS user_name FROM shifts s"
                                                " LEFT JOIN users u ON u.uuid = s.user_uuid") +
                                     kOpenShiftWhere,
                                 {branch, user});
    if (!row) return std::nullopt;
    return Shift::from_row(*row);
}

QString _open_shift_uuid(db::Conn& c, const QString& branch_uuid, const QString& user_uuid) {
    if (user_uuid.isEmpty()) return {};
    return c
        .scalar(QStringLiteral("SELECT s.uuid FROM shifts s") + kOpenShiftWhere,
                {branch_uuid, user_uuid})
        .toString();
}

}  // namespace shifts
