/*
 * Turns till events into cash-drawer movements. register_subscribers puts the three event handlers
 * on the bus. Each handler reads its amounts from the payload, rounded to AMOUNT_DECIMALS, and
 * finds an open session through _open_session. It checks cash_movements with already_booked so a
 * repeated event books nothing, then writes through _add_movement inside one db::transaction.
 * Exceptions are caught and printed, so the code that published the event never sees them.
 * book_debt_collection is called directly rather than by an event; it takes the same path and
 * returns the new movement's uuid.
 */
#include "modules/treasury/subscribers.h"

#include "core/db/db.h"
#include "core/session/session.h"
#include "modules/shifts/shift_sql.h"
#include "modules/treasury/treasury.h"

#include <QVariantList>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace treasury {
namespace {

const QString kCash = QStringLiteral("cash");

// Empty when nobody is logged in. An empty cashier makes _open_session return nothing, so the
// booking is skipped.
QString session_user() { return session().user_uuid.value_or(QString()); }

// The user an event speaks for: its own, else the session's.
QString event_user(const Event& e) {
    const QString u = e.user_uuid.value_or(QString());
    // An empty user_uuid in the event counts as absent, the same as a missing one.
    return u.isEmpty() ? session_user() : u;
}

Money amount_of(const QVariant& v) {
    return Money::from_double(v.toDouble()).rounded(AMOUNT_DECIMALS);
}

void log_failure(const char* what, const std::exception& e) {
    // Flushed at once so the line is not held in the stdout buffer.
    std::printf("[treasury] %s not booked: %s\n", what, e.what());
    std::fflush(stdout);
}

// The cash lines of a payment list, each less its share of the change: the
// change is handed back out of cash, taken off the last cash lines first.
QList<Money> cash_kept(const QVariantList& payments, Money change) {
    // Example: cash 50, card 30, cash 20 with change 25 gives the list [50, 20]. Walking back, 20
    // is taken from the last line (leaving [50, 0] and change 5), then 5 from the first, giving
    // [45, 0]. Lines not above zero are dropped before the walk, but lines zeroed by the change
    // stay in the list.
    QList<Money> cash;
    for (const QVariant& v : payments) {
        const QVariantMap p = v.toMap();
        if (p.value(QStringLiteral("method")).toString() != kCash) continue;
        const Money a = amount_of(p.value(QStringLiteral("amount")));
        if (a > Money()) cash.append(a);
    }
    // Stops once the change is used up. Change larger than all the cash leaves every line at 0 and
    // the rest is ignored.
    for (auto it = cash.rbegin(); it != cash.rend() && change > Money(); ++it) {
        const Money take = std::min(*it, change);
        *it -= take;
        change -= take;
    }
    return cash;
}

// An empty list sums to zero.
Money sum(const QList<Money>& amounts) {
    Money total;
    for (Money a : amounts) total += a;
    return total;
}

// A booking is matched by session, movement type, reference uuid and reference type. The same
// reference in another session does not count. coalesce lets a NULL reference_type match an empty
// argument.
bool already_booked(db::Conn& c, const QString& session_uuid, const char* type,
                    const QString& reference_uuid, const QString& reference_type) {
    return c
        .query_one(QStringLiteral("SELECT 1 FROM cash_movements WHERE session_uuid = ?"
                                  " AND movement_type = ? AND reference_uuid = ?"
                                  " AND coalesce(reference_type, '') = ? LIMIT 1"),
                   {session_uuid, QString::fromLatin1(type), reference_uuid, reference_type})
        .has_value();
}

QString sale_number(db::Conn& c, const QString& sale_uuid) {
    // An empty uuid returns empty without a query.
    if (sale_uuid.isEmpty()) return {};
    return c.scalar(QStringLiteral("SELECT sale_number FROM sales WHERE uuid = ?"), {sale_uuid})
        .toString();
}

}  // namespace

void register_subscribers() {
    // The static flag makes later calls return at once, so each handler is subscribed only once
    // and runs once per event.
    static bool registered = false;
    if (registered) return;
    registered = true;
    bus().subscribe(QString::fromLatin1(Events::SALE_COMPLETED), _on_sale_completed);
    bus().subscribe(QString::fromLatin1(Events::RETURN_COMPLETED), _on_return_completed);
    bus().subscribe(QString::fromLatin1(Events::SALE_VOIDED), _on_sale_voided);
}

void _on_sale_completed(const Event& event) {
    try {
        // An edit's re-announcement is filtered out here, before any amount is read.
        if (!is_new_sale_event(event)) return;
        const QVariantMap& d = event.data;
        const QString sale = d.value(QStringLiteral("sale_uuid")).toString();
        QString cashier = d.value(QStringLiteral("cashier_uuid")).toString();
        if (cashier.isEmpty()) cashier = event_user(event);
        const QList<Money> cash = cash_kept(d.value(QStringLiteral("payments")).toList(),
                                            amount_of(d.value(QStringLiteral("change_amount"))));
        // Checked before the transaction, so a sale with no cash kept opens none.
        if (sum(cash) <= Money()) return;
        db::transaction([&](db::Conn& c) {
            // The sale's shift is read so that, when the cashier has several open sessions, the
            // one of that shift is chosen.
            const QString shift =
                sale.isEmpty()
                    ? QString()
                    : c.scalar(QStringLiteral("SELECT shift_uuid FROM sales WHERE uuid = ?"),
                               {sale})
                          .toString();
            const auto s = _open_session(c, cashier, shift);
            // No open session means the cash is not booked, now or later.
            if (!s) return;
            // The duplicate check needs a sale uuid; a sale without one is booked on every event.
            if (!sale.isEmpty() &&
                already_booked(c, s->uuid, MOV_SALE, sale, QStringLiteral("sale")))
                return;
            // One movement per cash line. Lines zeroed by the change book nothing, because
            // _add_movement skips amounts not above zero.
            for (Money a : cash)
                _add_movement(c, s->uuid,
                              {.movement_type = QString::fromLatin1(MOV_SALE),
                               .amount = a,
                               .direction = QString::fromLatin1(DIR_IN),
                               .reference_uuid = sale,
                               .reference_type = QStringLiteral("sale")});
        });
    } catch (const std::exception& e) {
        log_failure("sale", e);
    }
}

void _on_return_completed(const Event& event) {
    try {
        const QVariantMap& d = event.data;
        QString method = d.value(QStringLiteral("refund_method")).toString();
        // A missing refund method counts as cash, matching the cash filter the void handler's SQL
        // uses.
        if (method.isEmpty()) method = kCash;
        if (method != kCash) return;
        const Money amount = amount_of(d.value(QStringLiteral("refund_amount")));
        if (amount <= Money()) return;
        const QString return_uuid = d.value(QStringLiteral("return_uuid")).toString();
        db::transaction([&](db::Conn& c) {
            // The session is the event user's, preferring the shift named in the payload.
            const auto s = _open_session(c, event_user(event),
                                         d.value(QStringLiteral("shift_uuid")).toString());
            if (!s) return;
            // Keyed on the return's uuid; a return without one is not checked for duplicates.
            if (!return_uuid.isEmpty() &&
                already_booked(c, s->uuid, MOV_RETURN, return_uuid, QStringLiteral("return")))
                return;
            // The description carries the sale's number; a return with no sale, or an unknown one,
            // gets the wording without an invoice.
            const QString number = sale_number(c, d.value(QStringLiteral("sale_uuid")).toString());
            _add_movement(
                c, s->uuid,
                {.movement_type = QString::fromLatin1(MOV_RETURN),
                 .amount = amount,
                 .direction = QString::fromLatin1(DIR_OUT),
                 .description = number.isEmpty() ? QStringLiteral("مرتجع بدون فاتورة")
                                                 : QStringLiteral("مرتجع الفاتورة ") + number,
                 .reference_uuid = return_uuid,
                 .reference_type = QStringLiteral("return")});
        });
    } catch (const std::exception& e) {
        log_failure("return", e);
    }
}

void _on_sale_voided(const Event& event) {
    try {
        const QVariantMap& d = event.data;
        const QString sale = d.value(QStringLiteral("sale_uuid")).toString();
        // Without a sale uuid there is nothing to match the booking or earlier refunds against.
        if (sale.isEmpty()) return;
        const QVariantList payments = d.value(QStringLiteral("payments")).toList();
        Money paid;
        for (const QVariant& v : payments)
            paid += amount_of(v.toMap().value(QStringLiteral("amount")));
        const Money total = amount_of(d.value(QStringLiteral("total_amount")));
        // The change is whatever was paid above the total, never below zero, and it is taken off
        // the cash lines as at sale time. Example: cash 100 and card 20 against a total of 110
        // gives change 10 and cash kept 90.
        const Money kept = sum(cash_kept(payments, std::max(Money(), paid - total)));
        if (kept <= Money()) return;
        // What goes back in money and not to the customer's account.
        const Money due = amount_of(d.value(QStringLiteral("refund_due"))) -
                          amount_of(d.value(QStringLiteral("credit_returned")));
        db::transaction([&](db::Conn& c) {
            // The sum of earlier cash refunds on this sale's live returns, in integer units. An
            // empty refund method counts as cash.
            const Money refunded_in_cash = Money::from_units(
                c.scalar(QStringLiteral("SELECT %1 FROM returns WHERE sale_uuid = ?"
                                        " AND coalesce(nullif(refund_method, ''), 'cash') = 'cash'"
                                        " AND coalesce(is_deleted, 0) = 0")
                             .arg(shifts::sql::sum_units("refund_amount")),
                         {sale})
                    .toLongLong());
            // Continuing the example: with 30 already refunded in cash and 80 due, back = min(90 −
            // 30, 80) = 60. Zero or less books nothing.
            const Money back = std::min(kept - refunded_in_cash, due);
            if (back <= Money()) return;
            // The drawer that took the cash, while its session is open; else
            // the drawer of whoever hands the money back.
            const QString seller =
                c.scalar(QStringLiteral("SELECT user_uuid FROM sales WHERE uuid = ?"), {sale})
                    .toString();
            auto s = _open_session(c, seller);
            // The seller's session is used only if it holds this sale's booking; otherwise, for
            // instance once that session was closed and another opened, the voiding user's session
            // pays out.
            if (s && !already_booked(c, s->uuid, MOV_SALE, sale, QStringLiteral("sale"))) s.reset();
            if (!s) s = _open_session(c, event_user(event));
            // The void is checked against the chosen session under reference type "void", so a
            // repeated void event books nothing there.
            if (!s || already_booked(c, s->uuid, MOV_RETURN, sale, QStringLiteral("void"))) return;
            _add_movement(c, s->uuid,
                          {.movement_type = QString::fromLatin1(MOV_RETURN),
                           .amount = back,
                           .direction = QString::fromLatin1(DIR_OUT),
                           .description = QStringLiteral("إلغاء الفاتورة ") + sale_number(c, sale),
                           .reference_uuid = sale,
                           .reference_type = QStringLiteral("void")});
        });
    } catch (const std::exception& e) {
        log_failure("void", e);
    }
}

QString book_debt_collection(const QString& debt_uuid, Money amount, const QString& party_name,
                             const QString& cashier_uuid) {
    try {
        // Rounded before the transaction, so an amount that rounds to zero opens none.
        if (amount.rounded(AMOUNT_DECIMALS) <= Money()) return {};
        const QString cashier = cashier_uuid.isEmpty() ? session_user() : cashier_uuid;
        return db::transaction([&](db::Conn& c) -> QString {
            const auto s = _open_session(c, cashier);
            if (!s) return {};
            // Returns _add_movement's uuid, which is empty if the session closed meanwhile or the
            // amount did not survive rounding.
            return _add_movement(c, s->uuid,
                                 {.movement_type = QString::fromLatin1(MOV_DEBT_COLLECT),
                                  .amount = amount,
                                  .direction = QString::fromLatin1(DIR_IN),
                                  .description = QStringLiteral("تحصيل دين من: ") + party_name,
                                  .reference_uuid = debt_uuid,
                                  .reference_type = QStringLiteral("debt")});
        });
    } catch (const std::exception& e) {
        // Failures are logged and turned into an empty result, so callers only check for an empty
        // uuid.
        log_failure("debt payment", e);
        return {};
    }
}

}  // namespace treasury
