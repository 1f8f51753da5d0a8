// A seeded random day at two tills: sales paid every way (with change),
// refunds in cash and to the account, voids, cash put in and taken out,
// expenses, and cash carried between the drawers and the main vault. The
// test keeps its own count of the cash in each drawer and in the vault, the
// way a person counting the notes would, and at the end:
//   - each session's expected cash = opening + its movements = the drawer;
//   - the vault's balance = the sum of its transactions = the notes in it;
//   - no money appeared or vanished: drawers + vault = openings + cash the
//     sales kept (read from the sale rows) − cash refunds (from the return
//     rows) − cash handed back by voids + cash put in − cash taken out;
//   - counting each drawer at its model figure closes it with no difference.

#include "modules/treasury/treasury_test_util.h"

#include <map>
#include <random>

namespace {

using namespace treasurytest;
using namespace Qt::StringLiterals;

struct Sold {
    Sale sale;
    QString seller;
    Money cash_kept;
    Money cash_refunded;
    Qty returnable;
    bool voided = false;
};

class CashDay : public TreasuryTest {
protected:
    std::mt19937 rng{20250302};
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    // A random amount of whole thousandths in [0.005, max].
    Money amount_up_to(Money max) {
        if (max.units() <= 50) return max;
        const qint64 steps = std::max<qint64>(1, max.units() / 50);
        return Money::from_units((1 + static_cast<qint64>(rng() % static_cast<unsigned>(steps))) *
                                 50);
    }
};

TEST_F(CashDay, ThreeHundredOperationsLoseAndMakeNoMoney) {
    const QString ali = customer(QStringLiteral("Ali"), "1000000");
    const QString cashiers[] = {kAmal, kBadr};
    std::map<QString, QString> session_of;
    std::map<QString, QString> shift_of;
    std::map<QString, Money> drawer;
    Money openings, put_in, taken_out, void_back;
    for (const QString& c : cashiers) {
        log_in(c);
        shift_of[c] = shifts::open_shift(m("0")).uuid;
        const Money opening = Money::whole(c == kAmal ? 100 : 40);
        session_of[c] = session_for(c, opening.text(3).toLatin1().constData());
        drawer[c] = opening;
        openings += opening;
    }
    const QString vault = main_vault();
    Money in_vault;
    QList<Sold> sold;
    Heard& voids = Heard::of(Events::SALE_VOIDED);
    voids.clear();

    for (int op = 0; op < 300; ++op) {
        const int roll = pick(100);
        const QString cashier = cashiers[pick(2)];
        if (roll < 45 || sold.isEmpty()) {
            // A sale, paid one of seven ways.
            const Money price = Money::from_units((1 + pick(400)) * 50);
            const int n = 1 + pick(3);
            const Money total = price.times(qint64{n});
            const Money half = Money::from_units(total.units() / 20 * 10);
            const Money five = Money::whole(5);
            const Money tender = Money::from_units((total.units() + five.units() - 1) /
                                                   five.units() * five.units()) +
                                 (pick(3) == 0 ? five : Money());
            QList<PaymentLine> pays;
            switch (pick(7)) {
                case 0:
                    pays = {{u"cash"_s, total}};
                    break;
                case 1:
                    pays = {{u"cash"_s, tender}};
                    break;
                case 2:
                    pays = {{u"card"_s, total}};
                    break;
                case 3:
                    pays = {{u"card"_s, half}, {u"cash"_s, tender - half}};
                    break;
                case 4:
                    pays = {{u"points"_s, total}};
                    break;
                case 5:
                    pays = {{u"points"_s, half}, {u"cash"_s, tender - half}};
                    break;
                default:
                    pays = {{u"credit"_s, total}};
                    break;
            }
            log_in(cashier);
            const Sale s = pos::create_sale({line(tea, QByteArray::number(n).constData(),
                                                  price.text(3).toLatin1().constData())},
                                            pays, {.customer_uuid = ali});
            Money paid, cash;
            for (const PaymentLine& p : pays) {
                paid += p.amount;
                if (p.method == QLatin1String("cash")) cash += p.amount;
            }
            const Money kept = cash - std::max(Money(), paid - total);
            drawer[cashier] += kept;
            sold.append({s, cashier, kept, Money(), Qty::whole(n)});
        } else if (roll < 60) {
            // A refund of one piece, at whichever till.
            QList<int> open;
            for (int i = 0; i < sold.size(); ++i)
                if (!sold[i].voided && sold[i].returnable > Qty()) open.append(i);
            if (open.isEmpty()) continue;
            Sold& s = sold[open[pick(open.size())]];
            const bool cash = pick(2) == 0;
            log_in(cashier);
            const QString r =
                pos::create_return(s.sale.uuid, {{s.sale.items.first().uuid, Qty::whole(1)}},
                                   {.refund_method = cash ? u"cash"_s : u"credit"_s});
            s.returnable -= Qty::whole(1);
            const Money refund =
                money_at(QStringLiteral("SELECT refund_amount FROM returns WHERE uuid = ?"), {r});
            if (cash) {
                drawer[cashier] -= refund;
                s.cash_refunded += refund;
            }
        } else if (roll < 67) {
            // A void by the manager: the customer gets back in cash what the
            // sale's cash brought in and no refund took out, never more than
            // the money still owed outside the account.
            QList<int> open;
            for (int i = 0; i < sold.size(); ++i)
                if (!sold[i].voided) open.append(i);
            if (open.isEmpty()) continue;
            Sold& s = sold[open[pick(open.size())]];
            log_in(kMona);
            pos::void_sale(s.sale.uuid);
            s.voided = true;
            const QVariantMap heard = voids.events.last().data;
            const Money owed = Money::from_double(heard.value("refund_due").toDouble()) -
                               Money::from_double(heard.value("credit_returned").toDouble());
            const Money back = std::max(Money(), std::min(s.cash_kept - s.cash_refunded, owed));
            drawer[s.seller] -= back;
            void_back += back;
        } else if (roll < 87) {
            // Cash put in, taken out or spent, by the manager.
            log_in(kMona);
            const QString session = session_of[cashier];
            const int kind = pick(3);
            if (kind == 0) {
                const Money a = amount_up_to(Money::whole(30));
                treasury::add_deposit(session, a);
                drawer[cashier] += a;
                put_in += a;
            } else if (drawer[cashier] > Money()) {
                const Money a = amount_up_to(drawer[cashier]);
                if (kind == 1)
                    treasury::add_withdrawal(session, a);
                else
                    treasury::add_expense(session, a, {}, {});
                drawer[cashier] -= a;
                taken_out += a;
            }
        } else {
            // Cash carried to the main vault, or a float brought back.
            log_in(kMona);
            const QString session = session_of[cashier];
            if (pick(3) > 0 && drawer[cashier] > Money()) {
                const Money a = amount_up_to(drawer[cashier]);
                vaults::session_to_vault(session, vault, a);
                drawer[cashier] -= a;
                in_vault += a;
            } else if (in_vault > Money()) {
                const Money a = amount_up_to(in_vault);
                vaults::vault_to_session(vault, session, a);
                drawer[cashier] += a;
                in_vault -= a;
            }
        }
    }

    log_in(kMona);
    Money in_drawers;
    for (const QString& c : cashiers) {
        const QString s = session_of[c];
        const treasury::SessionSummary sum = summary(s);
        EXPECT_EQ(sum.expected, sum.opening + movements_net(s)) << c.toStdString();
        EXPECT_EQ(sum.expected, drawer[c]) << c.toStdString();
        in_drawers += sum.expected;
    }
    const VaultBooks books = vault_books(vault);
    EXPECT_EQ(books.balance, books.from_transactions);
    EXPECT_EQ(books.balance, books.latest_after);
    EXPECT_EQ(books.balance, in_vault);

    // What the sale and return rows say came in and went out in cash.
    const Money kept_by_sales = Money::from_units(
        db::get_connection()
            .scalar(QStringLiteral(
                "SELECT coalesce(sum(cash - min(cash, max(0, paid - total))), 0) FROM ("
                " SELECT CAST(round(s.total_amount * 10000) AS INTEGER) AS total,"
                "  sum(CAST(round(p.amount * 10000) AS INTEGER)) AS paid,"
                "  sum(CASE WHEN p.method = 'cash' THEN CAST(round(p.amount * 10000) AS INTEGER)"
                "   ELSE 0 END) AS cash"
                " FROM sales s JOIN payments p ON p.sale_uuid = s.uuid GROUP BY s.uuid)"))
            .toLongLong());
    const Money cash_refunds =
        money_at(QStringLiteral("SELECT coalesce(sum(refund_amount), 0) FROM returns"
                                " WHERE refund_method = 'cash'"));
    EXPECT_EQ(in_drawers + books.balance,
              openings + kept_by_sales - cash_refunds - void_back + put_in - taken_out);
    EXPECT_GT(void_back, Money());
    EXPECT_GT(cash_refunds, Money());
    EXPECT_GT(books.balance + taken_out, Money());

    // The shifts, opened empty, expect together the cash that the sales still
    // standing kept less what was refunded of them in cash: a voided sale and
    // its refunds count in no shift, since the void handed back the rest.
    Money shifts_expect, standing_cash;
    for (const QString& c : cashiers)
        shifts_expect += shifts::compute_shift_totals(shift_of[c]).expected_cash(Money());
    for (const Sold& s : sold)
        if (!s.voided) standing_cash += s.cash_kept - s.cash_refunded;
    EXPECT_EQ(shifts_expect, standing_cash);

    for (const QString& c : cashiers) {
        const treasury::CloseResult r = treasury::close_session(session_of[c], drawer[c]);
        EXPECT_EQ(r.diff, Money()) << c.toStdString();
    }
}

}  // namespace
