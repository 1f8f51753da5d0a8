// Returns, voids and edits against stored sales: the everyday cases and their
// edges in one table, the refund arithmetic, the refusals that leave the shop
// as it was, and stock that comes back to the rows the sale took it from.

#include "modules/pos/test_returns_util.h"

#include "modules/pos/return_hooks.h"

namespace {

using namespace rettest;

// Fixture that adds one product, tea, on top of the base fixture's setup; every test and table
// case below sells, returns and reckons against it.
class Returns : public ReturnsTest {
protected:
    // The base SetUp runs first, so whatever it prepares is in place before stocked creates the
    // product.
    void SetUp() override {
        ReturnsTest::SetUp();
        // The figures below start from a stock of 10: selling 5 and taking back 2 leaves 10 - 5 +
        // 2 = 7, as the first case checks.
        tea = stocked(QStringLiteral("Tea"), "10", "10", "4");
    }
    // The product's uuid, which the tests pass wherever a product is named.
    QString tea;
};

// One table of small scenarios over the same product; the loop at the end resets tea's stock to 10
// before each one, so no case's stock figure depends on the cases before it.
TEST_F(Returns, EdgeCases) {
    // The name goes to SCOPED_TRACE, so a failing expectation reports which scenario it came from.
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"a line of 5 with 2 returned can still return 3",
         [&] {
             const Sale s = sell({line(tea, "5", "10")});
             give_back(s, 0, "2");
             // Returnable quantity is what the line sold less what came back: 5 - 2 = 3.
             EXPECT_EQ(pos::get_returnable_quantity(s.items[0].uuid), q("3"));
             EXPECT_EQ(inventory::get_stock(tea), q("7"));
         }},
        {"3.0000005 of the 3 left is accepted; the line is then fully returned",
         [&] {
             const Sale s = sell({line(tea, "5", "10")});
             give_back(s, 0, "2");
             // Asking for slightly more than the 3 left is accepted rather than refused;
             // Qty::parse is dereferenced directly because the literal is known to parse.
             pos::create_return(s.uuid, {{s.items[0].uuid, *Qty::parse(u"3.0000005")}});
             EXPECT_EQ(pos::get_returnable_quantity(s.items[0].uuid), Qty());
             // Stock reads exactly 10 (7 + 3), so the surplus over the 3 left does not show in the
             // stock.
             EXPECT_EQ(inventory::get_stock(tea), q("10"));
         }},
        {"3.01 of the 3 left is refused with the whole story, nothing written",
         [&] {
             const Sale s = sell({line(tea, "5", "10")});
             give_back(s, 0, "2");
             // The snapshot is taken after the first, accepted return, so the comparison below
             // covers only the refused one.
             const QString before = snapshot();
             // The message names the asked amount, the 3 still returnable and the 2 of 5 already
             // returned.
             EXPECT_EQ(message_of([&] { give_back(s, 0, "3.01"); }),
                       QStringLiteral("لا يمكن إرجاع 3.01 من \"Tea\" — المتبقي القابل للإرجاع هو"
                                      " 3 فقط (تم إرجاع 2 من أصل 5 سابقاً)"));
             EXPECT_EQ(snapshot(), before);
         }},
        {"a void after 2 of 5 came back gives back the other 3",
         [&] {
             const Sale s = sell({line(tea, "5", "10")});
             give_back(s, 0, "2");
             pos::void_sale(s.uuid);
             // The void gives back only what was still out: 10 - 5 + 2 + 3 = 10, not another 5.
             EXPECT_EQ(inventory::get_stock(tea), q("10"));
             EXPECT_EQ(status_of(s), QStringLiteral("voided"));
             // After a void nothing on the sale is returnable any more.
             EXPECT_EQ(pos::get_returnable_quantity(s.items[0].uuid), Qty());
         }},
        {"a second void is refused",
         [&] {
             const Sale s = sell({line(tea, "2", "10")});
             pos::void_sale(s.uuid);
             const QString before = snapshot();
             // The second void is refused; the snapshot and the stock of 10 show that the refusal
             // wrote nothing and gave nothing back twice.
             EXPECT_EQ(message_of([&] { pos::void_sale(s.uuid); }),
                       QStringLiteral("الفاتورة ملغاة مسبقاً"));
             EXPECT_EQ(snapshot(), before);
             EXPECT_EQ(inventory::get_stock(tea), q("10"));
         }},
        {"editing 4 to 1 gives back 3; editing to 0 removes the line",
         [&] {
             // Two lines of the same product, 4 and 1 at 10, give a total of 50 and leave 10 - 5 =
             // 5 on the shelf.
             const Sale s = sell({line(tea, "4", "10"), line(tea, "1", "10")});
             const auto r = pos::edit_sale(s.uuid, {{s.items[0].uuid, q("1")}});
             EXPECT_EQ(inventory::get_stock(tea), q("8"));
             EXPECT_EQ(r.old_total, m("50"));
             EXPECT_EQ(r.new_total, m("20"));
             EXPECT_EQ(r.difference, m("-30"));
             // Editing to 0 gives back the last one (stock 9) and marks the row deleted rather
             // than removing it; the total keeps only the second line's 10.
             pos::edit_sale(s.uuid, {{s.items[0].uuid, q("0")}});
             EXPECT_EQ(inventory::get_stock(tea), q("9"));
             EXPECT_EQ(one(QStringLiteral("SELECT is_deleted FROM sale_items WHERE uuid = ?"),
                           {s.items[0].uuid})
                           .integer(0),
                       1);
             EXPECT_EQ(money_at(QStringLiteral("SELECT total_amount FROM sales WHERE uuid = ?"),
                                {s.uuid}),
                       m("10"));
             EXPECT_EQ(pos::get_returnable_quantity(s.items[0].uuid), Qty());
         }},
        {"subtotal 100, discount 10, tax 9 edited down to 50: discount 10, tax 4, total 44",
         [&] {
             // Subtotal 10 x 10 = 100, less the invoice discount 10 gives 90, and 10% tax on 90 is
             // 9, so the sale totals 99.
             const Sale s = sell({line(tea, "10", "10")},
                                 {.discount_amount = m("10"), .tax_rate = Rate::whole(10)});
             // ASSERT because every figure after this one is worked out from a tax of 9.
             ASSERT_EQ(s.tax_amount, m("9"));
             // The preview of the same change must give the same new total as edit_sale: 50 - 10 =
             // 40 plus 10% tax of 4 is 44.
             EXPECT_EQ(pos::preview_edit(s.uuid, {{s.items[0].uuid, q("5")}}).new_total, m("44"));
             const auto r = pos::edit_sale(s.uuid, {{s.items[0].uuid, q("5")}});
             const db::Row row =
                 one(QStringLiteral("SELECT * FROM sales WHERE uuid = ?"), {s.uuid});
             EXPECT_EQ(rowread::money(row, QStringLiteral("subtotal")), m("50"));
             // The invoice discount stays at 10 rather than being scaled down with the subtotal.
             EXPECT_EQ(rowread::money(row, QStringLiteral("discount_amount")), m("10"));
             EXPECT_EQ(rowread::money(row, QStringLiteral("tax_amount")), m("4"));
             EXPECT_EQ(rowread::money(row, QStringLiteral("total_amount")), m("44"));
             // The difference is the new total less the old: 44 - 99 = -55.
             EXPECT_EQ(r.difference, m("-55"));
         }},
        {"a voided sale cannot be edited",
         [&] {
             const Sale s = sell({line(tea, "2", "10")});
             pos::void_sale(s.uuid);
             EXPECT_EQ(message_of([&] {
                           pos::edit_sale(s.uuid, {{s.items[0].uuid, q("1")}});
                       }),
                       QStringLiteral("يمكن تعديل الفواتير المكتملة فقط"));
         }},
        {"a cashier's return without a sale is a permission error; a manager's is audited",
         [&] {
             // A return without a sale: one tea at a unit price of 10, tried first as a cashier
             // and then as a manager.
             as(cashier);
             const QList<pos::ManualReturnLine> items{{tea, q("1"), m("10")}};
             const QString before = snapshot();
             // try/catch rather than message_of, because the test needs the error to be a
             // PermissionError and not just any error with that text.
             try {
                 pos::create_return(items, {.reason = QStringLiteral("found")});
                 ADD_FAILURE() << "a cashier took a return without a sale";
             } catch (const PermissionError& e) {
                 EXPECT_EQ(e.message(),
                           QStringLiteral("المرتجع بدون فاتورة يتطلب صلاحية المدير — اطلب من"
                                          " المدير تأكيد هذه العملية"));
             }
             EXPECT_EQ(snapshot(), before);
             as(manager);
             // The reason is given with spaces around it; the stored reason below shows them
             // trimmed and a fixed prefix added.
             const QString r = pos::create_return(items, {.reason = QStringLiteral(" found ")});
             EXPECT_EQ(refund_of(r), m("10"));
             EXPECT_EQ(
                 one(QStringLiteral("SELECT reason FROM returns WHERE uuid = ?"), {r}).text(0),
                 QStringLiteral("[بدون فاتورة] found"));
             // Exactly one audit row is written for the manual return, with the amount shown at
             // three places and the trimmed reason.
             EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM audit_logs WHERE action ="
                                            " 'manual_return' AND record_uuid = ? AND description"
                                            " = 'مرتجع بدون فاتورة بمبلغ 10.000 د.ل — found'"),
                             {r}),
                       1);
             // The returned unit goes onto the shelf: 10 + 1 = 11.
             EXPECT_EQ(inventory::get_stock(tea), q("11"));
         }},
        {"a refund to the account of a customer owing 50 leaves them owing 50 less it",
         [&] {
             // balance_of reads -50 here and -40 after the refund, so a debt is a negative balance
             // and a refund to the account moves it toward zero.
             const QString salem = customer(QStringLiteral("Salem"), "0", "-50");
             const Sale s = sell({line(tea, "2", "10")}, {.customer_uuid = salem});
             // The fourth argument is the refund method; one tea at 10 refunds 10 onto the
             // account.
             const QString r = give_back(s, 0, "1", "credit");
             EXPECT_EQ(refund_of(r), m("10"));
             EXPECT_EQ(balance_of(salem), m("-40"));
         }},
        {"a return taken during the cashier's open shift carries it",
         [&] {
             as(cashier);
             const Sale s = sell({line(tea, "2", "10")});
             // An open shift for the cashier at the main branch is written straight into the table
             // for this case.
             db::transaction([&](db::Conn& c) {
                 c.exec(QStringLiteral("INSERT INTO shifts (uuid, branch_uuid, user_uuid, status,"
                                       " opened_at) VALUES ('shift-1', ?, ?, 'open', ?)"),
                        {kMain, cashier.uuid, db::now_iso()});
             });
             const QString r = give_back(s, 0, "1");
             const db::Row row = one(QStringLiteral("SELECT * FROM returns WHERE uuid = ?"), {r});
             // The return made by the cashier during that shift records the shift and the cashier.
             EXPECT_EQ(row.text(QStringLiteral("shift_uuid")), QStringLiteral("shift-1"));
             EXPECT_EQ(row.text(QStringLiteral("user_uuid")), cashier.uuid);
             // A return by the manager, who has no open shift, stores no shift at all.
             as(manager);
             EXPECT_TRUE(one(QStringLiteral("SELECT shift_uuid FROM returns WHERE uuid = ?"),
                             {give_back(s, 0, "1")})
                             .is_null(QStringLiteral("shift_uuid")));
         }},
    };
    // Each case starts as the manager, since some cases switch user, and with tea back at 10;
    // sales made by earlier cases stay in the database.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        as(manager);
        db::transaction([&](db::Conn& conn) {
            conn.exec(QStringLiteral("UPDATE inventory SET quantity = 10 WHERE product_uuid = ?"),
                      {tea});
        });
        c.run();
    }
}

// Each returned line refunds its share of what the customer paid: the invoice
// discount and the tax are shared out, a line's own discount stays with it,
// points come back only as points, and the return that brings back the last
// of the goods refunds exactly what is left.
TEST_F(Returns, RefundsShareOutDiscountAndTaxAndEndAtWhatWasPaid) {
    // One cart line; discount is that line's own discount, which stays with it instead of being
    // shared out.
    struct Line {
        const char* quantity;
        const char* price;
        const char* discount = "0";
    };
    // One return: which sale line, how much, and the refund expected for it.
    struct Back {
        int line;
        const char* quantity;
        const char* refund;
    };
    // One sale with its invoice discount, whole-number tax rate and the part paid in points,
    // followed by its returns in order.
    struct Case {
        const char* name;
        std::vector<Line> lines;
        const char* discount;
        int tax_rate;
        const char* by_points;  // the rest in cash
        std::vector<Back> returns;
    };
    const std::vector<Case> cases = {
        {"discount 10 and tax 10% over two lines: 99 paid, 59.4 + 39.6",
         {{"6", "10"}, {"4", "10"}},
         "10",
         10,
         "0",
         {{0, "6", "59.4"}, {1, "4", "39.6"}}},
        {"three thirds of 29: the last refunds what is left",
         {{"3", "10"}},
         "1",
         0,
         "0",
         {{0, "1", "9.667"}, {0, "1", "9.667"}, {0, "1", "9.666"}}},
        {"a line's own discount stays with that line",
         {{"2", "10", "4"}, {"1", "4"}},
         "0",
         0,
         "0",
         {{0, "2", "16"}, {1, "1", "4"}}},
        {"a weighed line refunds its rounded subtotal",
         {{"1.185", "2.5"}},
         "0",
         0,
         "0",
         {{0, "0.5", "1.25"}, {0, "0.685", "1.712"}}},
        {"4 of 10 paid by points: the refunds end at the 6 paid in money",
         {{"2", "5"}},
         "0",
         0,
         "4",
         {{0, "1", "3"}, {0, "1", "3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh customer for each case, so nothing one case leaves on an account reaches the
        // next.
        const QString who = customer(QStringLiteral("C"), "100");
        QList<pos::CartLine> cart;
        for (const Line& l : c.lines) cart.append(line(tea, l.quantity, l.price, l.discount));
        const pos::SaleOptions options{.customer_uuid = who,
                                       .discount_amount = m(c.discount),
                                       .tax_rate = Rate::whole(c.tax_rate)};
        // The total is computed the same way the sale will compute it, so the cash and points
        // payments add up to it exactly.
        const Money total =
            pos::compute_totals(cart, options.discount_amount, options.tax_rate).total;
        QList<PaymentLine> pays{
            pay("cash", (total - m(c.by_points)).text(4).toLatin1().constData())};
        // A points payment is added only when there is one; the refunds are then expected to end
        // at the money paid, not the total.
        if (m(c.by_points) > Money()) pays.append(pay("points", c.by_points));
        const Sale s = sell(cart, options, pays);
        Money refunded;
        for (const Back& b : c.returns) {
            // What the screen shows before confirming is what is then refunded.
            EXPECT_EQ(pos::preview_refund(s.uuid, {{s.items[b.line].uuid, q(b.quantity)}}),
                      m(b.refund));
            // First case: 60 and 40 of a 100 subtotal take 60% and 40% of the 99 paid, 59.4 and
            // 39.6. Second: 29 / 3 rounds to 9.667 twice, and the last return refunds the
            // remaining 29 - 19.334 = 9.666.
            const Money r = refund_of(give_back(s, b.line, b.quantity));
            EXPECT_EQ(r, m(b.refund)) << b.line << " " << b.quantity;
            // Fourth case: 1.185 at 2.5 is 2.9625; the expected refunds 1.25 and 1.712 sum to
            // 2.962, which the check below requires to equal the stored total.
            refunded += r;
        }
        // The refunds of each case together come to exactly what was paid in money: 10 - 4 = 6 in
        // the points case.
        EXPECT_EQ(refunded, total - m(c.by_points));
        // The stored return lines' subtotals add up to the same amount as the refunds.
        EXPECT_EQ(money_at(QStringLiteral("SELECT total(subtotal) FROM return_items WHERE"
                                          " return_uuid IN (SELECT uuid FROM returns WHERE"
                                          " sale_uuid = ?)"),
                           {s.uuid}),
                  refunded);
        // Each case sells from tea, so its stock is reset before the next case.
        db::transaction([&](db::Conn& conn) {
            conn.exec(QStringLiteral("UPDATE inventory SET quantity = 10 WHERE product_uuid = ?"),
                      {tea});
        });
    }
}

TEST_F(Returns, RefusalsWriteNothing) {
    const QString salem = customer(QStringLiteral("Salem"));
    // Sales built up front for the refusals: a walk-in sale, a second sale whose line belongs
    // elsewhere, a voided one and one whose first line is edited away.
    const Sale walk_in = sell({line(tea, "2", "10")});
    const Sale other = sell({line(tea, "1", "10")});
    const Sale voided = sell({line(tea, "1", "10")});
    pos::void_sale(voided.uuid);
    const Sale edited = sell({line(tea, "1", "10"), line(tea, "1", "10")});
    pos::edit_sale(edited.uuid, {{edited.items[0].uuid, q("0")}});
    // A second product for the returns without a sale.
    const QString cake = stocked(QStringLiteral("Cake"), "5");
    Q_UNUSED(salem);

    struct Case {
        const char* name;
        std::function<void()> run;
        // A null message means any error is accepted, as long as one is raised.
        const char* message;  // empty: a permission error with any message
    };
    const std::vector<Case> cases = {
        {"no items", [&] { pos::create_return(walk_in.uuid, {}); }, "لا توجد أصناف للإرجاع"},
        {"only lines of another sale",
         [&] {
             // A line from another sale counts as no item at all, so the refusal is the same as
             // for an empty list.
             pos::create_return(walk_in.uuid, {{other.items[0].uuid, q("1")}});
         },
         "لا توجد أصناف للإرجاع"},
        {"only quantities of 0",
         [&] {
             pos::create_return(walk_in.uuid, {{walk_in.items[0].uuid, q("0")}});
         },
         "لا توجد أصناف للإرجاع"},
        {"an unknown sale",
         [&] {
             pos::create_return(QStringLiteral("nope"), {{QStringLiteral("x"), q("1")}});
         },
         "الفاتورة الأصلية غير موجودة"},
        {"a voided sale", [&] { give_back(voided, 0, "1"); },
         "لا يُرجع شيء من فاتورة ملغاة / Nothing can be returned from a voided sale"},
        {"a refund in points", [&] { give_back(walk_in, 0, "1", "points"); },
         "لا يُردّ المبلغ بالنقاط / A refund cannot be paid in points"},
        {"a refund to the account of a walk-in sale", [&] { give_back(walk_in, 0, "1", "credit"); },
         "الرد إلى حساب العميل يحتاج فاتورة باسم عميل / A refund to the customer's account"
         " needs a sale made to a customer"},
        {"a line removed by an edit", [&] { give_back(edited, 0, "1"); },
         "لا يمكن إرجاع \"Tea\": حُذف من الفاتورة بتعديلها / \"Tea\" was removed from the sale"
         " by an edit"},
        {"a second item taking the line past its quantity",
         [&] {
             // Two entries for the same line: the 1.5 of the first counts as already returned when
             // the second is checked, so 1 more is refused with 0.5 left of 2.
             pos::create_return(walk_in.uuid, {{walk_in.items[0].uuid, q("1.5")},
                                               {walk_in.items[0].uuid, q("1")}});
         },
         "لا يمكن إرجاع 1 من \"Tea\" — المتبقي القابل للإرجاع هو 0.5 فقط (تم إرجاع 1.5 من أصل 2"
         " سابقاً)"},
        {"a viewer",
         [&] {
             // A user created with the viewer role is refused by a PermissionError.
             as(testsupport::create_user(QStringLiteral("viewer")));
             give_back(walk_in, 0, "1");
         },
         ""},
        {"nobody logged in",
         [&] {
             testsupport::logout();
             give_back(walk_in, 0, "1");
         },
         ""},
        {"without a sale: a quantity of 0",
         [&] {
             pos::create_return(QList<pos::ManualReturnLine>{{cake, q("0"), m("1")}});
         },
         "أدخل كمية أكبر من صفر / Enter a quantity above zero"},
        {"without a sale: a negative price",
         [&] {
             pos::create_return(QList<pos::ManualReturnLine>{{cake, q("1"), m("-1")}});
         },
         "سعر الوحدة لا يكون سالباً / A unit price cannot be negative"},
        {"without a sale: an unknown product",
         [&] {
             // An unknown product may be refused with any message.
             pos::create_return(
                 QList<pos::ManualReturnLine>{{QStringLiteral("nope"), q("1"), m("1")}});
         },
         nullptr},
        {"without a sale: a refund to an account",
         [&] {
             pos::create_return(QList<pos::ManualReturnLine>{{cake, q("1"), m("1")}},
                                {.refund_method = QStringLiteral("credit")});
         },
         "الرد إلى حساب العميل يحتاج فاتورة باسم عميل / A refund to the customer's account"
         " needs a sale made to a customer"},
    };
    // Every case starts as the manager, since the viewer and logged-out cases change the user.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        as(manager);
        const QString before = snapshot();
        // A non-null but empty message selects the permission check; null and non-empty both go
        // through message_of.
        if (c.message && !*c.message) {
            EXPECT_THROW(c.run(), PermissionError);
        } else {
            // message_of yields the error's text, and the text checked against below when the call
            // raised nothing.
            const QString got = message_of(c.run);
            if (c.message)
                EXPECT_EQ(got, QString::fromUtf8(c.message));
            else
                EXPECT_NE(got, QStringLiteral("(no error)"));
        }
        EXPECT_EQ(snapshot(), before);
        // The completion event list stays empty across every case so far, so no refusal announced
        // a return.
        EXPECT_TRUE(Heard::of(Events::RETURN_COMPLETED).events.isEmpty());
    }
}

TEST_F(Returns, AnnouncedAfterTheCommitWithTheRefundAndTheCostOfTheGoods) {
    as(cashier);
    const QString salem = customer(QStringLiteral("Salem"));
    const Sale s = sell({line(tea, "3", "10")}, {.customer_uuid = salem});
    // -1 marks that the handler has not run.
    qint64 stored_when_heard = -1;
    // The handler counts the return's row at the moment the event arrives; a count of 1 shows the
    // return was already stored when it was announced.
    Heard::of(Events::RETURN_COMPLETED).on_event = [&](const Event& e) {
        stored_when_heard = count(QStringLiteral("SELECT count(*) FROM returns WHERE uuid = ?"),
                                  {e.data.value(QStringLiteral("return_uuid"))});
    };
    // Two of the three units, refunded to the customer's account, with a reason padded by spaces.
    const QString r = pos::create_return(
        s.uuid, {{s.items[0].uuid, q("2")}},
        {.reason = QStringLiteral(" torn "), .refund_method = QStringLiteral("credit")});
    ASSERT_EQ(Heard::of(Events::RETURN_COMPLETED).events.size(), 1);
    EXPECT_EQ(stored_when_heard, 1);
    const Event& e = Heard::of(Events::RETURN_COMPLETED).events[0];
    // The event carries the user who took the return, the cashier set above.
    EXPECT_EQ(e.user_uuid, std::optional<QString>(cashier.uuid));
    EXPECT_EQ(e.data.value(QStringLiteral("return_uuid")).toString(), r);
    EXPECT_EQ(e.data.value(QStringLiteral("sale_uuid")).toString(), s.uuid);
    EXPECT_EQ(e.data.value(QStringLiteral("branch_uuid")).toString(), kMain);
    // 2 at 10 refunds 20.
    EXPECT_EQ(e.data.value(QStringLiteral("refund_amount")).toDouble(), 20.0);
    EXPECT_EQ(e.data.value(QStringLiteral("refund_method")).toString(), QStringLiteral("credit"));
    EXPECT_EQ(e.data.value(QStringLiteral("is_manual")).toBool(), false);
    EXPECT_EQ(e.data.value(QStringLiteral("customer_uuid")).toString(), salem);
    const QVariantList cart = e.data.value(QStringLiteral("cart")).toList();
    ASSERT_EQ(cart.size(), 1);
    // The cart entry holds a cost of 4 beside its quantity of 2; tea was stocked with 4 as its
    // last figure.
    EXPECT_EQ(cart[0].toMap().value(QStringLiteral("cost")).toDouble(), 4.0);
    EXPECT_EQ(cart[0].toMap().value(QStringLiteral("quantity")).toDouble(), 2.0);

    const db::Row ret = one(QStringLiteral("SELECT * FROM returns WHERE uuid = ?"), {r});
    // The stored reason is trimmed.
    EXPECT_EQ(ret.text(QStringLiteral("reason")), QStringLiteral("torn"));
    EXPECT_EQ(ret.text(QStringLiteral("branch_uuid")), kMain);
    const db::Row item =
        one(QStringLiteral("SELECT * FROM return_items WHERE return_uuid = ?"), {r});
    EXPECT_EQ(item.text(QStringLiteral("sale_item_uuid")), s.items[0].uuid);
    EXPECT_EQ(item.text(QStringLiteral("product_uuid")), tea);
    EXPECT_EQ(item.real(QStringLiteral("unit_price")), 10.0);
    EXPECT_EQ(item.real(QStringLiteral("subtotal")), 20.0);
    // Exactly one stock movement refers to the return, bringing back the 2 units.
    const db::Rows back =
        rows(QStringLiteral("SELECT * FROM stock_movements WHERE reference_uuid = ?"), {r});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].text(QStringLiteral("movement_type")), QStringLiteral("return"));
    EXPECT_EQ(back[0].text(QStringLiteral("reference_type")), QStringLiteral("return"));
    EXPECT_EQ(back[0].real(QStringLiteral("quantity")), 2.0);
}

// What comes back is what the sale took: today's recipe, today's services and
// today's catalogue do not matter.
TEST_F(Returns, StockComesBackToTheRowsTheSaleTookItFrom) {
    // ScopedRecipes is held for the whole test, and recipes are switched on through the flag.
    ScopedRecipes recipes;
    set_flag("cap_recipes", true);
    const QString bread = stocked(QStringLiteral("Bread"), "100");
    const QString cheese = stocked(QStringLiteral("Cheese"), "100");
    const QString sandwich = stocked(QStringLiteral("Sandwich"), "50");
    // One sandwich is made of 2 bread and 0.15 cheese.
    ScopedRecipes::add_line(sandwich, bread, "2");
    ScopedRecipes::add_line(sandwich, cheese, "0.15");
    const QString plain = stocked(QStringLiteral("Plain"), "50");

    // Two lines of the dish around a line of its own ingredient, and a
    // product that gets a recipe only after the sale.
    const Sale s = sell({line(sandwich, "3", "5"), line(bread, "1", "1"), line(sandwich, "1", "5"),
                         line(plain, "4", "2")});
    // The sale takes 3 x 2 + 1 + 1 x 2 = 9 bread and 3 x 0.15 + 0.15 = 0.6 cheese from the
    // ingredients.
    EXPECT_EQ(inventory::get_stock(bread), q("91"));
    EXPECT_EQ(inventory::get_stock(cheese), q("99.4"));
    // After the sale the sandwich's recipe is replaced and plain gains one, so returns that used
    // today's recipes would give different figures from those asserted.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("DELETE FROM recipe_items WHERE product_uuid = ?"), {sandwich});
    });
    ScopedRecipes::add_line(sandwich, cheese, "1");
    ScopedRecipes::add_line(plain, cheese, "5");

    // Bread 91 + 2 = 93 and cheese 99.4 + 0.15 = 99.55, by the recipe at the time of sale rather
    // than today's 1 cheese.
    give_back(s, 0, "1");  // one sandwich: 2 bread and 0.15 cheese
    EXPECT_EQ(inventory::get_stock(bread), q("93"));
    EXPECT_EQ(inventory::get_stock(cheese), q("99.55"));
    // The sandwich's own stock is untouched: the sale took its ingredients, not the sandwich.
    EXPECT_EQ(inventory::get_stock(sandwich), q("50"));
    give_back(s, 3, "1");  // sold as itself, comes back as itself
    EXPECT_EQ(inventory::get_stock(plain), q("47"));
    // Cheese does not move, although plain now has a recipe with cheese in it.
    EXPECT_EQ(inventory::get_stock(cheese), q("99.55"));

    // An edit takes and gives by the same measure, and later returns follow it.
    pos::edit_sale(s.uuid, {{s.items[0].uuid, q("4")}, {s.items[1].uuid, q("0")}});
    EXPECT_EQ(inventory::get_stock(bread), q("92"));  // 2 more for the 4th sandwich, 1 back
    EXPECT_EQ(inventory::get_stock(cheese), q("99.4"));
    give_back(s, 2, "1");
    EXPECT_EQ(inventory::get_stock(bread), q("94"));
    EXPECT_EQ(inventory::get_stock(cheese), q("99.55"));

    // The void gives back what is still out: 3 sandwiches and 3 plain.
    pos::void_sale(s.uuid);
    // The void gives back 3 sandwiches' worth (6 bread, 0.45 cheese) and 3 plain, bringing every
    // product back to its opening stock.
    EXPECT_EQ(inventory::get_stock(bread), q("100"));
    EXPECT_EQ(inventory::get_stock(cheese), q("100"));
    EXPECT_EQ(inventory::get_stock(plain), q("50"));
    EXPECT_EQ(inventory::get_stock(sandwich), q("50"));
    // Every movement is accounted for: the stock is its movements.
    for (const QString& p : {bread, cheese, plain, sandwich})
        EXPECT_EQ(qty_at(QStringLiteral("SELECT total(quantity) FROM stock_movements WHERE"
                                        " product_uuid = ?"),
                         {p}),
                  inventory::get_stock(p));
}

TEST_F(Returns, AVariantLineComesBackToTheVariantsOwnRow) {
    // A variant of tea with its own stock row, given 5 units at the main branch as an adjustment.
    const QString large = db::new_uuid();
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO product_variants (uuid, product_uuid, name, cost)"
                              " VALUES (?, ?, 'Large', 6)"),
               {large, tea});
        inventory::_delta(c, tea, large, kMain, q("5"), QStringLiteral("adjustment"));
    });
    // The variant hook is replaced for this test so a sale takes from the variant's row; the
    // previous hook is kept to put back afterwards.
    const auto previous = pos::hooks::set_variant_deduct(
        [](db::Conn& c, const QString& variant, const QString& product, Qty quantity,
           const QString& branch, const QString& sale) {
            inventory::_delta(c, product, variant, branch, -quantity, QStringLiteral("sale"),
                              {sale, QStringLiteral("sale"), QString()});
        });
    pos::CartLine l = line(tea, "3", "12");
    l.variant_uuid = large;
    const Sale s = sell({l, line(tea, "1", "10")});
    // The variant row goes from 5 - 3 = 2 to 3 with one back; the edit from 3 to 4 takes 1 more,
    // leaving 2.
    give_back(s, 0, "1");
    pos::edit_sale(s.uuid, {{s.items[0].uuid, q("4")}});  // takes 1 more of the variant
    // The void gives back the 3 still out of the variant line and the 1 of the plain line.
    pos::void_sale(s.uuid);
    // The previous hook is restored before the checks, so a failed expectation does not leave the
    // test's hook in place.
    pos::hooks::set_variant_deduct(previous);
    // The variant's row and tea's own row both end where they started, 5 and 10.
    EXPECT_EQ(inventory::get_stock(tea, kMain, large), q("5"));
    EXPECT_EQ(inventory::get_stock(tea), q("10"));
}

TEST_F(Returns, LotsAndSerialsComeBackThroughTheirHooksWhileSwitchedOn) {
    QStringList lots;
    QStringList serials;
    // Each hook records the sale line and the quantity at one place, so the calls can be compared
    // as text.
    const auto prev_lots =
        pos::hooks::set_batch_restore([&](db::Conn&, const QString& item, Qty n) {
            lots << item + QLatin1Char('|') + n.text(1);
        });
    const auto prev_serials =
        pos::hooks::set_serial_restore([&](db::Conn&, const QString& item, Qty n) {
            serials << item + QLatin1Char('|') + n.text(1);
        });
    const Sale s = sell({line(tea, "4", "10")});
    give_back(s, 0, "1");
    // With both flags off, a return calls neither hook.
    EXPECT_TRUE(lots.isEmpty());
    EXPECT_TRUE(serials.isEmpty());

    // With both flags on, the return of 1 and then the void of the 2 still out (4 - 1 - 1) each
    // call both hooks once.
    set_flag("cap_batches", true);
    set_flag("cap_serials", true);
    give_back(s, 0, "1");
    pos::void_sale(s.uuid);
    EXPECT_EQ(lots, (QStringList{s.items[0].uuid + QStringLiteral("|1.0"),
                                 s.items[0].uuid + QStringLiteral("|2.0")}));
    // The serial hook was called with the same lines and quantities as the batch hook.
    EXPECT_EQ(serials, lots);

    // Switched on without a module: refused before anything is written.
    pos::hooks::set_batch_restore(nullptr);
    set_flag("cap_batches", false);
    const Sale t = sell({line(tea, "1", "10")});
    set_flag("cap_batches", true);
    const QString before = snapshot();
    // The return is refused with the build's message, and the snapshot shows nothing was written.
    EXPECT_EQ(message_of([&] { give_back(t, 0, "1"); }),
              QStringLiteral("تتبع الدفعات غير متاح في هذه النسخة / Batch tracking is not"
                             " available in this build"));
    EXPECT_EQ(snapshot(), before);
    // The earlier hooks are put back so later tests see them as they were.
    pos::hooks::set_batch_restore(prev_lots);
    pos::hooks::set_serial_restore(prev_serials);
}

}  // namespace
