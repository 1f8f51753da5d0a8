// What each document posts to the journal, the chart's own rules and the
// statements. The postings are checked line by line ("code:debit:credit") as
// the tills write them: real sales, returns, voids, receipts and payments,
// heard through the bus.

#include "modules/accounting/books_test_util.h"

#include <functional>

namespace {

using namespace bookstest;
using namespace Qt::StringLiterals;

// Each test starts from a stocked Cup, sold at 50 and costed at 30 as the expected lines show, and
// a customer Ali. The fixture derives from BooksTest, so the journal hears every document the test
// writes.
class Postings : public BooksTest {
public:
    void SetUp() override {
        BooksTest::SetUp();
        cup = stocked(QStringLiteral("Cup"), "100000", "50", "30");
        ali = customer(QStringLiteral("Ali"), "1000");
    }

    // Two cups (100), an invoice discount of 5 and a tax of 10: total 105.
    Sale sell_two(const QList<PaymentLine>& payments, const QString& customer_uuid = QString()) {
        // Worked total: 2 × 50 = 100, less the discount of 5 is 95, and 95 × 10.5263% ≈ 9.99999,
        // which posts as a tax of 10. That gives 105, so the 2100 line comes out at a round
        // 10.000.
        return pos::create_sale({line(cup, "2", "50")}, payments,
                                {.customer_uuid = customer_uuid,
                                 .discount_amount = m("5"),
                                 .tax_rate = Rate::parse(u"10.5263").value()});
    }
    // One cup at a caller's price with no discount or tax. Its return therefore takes back revenue
    // at that price but cost at the cup's 30.
    Sale sell_plain(const char* price, const QList<PaymentLine>& payments,
                    const QString& customer_uuid = QString()) {
        return pos::create_sale({line(cup, "1", price)}, payments,
                                {.customer_uuid = customer_uuid});
    }
    // Returns the given quantity of the sale's first item and gives back the return's uuid, which
    // the journal uses as the REF_RETURN reference.
    static QString returned(const Sale& s, const char* quantity, const char* method) {
        return pos::create_return(s.uuid, {{s.items.at(0).uuid, q(quantity)}},
                                  {.refund_method = QString::fromLatin1(method)});
    }

    QString cup;
    QString ali;
};

// Net of each account over some entries, in debit − credit.
QHash<QString, Money> net_of(const QStringList& entries) {
    QHash<QString, Money> out;
    for (const QString& e : entries)
        for (const db::Row& r : db::get_connection().query(
                 QStringLiteral("SELECT account_code, debit, credit FROM journal_lines"
                                " WHERE entry_uuid = ?"),
                 {e}))
            out[r.text(0)] += Money::from_double(r.real(1)) - Money::from_double(r.real(2));
    return out;
}

// Only the accounts these entries touch are checked, so this shows that the entries cancel each
// other exactly, not that the books are empty.
void expect_nets_to_zero(const QStringList& entries) {
    const QHash<QString, Money> nets = net_of(entries);
    for (auto it = nets.cbegin(); it != nets.cend(); ++it)
        EXPECT_EQ(it.value(), Money()) << it.key().toStdString();
}

// The cases run in order against one database, so stock, balances and Ali's account carry over
// from case to case. Only each entry's own lines are compared, in the order they were posted.
TEST_F(Postings, EachDocumentPostsItsEntry) {
    struct Case {
        const char* what;
        // The act returns an empty uuid when entry_for found no single entry; lines_of then gives
        // an empty list and the comparison fails as well.
        std::function<QString()> act;  // returns the entry to check
        QStringList lines;
    };
    const Case cases[] = {
        {"cash sale with a discount, tax and change",
         [&] {
             // 110 is handed over for a total of 105, but 1010 is debited only 105: the 5 of
             // change never reaches the books.
             const Sale s = sell_two({pay("cash", "110")});
             return entry_for(accounting::REF_SALE, s.uuid);
         },
         {"1010:105.000:0.000", "4000:0.000:100.000", "4100:5.000:0.000", "2100:0.000:10.000",
          "5000:60.000:0.000", "1300:0.000:60.000"}},
        {"card and the customer's account instead of cash",
         [&] {
             // The 55 left after the card's 50 goes to receivable 1200 in the customer's name. The
             // discount and tax lines are the same as in the cash sale.
             const Sale s = sell_two({pay("card", "50"), pay("credit", "55")}, ali);
             return entry_for(accounting::REF_SALE, s.uuid);
         },
         {"1020:50.000:0.000", "1200:55.000:0.000", "4000:0.000:100.000", "4100:5.000:0.000",
          "2100:0.000:10.000", "5000:60.000:0.000", "1300:0.000:60.000"}},
        {"a shop's own method to the card account, points to discounts",
         [&] {
             // 50 + 40 + 10 = 100, with no discount or tax. The shop's own wallet method posts to
             // 1020 with the card, and the points post as a 10 discount debit to 4100.
             const Sale s =
                 pos::create_sale({line(cup, "2", "50")},
                                  {pay("cash", "50"), pay("wallet", "40"), pay("points", "10")},
                                  {.customer_uuid = ali});
             return entry_for(accounting::REF_SALE, s.uuid);
         },
         {"1010:50.000:0.000", "1020:40.000:0.000", "4000:0.000:100.000", "4100:10.000:0.000",
          "5000:60.000:0.000", "1300:0.000:60.000"}},
        {"a return of 20 refunded in cash",
         [&] {
             // Revenue is reversed at 20, but 30 goes back into stock at the cup's cost, not at
             // the price it was sold for.
             const Sale s = sell_plain("20", {pay("cash", "20")});
             return entry_for(accounting::REF_RETURN, returned(s, "1", "cash"));
         },
         {"4000:20.000:0.000", "1010:0.000:20.000", "1300:30.000:0.000", "5000:0.000:30.000"}},
        {"a return of 20 refunded to the customer's account",
         [&] {
             const Sale s = sell_plain("20", {pay("cash", "20")}, ali);
             return entry_for(accounting::REF_RETURN, returned(s, "1", "credit"));
         },
         {"4000:20.000:0.000", "1200:0.000:20.000", "1300:30.000:0.000", "5000:0.000:30.000"}},
        {"a return by card takes back its share of discount and tax",
         [&] {
             // Returning one of the two cups takes back half the discount (2.5) and half the tax
             // (5). The refund is 50 − 2.5 + 5 = 52.5, paid out of 1020.
             const Sale s = sell_two({pay("cash", "105")});
             return entry_for(accounting::REF_RETURN, returned(s, "1", "card"));
         },
         {"4000:50.000:0.000", "2100:5.000:0.000", "4100:0.000:2.500", "1020:0.000:52.500",
          "1300:30.000:0.000", "5000:0.000:30.000"}},
        {"a purchase order received",
         [&] {
             const QString supplier = inventory::add_supplier({.name = QStringLiteral("Mill")});
             const QString po =
                 inventory::create_purchase_order(supplier, {{cup, Qty::whole(4), m("12.5")}});
             // 4 × 12.5 = 50 goes into inventory 1300 against supplier payable 2200.
             inventory::receive_purchase_order(po);
             return entry_for(accounting::REF_PURCHASE, po);
         },
         {"1300:50.000:0.000", "2200:0.000:50.000"}},
        {"a payment toward the customer's account",
         [&] {
             crm::record_payment(ali, m("20"));
             // An account payment's entry refers to the customer's uuid, not to a document, so
             // value(0) takes that customer's first such entry.
             return entries_for(accounting::REF_ACCOUNT_PAYMENT, ali).value(0);
         },
         {"1010:20.000:0.000", "1200:0.000:20.000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString entry = c.act();
        EXPECT_EQ(lines_of(entry), c.lines);
    }
    // Nothing is queued, so every case was posted at the moment its event was heard and none was
    // left for a catch-up.
    EXPECT_EQ(queued(), 0);
}

// The debt ledger, through its own service: a debt comes into the books
// against equity, payments move it to money, a cancellation takes off what
// was left; the ledger's account ends at what is still owed.
TEST_F(Postings, TheDebtLedgerHasItsOwnAccounts) {
    struct Step {
        const char* what;
        std::function<void(const QString& debt)> act;  // empty: the debt's own entry
        const char* type;
        QStringList lines;
    };
    struct Case {
        const char* kind;
        const char* amount;
        const char* paid_now;
        QList<Step> steps;
        const char* ledger;
    };
    // Within this test, this pay shadows the sale helper of the same name. It builds a step action
    // that pays a fixed amount of the debt by a named method.
    const auto pay = [](const char* amount, const char* method) {
        return
            [=](const QString& d) { debts::pay_debt(d, m(amount), QString::fromLatin1(method)); };
    };
    // Receivable: 100 is recorded and 30 is paid at once; a cheque for 20 leaves 50, which the
    // cancellation takes off. Payable: 80 is settled as 30 by bank plus 50 in cash. Both ledgers
    // therefore end at zero.
    const QList<Case> cases = {
        {"receivable",
         "100",
         "30",
         {{"recorded", {}, accounting::REF_DEBT, {"1210:100.000:0.000", "3100:0.000:100.000"}},
          {"paid now in cash",
           {},
           accounting::REF_DEBT_PAYMENT,
           {"1010:30.000:0.000", "1210:0.000:30.000"}},
          {"a cheque",
           pay("20", "cheque"),
           accounting::REF_DEBT_PAYMENT,
           {"1100:20.000:0.000", "1210:0.000:20.000"}},
          {"cancelled",
           [](const QString& d) { debts::cancel_debt(d, u"gone"_s); },
           accounting::REF_DEBT_CANCEL,
           {"3100:50.000:0.000", "1210:0.000:50.000"}}},
         accounting::ACC_DEBTS_RECEIVABLE},
        {"payable",
         "80",
         "0",
         {{"recorded", {}, accounting::REF_DEBT, {"3100:80.000:0.000", "2210:0.000:80.000"}},
          {"by bank",
           pay("30", "bank"),
           accounting::REF_DEBT_PAYMENT,
           {"2210:30.000:0.000", "1100:0.000:30.000"}},
          {"in cash",
           pay("50", "cash"),
           accounting::REF_DEBT_PAYMENT,
           {"2210:50.000:0.000", "1010:0.000:50.000"}}},
         accounting::ACC_DEBTS_PAYABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString debt = debts::create_debt({.party_name = u"Salem"_s,
                                                 .amount = m(c.amount),
                                                 .debt_type = QString::fromLatin1(c.kind),
                                                 .paid_now = m(c.paid_now)});
        // This counts the payment steps already checked. It relies on get_debt_payments listing
        // the payments oldest first, with the paid-now amount as the first.
        int payments = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            if (step.act) step.act(debt);
            QString entry;
            // A payment's entry refers to the payment's own uuid; the recording and the
            // cancellation refer to the debt's uuid.
            if (QLatin1String(step.type) == QLatin1String(accounting::REF_DEBT_PAYMENT)) {
                const QString payment = debts::get_debt_payments(debt).value(payments++).uuid;
                entry = entry_for(step.type, payment);
            } else {
                entry = entry_for(step.type, debt);
            }
            EXPECT_EQ(lines_of(entry), step.lines);
        }
        // This reads the stored running balance. It is zero only because each case settles or
        // cancels the whole amount.
        EXPECT_EQ(balance_of(c.ledger), Money());
    }
    EXPECT_EQ(queued(), 0);
}

TEST_F(Postings, AVoidUndoesWhatIsLeftOfTheSaleAndPaysBackAsTheVoidDoes) {
    // Untouched: the exact opposite of the sale's own entry.
    const Sale plain = sell_two({pay("card", "50"), pay("credit", "55")}, ali);
    // Nothing was returned before this void, so the expected void lines are the sale's lines with
    // debit and credit swapped.
    pos::void_sale(plain.uuid);
    const QString sale_entry = entry_for(accounting::REF_SALE, plain.uuid);
    const QString void_entry = entry_for(accounting::REF_VOID, plain.uuid);
    EXPECT_EQ(lines_of(void_entry),
              (QStringList{"4000:100.000:0.000", "2100:10.000:0.000", "4100:0.000:5.000",
                           "1200:0.000:55.000", "1020:0.000:50.000", "1300:60.000:0.000",
                           "5000:0.000:60.000"}));
    expect_nets_to_zero({sale_entry, void_entry});

    // After a cash return of one cup: the rest, and the cash the drawer hands back.
    const Sale returned_once = sell_two({pay("cash", "110")});
    const QString back = returned(returned_once, "1", "cash");
    // One cup went back in cash first, so the void reverses only the other half. That is revenue
    // 50, tax 5 and discount 2.5, and 1010 is credited 52.5.
    pos::void_sale(returned_once.uuid);
    EXPECT_EQ(lines_of(entry_for(accounting::REF_VOID, returned_once.uuid)),
              (QStringList{"4000:50.000:0.000", "2100:5.000:0.000", "4100:0.000:2.500",
                           "1010:0.000:52.500", "1300:30.000:0.000", "5000:0.000:30.000"}));
    expect_nets_to_zero({entry_for(accounting::REF_SALE, returned_once.uuid),
                         entry_for(accounting::REF_RETURN, back),
                         entry_for(accounting::REF_VOID, returned_once.uuid)});

    // A credit sale refunded in cash: the void gives back to the account only
    // what is left, and no cash; revenue, tax and cost still end at zero.
    const Sale on_account = sell_two({pay("credit", "105")}, ali);
    // The refund was made in cash, but the void still credits the account only the 52.5 still owed
    // on it, and it posts nothing to cash.
    returned(on_account, "1", "cash");
    pos::void_sale(on_account.uuid);
    const QStringList void_lines = lines_of(entry_for(accounting::REF_VOID, on_account.uuid));
    EXPECT_TRUE(void_lines.contains(QStringLiteral("1200:0.000:52.500")))
        << void_lines.join(u' ').toStdString();
    EXPECT_FALSE(void_lines.join(u' ').contains(QStringLiteral("1010:")));
}

TEST_F(Postings, AnEditPostsNothingAndARefusedPostingLeavesNoTrace) {
    const Sale s = sell_two({pay("cash", "105")});
    const qint64 entries = count(QStringLiteral("SELECT count(*) FROM journal_entries"));
    // Editing a quantity down changes the sale but adds no journal entry.
    pos::edit_sale(s.uuid, {{s.items.at(0).uuid, q("1")}}, QStringLiteral("fewer"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM journal_entries")), entries);

    // A sale paid short posts no entry: it stays queued and the log says why.
    const qint64 lines_before = count(QStringLiteral("SELECT count(*) FROM journal_lines"));
    const Money cash_before = balance_of(accounting::ACC_CASH);
    // The sale itself is accepted, but its posting is refused because 40 does not cover 50.
    // Nothing is written to the lines or to cash, and the document stays queued.
    const Sale short_paid = pos::create_sale({line(cup, "1", "50")}, {pay("cash", "40")});
    EXPECT_TRUE(entries_for(accounting::REF_SALE, short_paid.uuid).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM journal_lines")), lines_before);
    EXPECT_EQ(balance_of(accounting::ACC_CASH), cash_before);
    EXPECT_EQ(queued(), 1);
}

TEST_F(Postings, ManualEntriesBalanceToTheThousandthAndRollBackWhole) {
    struct Case {
        const char* what;
        const char* debit;
        const char* credit;
        const char* refusal;  // empty: posted
    };
    // Sides 0.002 apart are refused and sides 0.0005 apart are posted. The refusal message gives
    // both sides to four decimals.
    const Case cases[] = {
        {"sides 0.002 apart", "10.002", "10", "القيد غير متوازن: مدين=10.0020 دائن=10.0000"},
        {"sides 0.0005 apart", "10.0005", "10", ""},
        {"sides equal", "7.5", "7.5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count(QStringLiteral("SELECT count(*) FROM journal_entries"));
        const QString message = message_of([&] {
            accounting::post_manual_entry(QStringLiteral("Rent"), QStringLiteral("2026-06-30"),
                                          {{.account_code = u"5100"_s, .debit = m(c.debit)},
                                           {.account_code = u"1010"_s, .credit = m(c.credit)}});
        });
        // An empty refusal string marks a case that must post, and message_of then returns "(no
        // error)".
        if (*c.refusal) {
            EXPECT_EQ(message, QString::fromUtf8(c.refusal));
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM journal_entries")), before);
        } else {
            EXPECT_EQ(message, QStringLiteral("(no error)"));
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM journal_entries")), before + 1);
        }
    }

    // An account deleted after the dialog was opened: nothing of the entry stays.
    const QString rent = accounting::add_account(u"5200"_s, u"Rent"_s, u"إيجار"_s, u"expense"_s);
    // The account is gone by the time of posting. The entry is rejected as a whole, so even the
    // 1010 credit line, listed first, leaves no trace in the balance or the line count.
    accounting::delete_account(rent);
    const Money cash = balance_of(accounting::ACC_CASH);
    const qint64 lines = count(QStringLiteral("SELECT count(*) FROM journal_lines"));
    EXPECT_EQ(message_of([&] {
                  accounting::post_manual_entry(QStringLiteral("Rent"),
                                                QStringLiteral("2026-06-30"),
                                                {{.account_code = u"1010"_s, .credit = m("9")},
                                                 {.account_code = u"5200"_s, .debit = m("9")}});
              }),
              QStringLiteral("حساب غير موجود في دليل الحسابات: 5200"));
    EXPECT_EQ(balance_of(accounting::ACC_CASH), cash);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM journal_lines")), lines);

    // Only a manager posts by hand.
    log_in(kAmal);
    // kAmal is the cashier, so posting by hand is refused with a PermissionError, not an AppError
    // message.
    EXPECT_THROW(accounting::post_manual_entry(QStringLiteral("x"), QStringLiteral("2026-06-30"),
                                               {{.account_code = u"5100"_s, .debit = m("1")},
                                                {.account_code = u"1010"_s, .credit = m("1")}}),
                 PermissionError);
}

TEST_F(Postings, TheChartKeepsItsSystemAccountsAndTheLinesOfDeletedOnes) {
    const auto cash = accounting::list_accounts(u"asset"_s);
    ASSERT_FALSE(cash.isEmpty());
    const QString cash_uuid = [&] {
        for (const Account& a : cash)
            if (a.code == QLatin1String("1010")) return a.uuid;
        return QString();
    }();
    // 1010 is a system account and cannot be deleted.
    EXPECT_EQ(message_of([&] { accounting::delete_account(cash_uuid); }),
              QStringLiteral("لا يمكن حذف الحسابات الأساسية للنظام"));

    const QString petty =
        accounting::add_account(u"1015"_s, u"Petty cash"_s, u"نثرية"_s, u"asset"_s);
    // A code already in use is refused even though the name given is different.
    EXPECT_EQ(
        message_of([&] { accounting::add_account(u"1015"_s, u"Again"_s, u"مكرر"_s, u"asset"_s); }),
        QStringLiteral("رمز الحساب مستخدم مسبقاً: 1015"));
    const QString entry =
        accounting::post_manual_entry(QStringLiteral("Float"), QStringLiteral("2026-06-01"),
                                      {{.account_code = u"1015"_s, .debit = m("25")},
                                       {.account_code = u"1010"_s, .credit = m("25")}});
    // The deleted account drops out of list_accounts, yet its lines stay in the journal and
    // get_account still finds it with its balance of 25.
    accounting::delete_account(petty);
    for (const Account& a : accounting::list_accounts()) EXPECT_NE(a.code, QStringLiteral("1015"));
    EXPECT_EQ(lines_of(entry), (QStringList{"1015:25.000:0.000", "1010:0.000:25.000"}));
    EXPECT_EQ(accounting::get_account(petty)->balance, m("25"));

    // A system account keeps its names; a shop's own is renamed.
    accounting::update_account(cash_uuid, u"Till"_s, u"درج"_s);
    // Renaming a system account is accepted, but its Arabic name stays as it was.
    EXPECT_EQ(accounting::get_account(cash_uuid)->name_ar, QStringLiteral("الصندوق"));
}

TEST_F(Postings, StatementsReadThePostedLines) {
    // Pinning the clock dates both sales on 2026-03-10, inside the March range and after the 03-09
    // balance sheet below.
    PinnedClock day(QStringLiteral("2026-03-10T09:00:00"));
    sell_two({pay("cash", "105")});         // revenue 100, cogs 60, discount 5
    sell_plain("20", {pay("cash", "20")});  // revenue 20, cogs 30
    accounting::post_manual_entry(QStringLiteral("Rent"), QStringLiteral("2026-03-10"),
                                  {{.account_code = u"5100"_s, .debit = m("15")},
                                   {.account_code = u"1010"_s, .credit = m("15")}});
    const auto is = accounting::income_statement(u"2026-03-01"_s, u"2026-03-31"_s);
    EXPECT_EQ(is.revenue, m("120"));
    // Cost of goods is 60 for the two cups plus 30 for the single one, 90 in all.
    EXPECT_EQ(is.cogs, m("90"));
    EXPECT_EQ(is.gross_profit, m("30"));
    // Expenses are the 5 discount plus the 15 rent, so the discount is counted as an expense here,
    // not netted from revenue.
    EXPECT_EQ(is.expenses, m("20"));
    EXPECT_EQ(is.net_profit, m("10"));
    // 10 / 120 = 8.333…%, shown to two places.
    EXPECT_EQ(is.margin_pct, m("8.33"));
    EXPECT_EQ(accounting::income_statement(u"2026-04-01"_s, u"2026-04-30"_s).revenue, Money());

    // Profit not moved into equity leaves the balance sheet unbalanced ...
    auto bs = accounting::balance_sheet(u"2026-03-31"_s);
    EXPECT_FALSE(bs.balanced);
    // Worked: cash is 105 + 20 − 15 = 110 and inventory is down 90, so assets are 20. Less the tax
    // liability of 10 and zero equity, that leaves 10, the unclosed profit.
    EXPECT_EQ(bs.assets - bs.liabilities - bs.equity, is.net_profit);
    // ... until a manual entry closes it into equity.
    accounting::post_manual_entry(QStringLiteral("Close"), QStringLiteral("2026-03-31"),
                                  {{.account_code = u"4000"_s, .debit = m("10")},
                                   {.account_code = u"3100"_s, .credit = m("10")}});
    bs = accounting::balance_sheet(u"2026-03-31"_s);
    EXPECT_TRUE(bs.balanced);
    // On 03-09, before anything was posted, there are no assets.
    EXPECT_EQ(accounting::balance_sheet(u"2026-03-09"_s).assets, Money());
}

}  // namespace
