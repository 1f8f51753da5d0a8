#pragma once

// Shifts: one cashier's stint at the till in one branch, opened with the cash
// in the drawer and closed by counting it. A shift is personal: two cashiers
// of one branch each have their own open shift at the same time. Every sale
// rung up while a shift is open is tagged with it.
//
//   if (!shifts::get_open_shift()) ask("no shift is open — sell anyway?");
//
// So far this file holds the lookups the till needs.

#include "core/db/db.h"
#include "core/money/money.h"

#include <QString>

#include <optional>

namespace shifts {

struct Shift {
    QString uuid;
    QString shift_number;
    QString branch_uuid;
    QString user_uuid;
    QString user_name;  // the cashier's full name; empty when the user row is gone
    Money opening_cash;
    Money closing_cash;
    Money expected_cash;
    Money difference;
    Money total_sales;
    Money total_cash;
    Money total_card;
    Money total_credit;
    Money total_returns;
    int sale_count = 0;
    int return_count = 0;
    QString status = QStringLiteral("open");
    QString opened_at;
    QString closed_at;
    QString notes;

    static Shift from_row(const db::Row& row);
};

// The open shift of `user_uuid` in `branch_uuid` (the latest opened when
// there are several), or nothing. An absent branch means the session's branch
// (the main branch when the session names none), an absent user the session's
// user; with nobody logged in and no user given, nothing. Read-only.
std::optional<Shift> get_open_shift(const std::optional<QString>& branch_uuid = std::nullopt,
                                    const std::optional<QString>& user_uuid = std::nullopt);

// The uuid of that shift on the caller's connection (a sale tags itself with
// it inside its own transaction), or empty.
QString _open_shift_uuid(db::Conn& c, const QString& branch_uuid, const QString& user_uuid);

}  // namespace shifts
