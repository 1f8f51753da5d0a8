// A seeded random run of 300 operations at one till with its cash session
// open throughout: sales paid every way (cash with change, card, the
// customer's account, points, a shop's own method, splits) with discounts and
// tax, returns in cash and to the account, voids, edits, account payments,
// debts recorded, paid and cancelled, goods received and manual entries. At the end the books must
// agree with themselves and with the other ledgers:
//   - every entry balances and the trial balance is zero;
//   - each account's running balance is the sum of its lines;
//   - every document has exactly one entry and nothing is left queued;
//   - cash on hand (1010) is the drawer's movements in the treasury plus the
//     account payments taken at the till;
//   - accounts receivable (1200) is what the customers owe on their accounts;
//   - the debt ledger's accounts (1210, 2210) are what it says is still owed.

#include "modules/accounting/books_test_util.h"
#include "modules/debts/debts.h"

#include <random>

namespace {

using namespace bookstest;
using namespace Qt::StringLiterals;

struct Sold {
    Sale sale;
    bool has_customer = false;
    bool voided = false;
};

class BooksSequence : public BooksTest {
protected:
    std::mt19937 rng{20260615};
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
};

TEST_F(BooksSequence, ThreeHundredOperationsKeepTheBooksInStepWithTheTillAndTheCustomers) {
    const char* const prices[][2] = {
        {"12.500", "7.25"}, {"3.750", "2.1"}, {"100", "60"}, {"0.995", "0.5"}};
    QStringList products;
    for (const auto& p : prices)
        products << stocked(QStringLiteral("P") + QString::number(products.size()), "1000000", p[0],
                            p[1]);
    const QStringList customers{customer(QStringLiteral("Ali"), "100000"),
                                customer(QStringLiteral("Huda"), "100000")};
    const QString supplier = inventory::add_supplier({.name = QStringLiteral("Mill")});
    const char* const tax_rates[] = {"0", "5", "10.5263", "15"};

    // The cashier sells; the manager voids, edits and keeps the debts, and
    // takes the cash of debts collected into a drawer of her own.
    log_in(kAmal);
    shifts::open_shift(m("0"));
    const QString drawer = session_for(kAmal, "50");
    log_in(kMona);
    shifts::open_shift(m("0"));
    const QString office = session_for(kMona, "0");
    log_in(kAmal);

    QList<Sold> sold;
    Money account_payments;
    int refused = 0;
    for (int op = 0; op < 300; ++op) {
        SCOPED_TRACE(op);
        const int roll = pick(100);
        try {
            if (roll < 45 || sold.isEmpty()) {
                QList<pos::CartLine> cart;
                for (int n = 1 + pick(3); n > 0; --n) {
                    const int p = pick(products.size());
                    cart << line(products[p], QByteArray::number(1 + pick(4)).constData(),
                                 prices[p][0]);
                }
                const Money subtotal = pos::cart_subtotal(cart);
                const Money discount = Money::from_units(subtotal.units() / 10 * pick(2));
                const Rate tax = Rate::parse(QString::fromLatin1(tax_rates[pick(4)])).value();
                const Money total = pos::compute_totals(subtotal, discount, tax).total;
                const Money part =
                    Money::from_units(total.units() / 30 * 10);  // a third, to the coin
                const QString who = pick(2) ? customers[pick(2)] : QString();
                QList<PaymentLine> pays;
                switch (who.isEmpty() ? pick(3) : pick(7)) {
                    case 0:  // cash with change
                        pays = {{u"cash"_s, total + Money::whole(pick(20))}};
                        break;
                    case 1:
                        pays = {{u"card"_s, total}};
                        break;
                    case 2:
                        pays = {{u"wallet"_s, part}, {u"cash"_s, total - part + Money::whole(1)}};
                        break;
                    case 3:
                        pays = {{u"credit"_s, total}};
                        break;
                    case 4:
                        pays = {{u"points"_s, total}};
                        break;
                    case 5:
                        pays = {{u"points"_s, part},
                                {u"credit"_s, part},
                                {u"cash"_s, total - part - part}};
                        break;
                    default:
                        pays = {{u"card"_s, part}, {u"credit"_s, total - part}};
                        break;
                }
                const Sale s = pos::create_sale(
                    cart, pays,
                    {.customer_uuid = who, .discount_amount = discount, .tax_rate = tax});
                sold.append({s, !who.isEmpty()});
            } else if (roll < 55) {
                Sold& s = sold[pick(sold.size())];
                if (s.voided) continue;
                const SaleItem& item = s.sale.items.at(pick(s.sale.items.size()));
                if (pos::get_returnable_quantity(item.uuid) < Qty::whole(1)) continue;
                pos::create_return(
                    s.sale.uuid, {{item.uuid, Qty::whole(1)}},
                    {.refund_method = s.has_customer && pick(2) ? u"credit"_s : u"cash"_s});
            } else if (roll < 62) {
                Sold& s = sold[pick(sold.size())];
                if (s.voided) continue;
                log_in(kMona);
                pos::void_sale(s.sale.uuid);
                s.voided = true;
            } else if (roll < 68) {
                Sold& s = sold[pick(sold.size())];
                if (s.voided) continue;
                const SaleItem& item = s.sale.items.at(0);
                log_in(kMona);
                pos::edit_sale(s.sale.uuid, {{item.uuid, Qty::whole(pick(3))}}, u"recount"_s);
            } else if (roll < 76) {
                const Money a = Money::from_units((1 + pick(4000)) * 50);
                crm::record_payment(customers[pick(2)], a);
                account_payments += a;
            } else if (roll < 86) {
                // The debt ledger, kept by the manager at this till: a new
                // debt (a receivable one perhaps partly paid in cash), a
                // payment (a receivable debt in cash or by cheque, a payable
                // one by bank), or now and then a cancellation.
                log_in(kMona);
                const QList<debts::Debt> open = debts::list_debts({.status = u"partial"_s}) +
                                                debts::list_debts({.status = u"open"_s});
                const int what = open.isEmpty() ? 0 : pick(10);
                if (what < 4) {
                    const bool payable = pick(3) == 0;
                    const Money amount = Money::from_units((1 + pick(2000)) * 100);
                    debts::create_debt(
                        {.party_name = u"Party"_s,
                         .amount = amount,
                         .debt_type = payable ? u"payable"_s : u"receivable"_s,
                         .paid_now = payable || pick(2)
                                         ? Money()
                                         : Money::from_units(amount.units() / 20 * 10)});
                } else if (what < 9) {
                    const debts::Debt& d = open[pick(open.size())];
                    const Money a =
                        std::max(Money::from_units(10),
                                 Money::from_units(d.remaining_amount.units() / 20 * 10));
                    debts::pay_debt(
                        d.uuid, std::min(a, d.remaining_amount),
                        d.is_receivable() ? (pick(2) ? u"cash"_s : u"cheque"_s) : u"bank"_s);
                } else {
                    debts::cancel_debt(open[pick(open.size())].uuid);
                }
            } else if (roll < 93) {
                const int p = pick(products.size());
                log_in(kMona);
                const QString po = inventory::create_purchase_order(
                    supplier, {{products[p], Qty::whole(1 + pick(20)), m(prices[p][1])}});
                inventory::receive_purchase_order(po);
            } else {
                log_in(kMona);
                const Money a = Money::from_units((1 + pick(2000)) * 10);
                const char* debit = pick(2) ? "5100" : "1100";
                accounting::post_manual_entry(
                    u"by hand"_s, db::now_iso().left(10),
                    {{.account_code = QString::fromLatin1(debit), .debit = a},
                     {.account_code = u"3100"_s, .credit = a}});
            }
        } catch (const AppError&) {
            ++refused;  // an edit below what was returned, and the like
        }
        log_in(kAmal);
    }
    EXPECT_LT(refused, 30);
    // The run met every kind of document it is meant to.
    for (const char* sql :
         {"SELECT count(*) FROM returns WHERE refund_method = 'cash'",
          "SELECT count(*) FROM returns WHERE refund_method = 'credit'",
          "SELECT count(*) FROM sales WHERE status = 'voided'",
          "SELECT count(*) FROM sales WHERE notes LIKE '%recount%'",
          "SELECT count(*) FROM purchase_orders WHERE status = 'received'",
          "SELECT count(*) FROM journal_entries WHERE reference_type = 'manual'",
          "SELECT count(*) FROM journal_entries WHERE reference_type = 'account_payment'",
          "SELECT count(*) FROM debt_payments WHERE method = 'cash'",
          "SELECT count(*) FROM debt_payments WHERE method = 'bank'",
          "SELECT count(*) FROM debts WHERE status = 'cancelled'",
          "SELECT count(DISTINCT method) - 4 FROM payments"})
        EXPECT_GT(count(QString::fromLatin1(sql)), 0) << sql;

    // Every entry balances, and so do all of them together.
    Money trial;
    for (const db::Row& e : rows(QStringLiteral("SELECT uuid FROM journal_entries"))) {
        Money d, c;
        for (const db::Row& l : rows(QStringLiteral("SELECT debit, credit FROM journal_lines"
                                                    " WHERE entry_uuid = ?"),
                                     {e.text(0)})) {
            d += Money::from_double(l.real(0));
            c += Money::from_double(l.real(1));
        }
        EXPECT_EQ(d, c) << e.text(0).toStdString();
        trial += d - c;
    }
    EXPECT_EQ(trial, Money());

    const QHash<QString, Money> from_lines = balances_from_lines();
    for (const Account& a : accounting::list_accounts())
        EXPECT_EQ(a.balance, from_lines.value(a.code)) << a.code.toStdString();

    EXPECT_EQ(queued(), 0);
    for (const Sold& s : sold) {
        EXPECT_EQ(entries_for(accounting::REF_SALE, s.sale.uuid).size(), 1);
        EXPECT_EQ(entries_for(accounting::REF_VOID, s.sale.uuid).size(), s.voided ? 1 : 0);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM returns r WHERE (SELECT count(*)"
                                   " FROM journal_entries e WHERE e.reference_type = 'return'"
                                   " AND e.reference_uuid = r.uuid) != 1")),
              0);

    EXPECT_EQ(balance_of(accounting::ACC_CASH),
              movements_net(drawer) + movements_net(office) + account_payments);
    // The debt ledger's accounts carry what it says is still owed.
    const debts::DebtSummary ledger = debts::get_summary();
    EXPECT_GT(ledger.total_receivable, Money());
    EXPECT_EQ(balance_of(accounting::ACC_DEBTS_RECEIVABLE), ledger.total_receivable);
    EXPECT_EQ(balance_of(accounting::ACC_DEBTS_PAYABLE), ledger.total_payable);
    Money owed;
    for (const QString& c : customers)
        owed -= money_at(QStringLiteral("SELECT balance FROM customers WHERE uuid = ?"), {c});
    EXPECT_EQ(balance_of(accounting::ACC_RECEIVABLE), owed);
}

}  // namespace
