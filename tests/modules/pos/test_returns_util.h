#pragma once

// Shared pieces of the return, void and edit tests: a shop with a manager and
// a cashier (switched between without logging in again), cash sales paid
// exactly, and the figures a test reads back.

#include "modules/pos/pos_test_util.h"

#include "core/session/session.h"
#include "support/people.h"

namespace rettest {

using namespace postest;

class ReturnsTest : public SaleTest {
protected:
    void SetUp() override {
        SaleTest::SetUp();
        manager = testsupport::create_user(QStringLiteral("manager"));
        cashier = testsupport::create_user(QStringLiteral("cashier"));
        as(manager);
        Heard::of(Events::RETURN_COMPLETED).clear();
        Heard::of(Events::SALE_VOIDED).clear();
    }

    static void as(const User& user) { session().start(user, kMain); }

    // A sale paid exactly in cash unless payments are given.
    static Sale sell(const QList<pos::CartLine>& cart, const pos::SaleOptions& options = {},
                     QList<PaymentLine> payments = {}) {
        if (payments.isEmpty())
            payments = {
                {QStringLiteral("cash"),
                 pos::compute_totals(cart, options.discount_amount, options.tax_rate).total}};
        return pos::create_sale(cart, payments, options);
    }

    static QString give_back(const Sale& sale, int line, const char* quantity,
                             const char* method = "cash") {
        return pos::create_return(sale.uuid, {{sale.items.at(line).uuid, q(quantity)}},
                                  {.refund_method = QString::fromLatin1(method)});
    }

    static Money refund_of(const QString& return_uuid) {
        return money_at(QStringLiteral("SELECT refund_amount FROM returns WHERE uuid = ?"),
                        {return_uuid});
    }
    static Money balance_of(const QString& customer) {
        return money_at(QStringLiteral("SELECT balance FROM customers WHERE uuid = ?"), {customer});
    }
    static Qty points_of(const QString& customer) {
        return qty_at(QStringLiteral("SELECT loyalty_points FROM customers WHERE uuid = ?"),
                      {customer});
    }
    static QString status_of(const Sale& sale) {
        return one(QStringLiteral("SELECT status FROM sales WHERE uuid = ?"), {sale.uuid}).text(0);
    }
    // What a return, a void or an edit may change, in one text: a refusal
    // leaves it as it was.
    static QString snapshot() {
        return one(QStringLiteral(
                       "SELECT (SELECT count(*) FROM returns) || '/' ||"
                       " (SELECT count(*) FROM return_items) || '/' ||"
                       " (SELECT count(*) FROM stock_movements) || '/' ||"
                       " (SELECT total(quantity) FROM inventory) || '/' ||"
                       " (SELECT count(*) FROM points_log) || '/' ||"
                       " (SELECT total(balance) || ':' || total(loyalty_points) FROM customers)"
                       " || '/' || (SELECT group_concat(status || ':' || total_amount, ',')"
                       "  FROM sales) || '/' ||"
                       " (SELECT group_concat(quantity || ':' || subtotal || ':' || is_deleted,"
                       "  ',') FROM sale_items) || '/' || (SELECT count(*) FROM audit_logs"
                       "  WHERE action IN ('void', 'edit_sale', 'manual_return'))"))
            .text(0);
    }

    User manager;
    User cashier;
};

}  // namespace rettest
