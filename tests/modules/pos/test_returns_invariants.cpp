// A seeded random day of trading: sales with discounts, tax, points and
// credit by two cashiers, partial and full returns (some asking for too much),
// edits, voids, account payments and returns without a sale. Whatever the
// order, the money and the goods must add up: no sale refunds more than was
// paid for it, every product's stock is its opening stock less what went out
// plus what came back, and every customer's account is what they bought on it
// less what was refunded or given back to it and what they paid.

#include "modules/pos/test_returns_util.h"

#include "modules/pos/sale_queries.h"

#include <random>

namespace {

using namespace rettest;

class ReturnInvariants : public ReturnsTest {};

TEST_F(ReturnInvariants, ThreeHundredMixedOperationsKeepMoneyStockAndAccountsExact) {
    std::mt19937 rng(20261216);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const User cashier2 = testsupport::create_user(QStringLiteral("cashier"));
    const QList<User> tills{cashier, cashier2};

    const char* prices[] = {"2.5", "10", "7.25", "0.333", "12"};
    QStringList products;
    QHash<QString, Qty> stock;  // what the shelves should hold
    for (int i = 0; i < 5; ++i) {
        products << stocked(QStringLiteral("P%1").arg(i), "1000", prices[i], "1");
        stock.insert(products.last(), q("1000"));
    }
    QStringList customers;
    QHash<QString, Money> paid_in;      // account payments
    QHash<QString, Money> voided_back;  // what voids gave back to the account
    for (int i = 0; i < 3; ++i) customers << customer(QStringLiteral("C%1").arg(i));

    QStringList sales;
    QSet<QString> all_back;  // every line came back by its last return, not edited since
    int done[6] = {};
    const char* quantities[] = {"1", "2", "3", "0.5", "1.25"};

    for (int op = 0; op < 300; ++op) {
        SCOPED_TRACE(op);
        const int kind = pick(100);
        try {
            if (kind < 35 || sales.isEmpty()) {  // a sale
                as(tills[pick(2)]);
                QList<pos::CartLine> cart;
                for (int n = pick(3) + 1; n > 0; --n) {
                    const QString p = products[pick(5)];
                    const auto product = inventory::get_product(p);
                    pos::CartLine l =
                        pos::CartLine::of(*product, q(quantities[pick(5)]), product->price);
                    if (pick(4) == 0 && l.subtotal() > m("0.5")) l.discount = m("0.5");
                    cart.append(l);
                }
                pos::SaleOptions o{.discount_amount = pick(3) == 0 ? m("1") : Money(),
                                   .tax_rate = Rate::whole(pick(3) * 5)};
                const Money total = pos::compute_totals(cart, o.discount_amount, o.tax_rate).total;
                QList<PaymentLine> pays;
                Money rest = total;
                if (pick(2) == 0) {
                    o.customer_uuid = customers[pick(3)];
                    const Money by_points =
                        std::min(Money::whole(points_of(o.customer_uuid).units() / Qty::SCALE / 2),
                                 total.divided(4).rounded(0));
                    if (by_points > Money()) pays.append({QStringLiteral("points"), by_points});
                    rest -= by_points;
                    const int credit = pick(3);
                    const Money on_account = credit == 0   ? rest
                                             : credit == 1 ? rest.divided(2).rounded(3)
                                                           : Money();
                    if (on_account > Money()) pays.append({QStringLiteral("credit"), on_account});
                    rest -= on_account;
                }
                pays.append({QStringLiteral("cash"), rest});
                const Sale s = pos::create_sale(cart, pays, o);
                for (const SaleItem& item : s.items) stock[item.product_uuid] -= item.quantity;
                sales << s.uuid;
                ++done[0];
            } else if (kind < 65) {  // a return against a sale, now and then asking too much
                as(tills[pick(2)]);
                const auto sale = pos::get_sale(sales[pick(static_cast<int>(sales.size()))]);
                QList<pos::ReturnLine> items;
                Qty first_left;
                for (const SaleItem& item : sale->items) {
                    const Qty left = pos::get_returnable_quantity(item.uuid);
                    if (left.is_zero() || pick(5) < 2) continue;
                    if (items.isEmpty()) first_left = left;
                    const int part = pick(4);
                    items.append({item.uuid, part == 0 ? left : left.divided(part + 1)});
                }
                const bool too_much = !items.isEmpty() && pick(10) == 0;
                if (too_much) items.first().quantity = first_left + q("0.01");
                QString method = QStringLiteral("cash");
                if (pick(3) == 0) method = QStringLiteral("card");
                if (!sale->customer_uuid.isEmpty() && pick(2) == 0)
                    method = QStringLiteral("credit");
                const QString before = snapshot();
                try {
                    pos::create_return(sale->uuid, items, {.refund_method = method});
                } catch (const AppError&) {
                    EXPECT_EQ(snapshot(), before);
                    throw;
                }
                EXPECT_FALSE(too_much);
                for (const pos::ReturnLine& r : items)
                    for (const SaleItem& item : sale->items)
                        if (item.uuid == r.sale_item_uuid) stock[item.product_uuid] += r.quantity;
                bool everything = true;
                const auto after = pos::get_sale(sale->uuid);
                for (const SaleItem& item : after->items)
                    everything = everything && pos::get_returnable_quantity(item.uuid).is_zero();
                if (everything) all_back.insert(sale->uuid);
                ++done[1];
            } else if (kind < 75) {  // an edit
                as(manager);
                const auto sale = pos::get_sale(sales[pick(static_cast<int>(sales.size()))]);
                if (sale->items.isEmpty()) continue;
                const SaleItem item = sale->items[pick(static_cast<int>(sale->items.size()))];
                const Qty returned = item.quantity - pos::get_returnable_quantity(item.uuid);
                const Qty choices[] = {returned, item.quantity + q("1"),
                                       std::max(returned, item.quantity - q("0.5"))};
                const Qty to = choices[pick(3)];
                pos::edit_sale(sale->uuid, {{item.uuid, to}});
                if ((to - item.quantity).abs() > Qty::from_units(1)) {
                    stock[item.product_uuid] += item.quantity - to;
                    all_back.remove(sale->uuid);
                }
                ++done[2];
            } else if (kind < 83) {  // a void
                as(manager);
                const QString uuid = sales[pick(static_cast<int>(sales.size()))];
                const auto sale = pos::get_sale(uuid);
                QHash<QString, Qty> out;
                for (const SaleItem& item : sale->items)
                    out[item.product_uuid] += pos::get_returnable_quantity(item.uuid);
                // What the account should get back: its charge not yet refunded
                // there, at most what is left to refund in money.
                const Money points = money_at(QStringLiteral("SELECT total(amount) FROM payments"
                                                             " WHERE sale_uuid = ? AND method ="
                                                             " 'points'"),
                                              {uuid});
                const Money credit = money_at(QStringLiteral("SELECT total(amount) FROM payments"
                                                             " WHERE sale_uuid = ? AND method ="
                                                             " 'credit'"),
                                              {uuid});
                const Money refunded = money_at(
                    QStringLiteral("SELECT total(refund_amount) FROM returns WHERE sale_uuid = ?"),
                    {uuid});
                const Money to_account = money_at(
                    QStringLiteral("SELECT total(refund_amount) FROM returns WHERE sale_uuid = ?"
                                   " AND refund_method = 'credit'"),
                    {uuid});
                pos::void_sale(uuid);
                for (auto it = out.cbegin(); it != out.cend(); ++it) stock[it.key()] += it.value();
                if (!sale->customer_uuid.isEmpty())
                    voided_back[sale->customer_uuid] +=
                        std::clamp(credit - to_account, Money(),
                                   std::max(Money(), sale->total_amount - points - refunded));
                ++done[3];
            } else if (kind < 90) {  // a customer pays toward the account
                const QString who = customers[pick(3)];
                crm::record_payment(who, m("5"));
                paid_in[who] += m("5");
                ++done[4];
            } else {  // a return without a sale
                as(manager);
                const QString p = products[pick(5)];
                pos::create_return(QList<pos::ManualReturnLine>{{p, q("1"), m(prices[0])}});
                stock[p] += q("1");
                ++done[5];
            }
        } catch (const AppError&) {
            // Refused (a voided sale, a cut below what came back, too much
            // asked): the model is left as it was, and so, checked at the end,
            // is the shop.
        }
    }
    // Each kind of operation happened often enough to mean something.
    for (int kind = 0; kind < 6; ++kind) EXPECT_GE(done[kind], 5) << kind;

    for (const QString& p : products) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_EQ(inventory::get_stock(p), stock.value(p));
        EXPECT_EQ(qty_at(QStringLiteral("SELECT total(quantity) FROM stock_movements WHERE"
                                        " product_uuid = ?"),
                         {p}),
                  stock.value(p));
    }
    for (const QString& uuid : sales) {
        SCOPED_TRACE(uuid.toStdString());
        const auto sale = pos::get_sale(uuid);
        // An edit may bring the total below what points paid: then no money
        // at all is owed back.
        const Money paid_in_money = std::max(
            Money(), sale->total_amount - money_at(QStringLiteral("SELECT total(amount) FROM"
                                                                  " payments WHERE sale_uuid = ?"
                                                                  " AND method = 'points'"),
                                                   {uuid}));
        Money refunded;
        for (const db::Row& r : rows(QStringLiteral("SELECT uuid, refund_amount FROM returns"
                                                    " WHERE sale_uuid = ?"),
                                     {uuid})) {
            refunded += rowread::money(r, QStringLiteral("refund_amount"));
            EXPECT_EQ(money_at(QStringLiteral("SELECT total(subtotal) FROM return_items WHERE"
                                              " return_uuid = ?"),
                               {r.text(0)}),
                      rowread::money(r, QStringLiteral("refund_amount")));
        }
        EXPECT_LE(refunded, paid_in_money);
        if (all_back.contains(uuid)) {
            EXPECT_EQ(refunded, paid_in_money);
        }
    }
    for (const QString& who : customers) {
        SCOPED_TRACE(who.toStdString());
        const Money bought_on_account = money_at(
            QStringLiteral("SELECT total(p.amount) FROM payments p JOIN sales s ON s.uuid ="
                           " p.sale_uuid WHERE s.customer_uuid = ? AND p.method = 'credit'"),
            {who});
        const Money refunded_to_account = money_at(
            QStringLiteral("SELECT total(r.refund_amount) FROM returns r JOIN sales s ON s.uuid ="
                           " r.sale_uuid WHERE s.customer_uuid = ? AND r.refund_method ="
                           " 'credit'"),
            {who});
        EXPECT_EQ(balance_of(who), -bought_on_account + refunded_to_account +
                                       voided_back.value(who) + paid_in.value(who));
    }
}

}  // namespace
