// Checkout from the till's request to the stored sale, the drawer, the
// tickets and the receipt on screen: one table of the cashier's situations,
// then the guard against selling twice.

#include "ui/checkout/checkout_test_util.h"

#include "modules/printing/printer_rules.h"
#include "modules/printing/printers.h"
#include "support/cups_harness.h"
#include "ui/widgets/message_box.h"

#include <QElapsedTimer>

#include <vector>

namespace {

using namespace checkouttest;

// Same lookups as in the dialog tests: the key in the language the shop fixture sets, with one
// optional named placeholder.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }
QString t(const char* key, const char* name, const QString& value) {
    return i18n::tr(QString::fromLatin1(key), {{QString::fromLatin1(name), value}});
}

class CheckoutFlowTest : public CheckoutShop {
protected:
    // The server at the temporary socket starts before the shop is built and is dropped only after
    // the shop's teardown has waited for the print queue to go idle, so every job, including late
    // ones, meets it.
    void SetUp() override {
        // No job of these tests may reach a print service of the machine.
        dead_server = std::make_unique<testsupport::ScopedPrintServer>(
            QDir::temp().filePath("davo-no-print-server.sock"));
        CheckoutShop::SetUp();
    }
    void TearDown() override {
        CheckoutShop::TearDown();
        dead_server.reset();
    }
    // The kitchen rule is saved inactive. Each case switches it on or off, so only the kitchen
    // case routes tickets to it. The two customers hold 60 and 30 points.
    void setup_as_manager() override {
        const QString kitchen = printers::add_printer("Grill", "kitchen_q", "kitchen");
        kitchen_rule = printer_rules::save_rule({.printer_uuid = kitchen,
                                                 .label = "Kitchen",
                                                 .layout = "prep",
                                                 .show_prices = false,
                                                 .show_totals = false,
                                                 .is_active = false});
        QString rich_uuid = customer_with_points("60");
        QString poor_uuid = customer_with_points("30");
        rich = rich_uuid;
        poor = poor_uuid;
    }
    std::unique_ptr<testsupport::ScopedPrintServer> dead_server;
    QString kitchen_rule;
    QString rich;
    QString poor;
};

struct Line {
    const char* product;  // "tea" (13.250, 10 in stock) or "juice" (25, 10 in stock)
    const char* quantity;
};

struct Box {
    const char* kind;
    QString message;  // exact; a text ending in "…" is compared as a start
};

// Tea costs 13.250 and juice 25. Two juices come to 50, which the 60-point customer covers and the
// 30-point one does not. Tea and juice together are 38.25. Eleven teas exceed the 10 in stock.
TEST_F(CheckoutFlowTest, TheCashiersSituations) {
    // No printer drives the drawer in these tests, so a cash sale that opens the drawer ends with
    // this failure.
    const QString drawer_failed =
        t("pos.print_failed_on") + "\n" +
        t("pos.drawer_failed", "err", "no printer configured for the cash drawer");
    const QString credit_refused =
        t("common.error_detail", "err",
          "البيع بالآجل يحتاج عميلاً — اختر العميل أولاً / A credit sale needs a customer —"
          " choose one first");
    // A default Cashier cancels both the cash and the split dialog, since it has no tender and no
    // ways.
    struct Case {
        const char* name;
        std::vector<Line> cart;
        const char* method;
        bool split = false;
        Cashier cashier{};
        const char* customer = "";  // "rich" (60 points) or "poor" (30 points)
        bool drawer_on_cash = false;
        bool shift_open = true;
        std::vector<bool> confirm_answers{};
        bool kitchen = false;
        // expected
        bool sold = false;
        const char* payments = "";
        const char* change = "0.000";
        QStringList dialogs{};
        std::vector<Box> boxes{};
    };
    const std::vector<Case> cases = {
        {.name = "cash with change, the drawer has no printer",
         .cart = {{"tea", "1"}},
         .method = "cash",
         .cashier = {.tender = "20"},
         .drawer_on_cash = true,
         .sold = true,
         .payments = "cash 20",
         .change = "6.750",
         .dialogs = {"CashDialog", "ReceiptDialog"},
         .boxes = {{"alert", drawer_failed}}},
        {.name = "card: no drawer, nothing to report",
         .cart = {{"tea", "1"}},
         .method = "card",
         .drawer_on_cash = true,
         .sold = true,
         .payments = "card 13.25",
         .dialogs = {"ReceiptDialog"}},
        {.name = "split three ways",
         .cart = {{"juice", "4"}},
         .method = "card",
         .split = true,
         .cashier = {.split_ways = 3},
         .sold = true,
         .payments = "cash 33.333, cash 33.333, cash 33.334",
         .dialogs = {"SplitPaymentDialog", "ReceiptDialog"}},
        {.name = "split cancelled",
         .cart = {{"juice", "4"}},
         .method = "cash",
         .split = true,
         .dialogs = {"SplitPaymentDialog"}},
        {.name = "credit without a customer is refused",
         .cart = {{"tea", "1"}},
         .method = "credit",
         .boxes = {{"alert", credit_refused}}},
        {.name = "points of a customer holding enough",
         .cart = {{"juice", "2"}},
         .method = "points",
         .customer = "rich",
         .sold = true,
         .payments = "points 50",
         .dialogs = {"ReceiptDialog"}},
        {.name = "points worth less than the bill are refused",
         .cart = {{"juice", "2"}},
         .method = "points",
         .customer = "poor",
         .boxes = {{"alert", t("common.error_detail", "err", "نقاط العميل لا تكفي…")}}},
        {.name = "no shift: the cashier stops",
         .cart = {{"tea", "1"}},
         .method = "card",
         .shift_open = false,
         .confirm_answers = {false},
         .boxes = {{"confirm", t("pos.no_shift_warning")}}},
        {.name = "no shift: the cashier sells anyway",
         .cart = {{"tea", "1"}},
         .method = "card",
         .shift_open = false,
         .confirm_answers = {true},
         .sold = true,
         .payments = "card 13.25",
         .dialogs = {"ReceiptDialog"},
         .boxes = {{"confirm", t("pos.no_shift_warning")}}},
        {.name = "cash dialog cancelled",
         .cart = {{"tea", "1"}},
         .method = "cash",
         .dialogs = {"CashDialog"}},
        {.name = "empty cart",
         .cart = {},
         .method = "cash",
         .boxes = {{"alert", t("pos.empty_cart")}}},
        {.name = "stock short",
         .cart = {{"tea", "11"}},
         .method = "card",
         .boxes = {{"alert", t("common.error_detail", "err", "المخزون غير كافٍ…")}}},
        {.name = "a failing kitchen route: one alert after the receipt",
         .cart = {{"tea", "1"}, {"juice", "1"}},
         .method = "card",
         .kitchen = true,
         .sold = true,
         .payments = "card 38.25",
         .dialogs = {"ReceiptDialog"},
         .boxes = {{"alert", t("pos.print_failed_on") + "\nKitchen: …"}}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no sales and every shift closed, so the counts below cover that
        // case alone.
        db::transaction([](db::Conn& db) {
            for (const char* table : {"payments", "sale_items", "sales"})
                db.exec(QStringLiteral("DELETE FROM ") + table);
            db.exec("UPDATE shifts SET status = 'closed'");
        });
        if (c.shift_open) open_shift(cashier.uuid);
        save_setting("drawer_open_on_cash", c.drawer_on_cash ? "1" : "0");
        // The kitchen rule takes part only in the case that asks for it.
        db::transaction([&](db::Conn& db) {
            db.exec("UPDATE printer_rules SET is_active = ? WHERE uuid = ?",
                    {c.kitchen ? 1 : 0, kitchen_rule});
        });
        const QString customer = QString::fromLatin1(c.customer) == "rich"   ? rich
                                 : QString::fromLatin1(c.customer) == "poor" ? poor
                                                                             : QString();
        QList<pos::CartLine> cart;
        for (const Line& l : c.cart)
            cart.append(line(QString::fromLatin1(l.product) == "tea" ? tea : juice, l.quantity));

        // Answers to confirm boxes are queued in the order the boxes will appear.
        ui::MessageBoxSeam boxes;
        for (bool yes : c.confirm_answers) yes ? boxes.answer_yes() : boxes.answer_no();
        // A copy, because act writes what the receipt showed into it, and the case table is const.
        Cashier hands = c.cashier;
        CheckoutDialogSeam seam([&](QDialog* d) { hands.act(d, boxes); });
        QWidget till;
        CheckoutFlow flow(&till);
        int sold_calls = 0;
        bool receipt_after_sold = true;
        // The sale must already be stored when the callback runs. receipt_after_sold turns false
        // if the receipt dialog had already opened by then.
        const auto on_sold = [&](const Sale& s) {
            ++sold_calls;
            EXPECT_EQ(count("SELECT count(*) FROM sales WHERE uuid = ?", {s.uuid}), 1);
            receipt_after_sold = !seam.opened().contains("ReceiptDialog");
        };
        const CheckoutOutcome out = flow.run({.cart = cart,
                                              .customer_uuid = customer,
                                              .method_code = QString::fromLatin1(c.method),
                                              .split = c.split,
                                              .on_sold = on_sold});
        // The wait lets printing failures raise their alerts before the boxes are counted.
        wait_for_printing();
        EXPECT_EQ(sold_calls, c.sold ? 1 : 0);
        EXPECT_TRUE(receipt_after_sold);

        EXPECT_EQ(out.sold, c.sold);
        EXPECT_FALSE(flow.running());
        EXPECT_EQ(count("SELECT count(*) FROM sales"), c.sold ? 1 : 0);
        EXPECT_EQ(stored_payments(), QString::fromLatin1(c.payments));
        EXPECT_EQ(seam.opened(), c.dialogs);
        // The count is checked with ASSERT so the loop below never indexes past the boxes that
        // were shown.
        ASSERT_EQ(boxes.shown().size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            const ui::ShownBox& shown = boxes.shown()[i];
            EXPECT_EQ(shown.kind, QString::fromLatin1(c.boxes[i].kind)) << i;
            QString want = c.boxes[i].message;
            // A trailing "…" in the expected text means only its start is compared, for messages
            // whose tail varies.
            if (want.endsWith(u'…')) {
                want.chop(1);
                EXPECT_TRUE(shown.message.startsWith(want))
                    << shown.message.toStdString() << "\ndoes not start with\n"
                    << want.toStdString();
            } else {
                EXPECT_EQ(shown.message, want);
            }
        }
        if (!c.sold) {
            EXPECT_FALSE(out.sale.has_value());
            continue;
        }
        ASSERT_TRUE(out.sale.has_value());
        // The sale as stored, with the cashier's name, reached the receipt.
        EXPECT_EQ(out.sale->cashier_name, cashier.full_name);
        EXPECT_EQ(out.sale->change_amount.text(3), QString::fromLatin1(c.change));
        if (c.dialogs.contains("ReceiptDialog")) {
            // Every sold case expects the saved banner, not the printed one, since no print job
            // can succeed here.
            EXPECT_EQ(hands.receipt_banner, t("rcpt.sold_saved"));
            EXPECT_TRUE(hands.receipt_text.contains(out.sale->sale_number));
            EXPECT_TRUE(hands.receipt_text.contains(cashier.full_name));
            // Failures are reported once the receipt has been seen.
            EXPECT_EQ(hands.boxes_before_receipt, static_cast<int>(c.confirm_answers.size()));
        }
        if (QString::fromLatin1(c.customer) == "rich") {
            // Fifty points are redeemed, matching the 50 owed for two juices.
            EXPECT_EQ(count("SELECT points_redeemed FROM sales"), 50);
        }
    }
    // Refused sales took nothing out of stock.
    EXPECT_EQ(count("SELECT count(*) FROM sales"), 1);
}

TEST_F(CheckoutFlowTest, PressingPayAgainWhileACheckoutRunsSellsNothing) {
    save_setting("drawer_open_on_cash", "0");
    ui::MessageBoxSeam boxes;
    QWidget till;
    CheckoutFlow flow(&till);
    const CheckoutRequest request{.cart = {line(tea, "1")}, .method_code = "cash"};
    // Starting the inner outcome at sold proves that the nested run really reports nothing sold.
    CheckoutOutcome inner{.sold = true};
    bool running_inside = false;
    Cashier hands{.tender = "20"};
    // Runs while the cash dialog is open. A second run must return at once, under 100 ms, without
    // opening a dialog of its own.
    hands.inside_payment = [&] {
        running_inside = flow.running();
        QElapsedTimer clock;
        clock.start();
        inner = flow.run(request);  // F12 again while the cash dialog is up
        EXPECT_LT(clock.elapsed(), 100);
    };
    CheckoutDialogSeam seam([&](QDialog* d) { hands.act(d, boxes); });

    const CheckoutOutcome out = flow.run(request);
    wait_for_printing();
    EXPECT_TRUE(running_inside);
    EXPECT_FALSE(inner.sold);
    EXPECT_FALSE(inner.sale.has_value());
    EXPECT_TRUE(out.sold);
    // Only one cash dialog opened, so the nested run never reached the dialogs.
    EXPECT_EQ(seam.opened(), QStringList({"CashDialog", "ReceiptDialog"}));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(count("SELECT count(*) FROM sales"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM payments"), 1);

    // Once it is over, the next checkout runs.
    hands.inside_payment = nullptr;
    EXPECT_TRUE(flow.run(request).sold);
    wait_for_printing();
    EXPECT_EQ(count("SELECT count(*) FROM sales"), 2);
}

TEST_F(CheckoutFlowTest, TheManualDrawerButton) {
    struct Case {
        const char* min_role;
        const char* message;  // nullptr: nothing shown
    };
    // No printer to pulse here, so an allowed cashier hears why it did not open.
    const std::vector<Case> cases = {
        {"manager", "pos.drawer_denied"},
        {"", "pos.drawer_failed"},
        {"cashier", "pos.drawer_failed"},
    };
    for (const Case& c : cases) {
        // The logged-in user is the cashier. A minimum role of manager refuses the cashier, while
        // an empty role or "cashier" allows the drawer, which then fails for lack of a drawer
        // printer.
        save_setting("drawer_manual_min_role", c.min_role);
        ui::MessageBoxSeam boxes;
        open_drawer_manually(nullptr);
        ASSERT_EQ(boxes.shown().size(), 1u) << c.min_role;
        const QString expected =
            QString::fromLatin1(c.message) == "pos.drawer_denied"
                ? t("pos.drawer_denied")
                : t("pos.drawer_failed", "err", "no printer configured for the cash drawer");
        EXPECT_EQ(boxes.shown("alert")[0].message, expected) << c.min_role;
    }
}

}  // namespace
