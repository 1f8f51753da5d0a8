// Voiding and editing a stored sale: what goes back to the customer, what is
// announced and audited, and the refusals that leave the sale as it was.

#include "modules/pos/test_returns_util.h"

namespace {

using namespace rettest;

// The clock time the edit notes are stamped with; the note shows it only to the minute.
const QString kDay = QStringLiteral("2025-03-01T10:00:00");

class VoidEdit : public ReturnsTest {
protected:
    void SetUp() override {
        ReturnsTest::SetUp();
        // Each product starts with 10 on hand. Tea is sold at 10 and, as the voided cart shows, at
        // a cost of 4.
        tea = stocked(QStringLiteral("Tea"), "10", "10", "4");
        cake = stocked(QStringLiteral("Cake"), "10", "5", "2");
    }
    QString tea;
    QString cake;
};

// Paid 10 by points, 20 on account and 20 in cash; one of five came back
// onto the account. The void returns the rest of the account charge, the
// points paid, takes back the points earned, and tells the journal what the
// stored sale was and what is still owed back.
TEST_F(VoidEdit, AVoidGivesTheCustomerBackWhatTheSaleTookAndAnnouncesTheReversal) {
    // The customer starts with 30 points. After the sale they hold 70: 30, less the 10 paid in
    // points, plus the 50 earned on a total of 50.
    const QString salem = customer(QStringLiteral("Salem"), "30");
    const Sale s = sell({line(tea, "5", "10")}, {.customer_uuid = salem},
                        {pay("points", "10"), pay("credit", "20"), pay("cash", "20")});
    ASSERT_EQ(points_of(salem), q("70"));
    ASSERT_EQ(balance_of(salem), m("-20"));
    // Only the 40 paid in credit and cash is refundable. One of five units is 10 of the 50, so 10
    // × 40 ÷ 50 = 8, and it goes back onto the account, taking the balance from −20 to −12.
    EXPECT_EQ(refund_of(give_back(s, 0, "1", "credit")), m("8"));  // 10 × 40 paid ÷ 50
    EXPECT_EQ(balance_of(salem), m("-12"));

    // Stays −1 unless the handler runs. The handler counts voided rows at the moment the event
    // fires, which shows the status is written before the event is sent.
    qint64 voided_when_heard = -1;
    Heard::of(Events::SALE_VOIDED).on_event = [&](const Event&) {
        voided_when_heard =
            count(QStringLiteral("SELECT count(*) FROM sales WHERE uuid = ? AND status ="
                                 " 'voided'"),
                  {s.uuid});
    };
    pos::void_sale(s.uuid);

    EXPECT_EQ(status_of(s), QStringLiteral("voided"));
    // The 4 units still on the sale go back, so stock returns to 10 (10 − 5 sold + 1 returned + 4
    // voided).
    EXPECT_EQ(inventory::get_stock(tea), q("10"));
    EXPECT_EQ(balance_of(salem), m("0"));
    EXPECT_EQ(points_of(salem), q("30"));
    const db::Rows log = rows(QStringLiteral("SELECT * FROM points_log WHERE customer_uuid = ? AND"
                                             " txn_type = 'adjust' ORDER BY rowid"),
                              {salem});
    // The two adjustments come in a fixed order: the 10 points paid are given back (70 to 80),
    // then the 50 earned are taken back (80 to 30). Only the second carries the sale's uuid.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].real(QStringLiteral("points")), 10.0);
    EXPECT_EQ(log[0].real(QStringLiteral("balance_after")), 80.0);
    EXPECT_EQ(log[1].real(QStringLiteral("points")), -50.0);
    EXPECT_EQ(log[1].real(QStringLiteral("balance_after")), 30.0);
    EXPECT_EQ(log[1].text(QStringLiteral("sale_uuid")), s.uuid);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM audit_logs WHERE action = 'void' AND"
                                   " record_uuid = ? AND description = ?"),
                    {s.uuid, QStringLiteral("إلغاء فاتورة ") + s.sale_number +
                                 QStringLiteral(" (المبلغ: 50.000)")}),
              1);

    ASSERT_EQ(Heard::of(Events::SALE_VOIDED).events.size(), 1);
    EXPECT_EQ(voided_when_heard, 1);
    const Event& e = Heard::of(Events::SALE_VOIDED).events[0];
    EXPECT_EQ(e.user_uuid, std::optional<QString>(manager.uuid));
    const QVariantMap& d = e.data;
    EXPECT_EQ(d.value(QStringLiteral("sale_number")).toString(), s.sale_number);
    EXPECT_EQ(d.value(QStringLiteral("customer_uuid")).toString(), salem);
    EXPECT_EQ(d.value(QStringLiteral("total_amount")).toDouble(), 50.0);
    EXPECT_EQ(d.value(QStringLiteral("payments")).toList().size(), 3);
    EXPECT_EQ(d.value(QStringLiteral("refunded_before")).toDouble(), 8.0);
    // refund_due is the 40 refundable less the 8 already refunded. credit_returned is the 12 still
    // owed on the account.
    EXPECT_EQ(d.value(QStringLiteral("refund_due")).toDouble(), 32.0);
    EXPECT_EQ(d.value(QStringLiteral("credit_returned")).toDouble(), 12.0);
    EXPECT_EQ(d.value(QStringLiteral("points_returned")).toDouble(), 10.0);
    EXPECT_EQ(d.value(QStringLiteral("points_taken_back")).toDouble(), 50.0);
    // The cart holds only what was still sold: 4 of the 5 units, each at the cost of 4.
    const QVariantList cart = d.value(QStringLiteral("cart")).toList();
    ASSERT_EQ(cart.size(), 1);
    EXPECT_EQ(cart[0].toMap().value(QStringLiteral("cost")).toDouble(), 4.0);
    EXPECT_EQ(cart[0].toMap().value(QStringLiteral("quantity")).toDouble(), 4.0);
}

// Points are forced down to 4 after the sale, so taking back the points earned must stop at zero.
TEST_F(VoidEdit, PointsTakenBackNeverLeaveTheCustomerBelowZero) {
    const QString salem = customer(QStringLiteral("Salem"));
    const Sale s = sell({line(tea, "1", "10")}, {.customer_uuid = salem});
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE customers SET loyalty_points = 4 WHERE uuid = ?"), {salem});
    });
    pos::void_sale(s.uuid);
    EXPECT_EQ(points_of(salem), Qty());
    // The log still records the full −10 taken back, even though the balance stops at 0 instead of
    // −6.
    EXPECT_EQ(one(QStringLiteral("SELECT points, balance_after FROM points_log WHERE"
                                 " txn_type = 'adjust'"))
                  .real(0),
              -10.0);
}

// The tea line is 4 × 10 less a line discount of 4, which is 36; with the cake's 5 the sale is 41.
TEST_F(VoidEdit, AnEditKeepsALineDiscountInProportionAndRecordsWhy) {
    PinnedClock clock(kDay);
    const Sale s =
        sell({line(tea, "4", "10", "4"), line(cake, "1", "5")}, {.notes = QStringLiteral("n")});
    sales_heard().clear();
    // The second entry names no item on the sale. The edit goes through anyway, so an unknown item
    // uuid is passed over.
    const QList<pos::EditedItem> edits{{s.items[0].uuid, q("2")}, {QStringLiteral("x"), q("9")}};
    // The preview must predict exactly the total and difference that the edit then applies.
    const auto preview = pos::preview_edit(s.uuid, edits);
    const auto r = pos::edit_sale(s.uuid, edits, QStringLiteral(" wrong count "));
    EXPECT_EQ(preview.new_total, r.new_total);
    EXPECT_EQ(preview.difference, r.difference);
    EXPECT_EQ(r.old_total, m("41"));
    // Halving the quantity halves the discounted line, 36 × 2 ÷ 4 = 18, so the line discount keeps
    // its proportion instead of staying at 4.
    EXPECT_EQ(r.new_total, m("23"));  // 36 × 2 ÷ 4 + 5
    EXPECT_EQ(money_at(QStringLiteral("SELECT subtotal FROM sale_items WHERE uuid = ?"),
                       {s.items[0].uuid}),
              m("18"));
    // The 2 units taken off go back: 10 − 4 + 2 = 8.
    EXPECT_EQ(inventory::get_stock(tea), q("8"));
    const db::Row sale = one(QStringLiteral("SELECT * FROM sales WHERE uuid = ?"), {s.uuid});
    // The reason is stored trimmed of its spaces, with the clock time to the minute, after the
    // existing notes.
    EXPECT_EQ(sale.text(QStringLiteral("notes")),
              QStringLiteral("n [عُدّلت: wrong count @ 2025-03-01T10:00]"));
    EXPECT_EQ(sale.text(QStringLiteral("status")), QStringLiteral("completed"));
    // The units put back are recorded as a return movement that names the sale and its line by
    // position.
    EXPECT_EQ(one(QStringLiteral("SELECT notes FROM stock_movements WHERE reference_uuid = ? AND"
                                 " movement_type = 'return'"),
                  {s.uuid})
                  .text(0),
              QStringLiteral("تعديل الفاتورة ") + s.sale_number + QStringLiteral(" — السطر 1"));

    const db::Row audit =
        one(QStringLiteral("SELECT * FROM audit_logs WHERE action = 'edit_sale'"));
    EXPECT_EQ(audit.text(QStringLiteral("description")),
              QStringLiteral("تعديل فاتورة ") + s.sale_number +
                  QStringLiteral(": 41.000 ← 23.000 (wrong count)"));
    EXPECT_EQ(audit.text(QStringLiteral("severity")), QStringLiteral("warning"));
    EXPECT_EQ(audit.text(QStringLiteral("record_uuid")), s.uuid);
    // The JSON keeps the trimmed reason and the new total.
    EXPECT_EQ(audit.text(QStringLiteral("new_values")),
              QStringLiteral("{\"reason\":\"wrong count\",\"total\":23}"));

    ASSERT_EQ(sales_heard().events.size(), 1);
    const Event& e = sales_heard().events[0];
    // An edit is announced as a sale event that is not a new sale, flagged as edited and carrying
    // the branch.
    EXPECT_FALSE(is_new_sale_event(e));
    EXPECT_EQ(e.data.value(QStringLiteral("edited")).toBool(), true);
    EXPECT_EQ(e.data.value(QStringLiteral("branch_uuid")).toString(), kMain);

    // Without a reason the note says so; growing a line takes from stock.
    pos::edit_sale(s.uuid, {{s.items[1].uuid, q("3")}});
    EXPECT_EQ(inventory::get_stock(cake), q("7"));
    EXPECT_TRUE(one(QStringLiteral("SELECT notes FROM sales WHERE uuid = ?"), {s.uuid})
                    .text(0)
                    .endsWith(QStringLiteral(" [عُدّلت: تعديل يدوي @ 2025-03-01T10:00]")));
}

TEST_F(VoidEdit, AnEditThatChangesNothingWritesNothing) {
    // A line of 1.185 at 2.5. The edit then differs from it only in the 4th decimal of the
    // quantity.
    const Sale s = sell({line(tea, "1.185", "2.5")});
    const QString before = snapshot();
    sales_heard().clear();
    const auto r = pos::edit_sale(s.uuid, {{s.items[0].uuid, q("1.1851")}});
    EXPECT_EQ(r.difference, Money());
    EXPECT_EQ(r.new_total, s.total_amount);
    // The whole snapshot compares equal and no event is heard, so the edit wrote nothing at all.
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(sales_heard().events.isEmpty());
}

TEST_F(VoidEdit, RefusalsLeaveTheSaleAsItWas) {
    const Sale s = sell({line(tea, "4", "10"), line(cake, "1", "5")});
    // Two of the four tea come back, so that line cannot be cut below 2.
    give_back(s, 0, "2");
    // 50 + 50 less 40: 60 paid; the first line came back for 30.
    const QString bowl = stocked(QStringLiteral("Bowl"), "10", "50");
    // The discount spreads over the lines in proportion: the bowl line returned for 30, which is
    // 50 × 60 ÷ 100.
    const Sale discounted =
        sell({line(bowl, "1", "50"), line(tea, "1", "50")}, {.discount_amount = m("40")});
    give_back(discounted, 0, "1");
    // Ties the cake line to a serial unit already sold, so that line counts as sold by serial
    // number.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO product_serials (uuid, product_uuid, branch_uuid,"
                              " serial, status) VALUES ('unit-1', ?, ?, 'C-1', 'sold')"),
               {cake, kMain});
        c.exec(QStringLiteral("INSERT INTO sale_item_serials (uuid, sale_item_uuid, serial_uuid)"
                              " VALUES ('sis', ?, 'unit-1')"),
               {s.items[1].uuid});
    });

    struct Case {
        const char* name;
        std::function<void()> run;
        const char* message;  // empty: a permission error
    };
    const std::vector<Case> cases = {
        {"an unknown sale", [&] { pos::edit_sale(QStringLiteral("nope"), {}); },
         "الفاتورة غير موجودة"},
        {"void an unknown sale", [&] { pos::void_sale(QStringLiteral("nope")); },
         "الفاتورة غير موجودة"},
        {"a line cut below what came back of it",
         [&] {
             pos::edit_sale(s.uuid, {{s.items[0].uuid, q("1.5")}});
         },
         "لا تقل كمية \"Tea\" عن المرتجع منها (2) / \"Tea\" cannot go below the 2 already"
         " returned"},
        {"a line sold by serial number made larger",
         [&] {
             pos::edit_sale(s.uuid, {{s.items[1].uuid, q("2")}});
         },
         "\"Cake\" بيع بأرقام تسلسلية ولا تزيد كميته / \"Cake\" was sold by serial number and"
         " cannot grow"},
        {"more than the stock holds",
         [&] {
             // Growing 4 to 13 needs 9 more, but only 7 are on hand: 10 − 4 sold + 2 returned − 1
             // in the discounted sale.
             pos::edit_sale(s.uuid, {{s.items[0].uuid, q("13")}});
         },
         "المخزون غير كافٍ. المتوفر: 7.0"},
        {"a quantity too large",
         [&] {
             pos::edit_sale(s.uuid, {{s.items[0].uuid, q("1000001")}});
         },
         "الكمية أكبر من 1000000 / A line cannot hold more than 1000000"},
        {"a total below what the returns refunded",
         [&] {
             // Taking the tea line to 0 leaves 50 less the 40 discount, which is 10, below the 30
             // already refunded.
             pos::edit_sale(discounted.uuid, {{discounted.items[1].uuid, q("0")}});
         },
         "لا يقل مجموع الفاتورة عما رُدّ من مرتجعاتها (30.000) / The sale cannot total less than"
         " its returns already refunded (30.000)"},
        {"a cashier's edit",
         [&] {
             as(cashier);
             pos::edit_sale(s.uuid, {{s.items[0].uuid, q("3")}});
         },
         ""},
        {"a cashier's void",
         [&] {
             as(cashier);
             pos::void_sale(s.uuid);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cashier cases switch the user, so each case first signs the manager back in and
        // starts with no events heard.
        as(manager);
        sales_heard().clear();
        const QString before = snapshot();
        // An empty message marks the permission cases, which must throw PermissionError rather
        // than give a message.
        if (!*c.message)
            EXPECT_THROW(c.run(), PermissionError);
        else
            EXPECT_EQ(message_of(c.run), QString::fromUtf8(c.message));
        // Every refusal must leave the snapshot unchanged and send no sale or void event.
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(sales_heard().events.isEmpty());
        EXPECT_TRUE(Heard::of(Events::SALE_VOIDED).events.isEmpty());
    }
}

}  // namespace
