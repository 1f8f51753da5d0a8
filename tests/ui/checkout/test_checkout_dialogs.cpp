// The checkout dialogs driven as a cashier drives them: typing the cash
// handed over, picking a method, building a split payment, and the receipt
// window's buttons.

#include "ui/checkout/cash_dialog.h"
#include "ui/checkout/checkout_flow.h"
#include "ui/checkout/payment_method_dialog.h"
#include "ui/checkout/receipt_dialog.h"
#include "ui/checkout/split_payment_dialog.h"

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "support/test_shop.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Parses a literal such as "13.250" into Money and takes the value without checking it, so every
// literal passed here must be one that parses.
Money m(const char* text) { return Money::parse(QString::fromLatin1(text)).value(); }
// Looks a key up in the language set by the fixture, so expected texts are built the same way the
// dialogs build theirs; the overload below fills one named placeholder, as in split.owing with its
// amount.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }
QString t(const char* key, const char* name, const QString& value) {
    return i18n::tr(QString::fromLatin1(key), {{QString::fromLatin1(name), value}});
}

// Shown as a window (not modal) so that focus and keys behave as on the till.
void show(QDialog& d) {
    // Showing the dialog, making it the active window and then draining events lets focus settle,
    // so hasFocus checks and the key clicks that follow reach the intended widget.
    d.show();
    QApplication::setActiveWindow(&d);
    QApplication::processEvents();
}

// Each test runs in English and leaves the language set to Arabic on teardown, which also undoes
// any switch a test makes partway through.
class CheckoutDialogs : public testsupport::ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        i18n::set_language(QStringLiteral("en"));
    }
    void TearDown() override {
        i18n::set_language(QStringLiteral("ar"));
        ShopTest::TearDown();
    }
};

// The bill in each case is 13.250: typing 20 gives change 20 − 13.250 = 6.750, and 100.5 gives
// 87.250. Typing 5 leaves both tendered and total at 13.250 and the change at 0.000.
TEST_F(CheckoutDialogs, CashDialogShowsTheChangeOfWhatIsTyped) {
    struct Case {
        const char* typed;
        const char* tendered;
        const char* change;
    };
    const std::vector<Case> cases = {
        {"20", "20.000", "6.750"},
        {"13.25", "13.250", "0.000"},
        {"100.5", "100.500", "87.250"},
        // Less than the bill cannot be tendered: the box keeps the total.
        {"5", "13.250", "0.000"},
    };
    for (const Case& c : cases) {
        // A fresh dialog for each case, so the amount box starts empty and the change label starts
        // at 0.000.
        CashDialog d(m("13.250"));
        show(d);
        EXPECT_EQ(d.windowTitle(), t("payment.cash"));
        EXPECT_EQ(d.total_label()->text(), t("pos.total") + ": 13.250 " + t("common.currency"));
        EXPECT_EQ(d.change_label()->text(), t("pos.change") + ": 0.000 " + t("common.currency"));
        EXPECT_TRUE(d.amount_box()->hasFocus());

        // Return in the amount box confirms the dialog; no button is clicked in these cases.
        QTest::keyClicks(d.amount_box(), QString::fromLatin1(c.typed));
        QTest::keyClick(d.amount_box(), Qt::Key_Return);
        // Streaming the typed text tags any failure with the case that caused it.
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.typed;
        EXPECT_EQ(d.tendered().text(3), QString::fromLatin1(c.tendered)) << c.typed;
        EXPECT_EQ(d.change().text(3), QString::fromLatin1(c.change)) << c.typed;
        EXPECT_EQ(d.change_label()->text(),
                  t("pos.change") + ": " + c.change + " " + t("common.currency"))
            << c.typed;
    }

    // The window stays small and holds what it shows.
    CashDialog d(m("13.250"));
    // Size checks run on the dialog before it is shown, so they test the size it is built with,
    // not one the window system gives it.
    EXPECT_GE(d.width(), 320);
    EXPECT_GE(d.height(), 220);
    EXPECT_GE(d.height(), d.sizeHint().height());
    EXPECT_GE(d.confirm_button()->minimumHeight(), 40);
    EXPECT_EQ(d.confirm_button()->objectName(), "btn_success");

    show(d);
    // An amount is typed before Cancel to show that a valid entry does not stop the dialog from
    // being rejected.
    QTest::keyClicks(d.amount_box(), "50");
    QTest::mouseClick(d.cancel_button(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    CashDialog escaped(m("1"));
    show(escaped);
    // Escape rejects the dialog just as the Cancel button does.
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_EQ(escaped.result(), QDialog::Rejected);
}

TEST_F(CheckoutDialogs, PaymentMethodPickerMarksTheCurrentOneAndChoosesOnPress) {
    QTemporaryDir dir;
    const QString picture = dir.filePath("wallet.png");
    // A real 60×60 PNG is written, so the wallet entry has a picture that loads, while the "gone"
    // entry points at a file that is never created. Both go away with the temporary directory.
    QImage img(60, 60, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    ASSERT_TRUE(img.save(picture));
    const QList<PosMethodEntry> entries = {
        {"cash", "Cash", ""},          {"card", "Card", ""},
        {"credit", "Credit", ""},      {"points", "Points", ""},
        {"wallet", "Wallet", picture}, {"gone", "Gone picture", dir.filePath("gone.png")}};

    PaymentMethodDialog d(entries, "card");
    EXPECT_EQ(d.windowTitle(), t("pos.choose_payment"));
    // There is one button per entry, in entry order, including the entry whose picture is missing.
    ASSERT_EQ(d.method_buttons().size(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        QPushButton* b = d.method_buttons()[i];
        EXPECT_EQ(b->text(), entries[i].label);
        // Only the entry whose code matches the current one passed in ("card") is checked and gets
        // the primary style; every other entry gets the ghost style.
        const bool current = entries[i].code == "card";
        EXPECT_EQ(b->isChecked(), current) << i;
        EXPECT_EQ(b->objectName(), current ? "btn_primary" : "btn_ghost") << i;
        EXPECT_GE(b->minimumWidth(), 104);
        EXPECT_GE(b->minimumHeight(), 104);
        // A picture only where the file exists and loads.
        EXPECT_EQ(b->icon().isNull(), entries[i].code != "wallet") << i;
    }
    // Index 4 is the wallet entry, the only one with an icon.
    EXPECT_EQ(d.method_buttons()[4]->iconSize(), QSize(44, 44));
    EXPECT_GE(d.cancel_button()->minimumHeight(), 36);

    // Through the picker as the till opens it.
    CheckoutDialogSeam seam([](QDialog* dialog) {
        // The seam receives each dialog the helper opens. Clicking index 3 picks "points", so the
        // helper returns that code instead of the current "card".
        auto* picker = qobject_cast<PaymentMethodDialog*>(dialog);
        ASSERT_TRUE(picker);
        QTest::mouseClick(picker->method_buttons()[3], Qt::LeftButton);
    });
    EXPECT_EQ(choose_payment_method(nullptr, entries, "card"), std::optional<QString>("points"));
    // Swapping the handler changes only what happens to the next dialog. Cancelling the picker
    // makes the helper return no code at all.
    seam.set_handler([](QDialog* dialog) {
        QTest::mouseClick(qobject_cast<PaymentMethodDialog*>(dialog)->cancel_button(),
                          Qt::LeftButton);
    });
    EXPECT_EQ(choose_payment_method(nullptr, entries, "card"), std::nullopt);
    // The seam records the class name of every dialog it saw, in order, across both handlers.
    EXPECT_EQ(seam.opened(), QStringList({"PaymentMethodDialog", "PaymentMethodDialog"}));

    // With no entries there are no buttons, and some label in the dialog shows the "none" text
    // instead.
    PaymentMethodDialog empty({}, "cash");
    EXPECT_TRUE(empty.method_buttons().isEmpty());
    bool says_none = false;
    for (QLabel* l : empty.findChildren<QLabel*>())
        says_none = says_none || l->text() == t("settings.pm_none");
    EXPECT_TRUE(says_none);
}

TEST_F(CheckoutDialogs, TheTillListsActiveMethodsWithTranslatedBuiltIns) {
    // Adds an active custom method and an inactive one, and deactivates the built-in credit. Only
    // active rows should reach the till.
    db::transaction([](db::Conn& c) {
        c.exec(
            "INSERT INTO payment_methods (uuid, code, name, name_ar, is_builtin, is_active,"
            " sort_order) VALUES ('w', 'wallet', 'Wallet', 'محفظة', 0, 1, 5),"
            " ('h', 'hidden', 'Hidden', '', 0, 0, 6)");
        c.exec("UPDATE payment_methods SET is_active = 0 WHERE code = 'credit'");
    });
    auto codes_and_labels = [] {
        QStringList out;
        for (const PosMethodEntry& e : pos_method_entries()) out << e.code + "=" + e.label;
        return out;
    };
    // Built-ins are labelled through translation keys, while the custom wallet shows its stored
    // name. Credit and the inactive "hidden" method are absent.
    EXPECT_EQ(codes_and_labels(),
              QStringList({"cash=" + t("payment.cash"), "card=" + t("payment.card"),
                           "points=" + t("payment.points"), "wallet=Wallet"}));
    // In Arabic the custom method's label switches to its stored Arabic name. The fixture's
    // teardown leaves Arabic set anyway.
    i18n::set_language(QStringLiteral("ar"));
    EXPECT_EQ(codes_and_labels().last(), QStringLiteral("wallet=محفظة"));
    // With cash among the entries, cash is the method chosen first.
    EXPECT_EQ(initial_method_code(pos_method_entries()), "cash");

    // Nothing active: the four built-ins are offered all the same.
    db::transaction([](db::Conn& c) { c.exec("UPDATE payment_methods SET is_active = 0"); });
    // With every method inactive, the four built-ins come back, credit included, even though
    // credit was switched off above. The label is compared while Arabic is still active.
    const QList<PosMethodEntry> fallback = pos_method_entries();
    ASSERT_EQ(fallback.size(), 4);
    EXPECT_EQ(fallback[2].code, "credit");
    EXPECT_EQ(fallback[2].label, i18n::tr("payment.credit"));

    // Without cash, the first entry, card, is chosen here; an empty list still yields cash.
    EXPECT_EQ(initial_method_code({{"card", "Card", ""}, {"wallet", "Wallet", ""}}), "card");
    EXPECT_EQ(initial_method_code({}), "cash");
}

struct SplitStep {
    const char* action;  // "even N", "add METHOD AMOUNT", "remove ROW"
};

// Three even shares of 100 are 33.333, 33.333 and 33.334, so the shares add up exactly. Even
// shares are always cash and replace any earlier lines: 10 in four ways gives four lines of 2.5.
// The preset column is what the amount box holds afterwards: what is still owed, or 0.000 once the
// bill is settled or overpaid. After adding 0 the box keeps that 0.
TEST_F(CheckoutDialogs, SplitDialogFollowsWhatIsOwed) {
    struct Case {
        const char* name;
        const char* total;
        std::vector<const char*> steps;
        const char* lines;   // "method amount" joined by ", "
        const char* status;  // "owing X", "change X" or "settled"
        const char* preset;  // the amount box afterwards
        bool can_confirm;
    };
    const std::vector<Case> cases = {
        {"nothing yet", "100", {}, "", "owing 100", "100.000", false},
        {"three even shares",
         "100",
         {"even 3"},
         "cash 33.333, cash 33.333, cash 33.334",
         "settled",
         "0.000",
         true},
        {"card and cash short by 10",
         "100",
         {"add card 40", "add cash 50"},
         "card 40, cash 50",
         "owing 10",
         "10.000",
         false},
        {"the rest in cash settles it",
         "100",
         {"add card 40", "add cash 50", "add cash 10"},
         "card 40, cash 50, cash 10",
         "settled",
         "0.000",
         true},
        {"more cash than owed gives change",
         "100",
         {"add card 40", "add cash 70"},
         "card 40, cash 70",
         "change 10",
         "0.000",
         true},
        {"an amount of 0 adds nothing", "100", {"add cash 0"}, "", "owing 100", "0.000", false},
        {"even shares replace the lines",
         "10",
         {"add card 4", "even 4"},
         "cash 2.5, cash 2.5, cash 2.5, cash 2.5",
         "settled",
         "0.000",
         true},
        {"a removed line is owed again",
         "100",
         {"add card 40", "add cash 60", "remove 0"},
         "cash 60",
         "owing 40",
         "40.000",
         false},
        {"the total is taken to 3 decimals",
         "33.3335",
         {"add points 33.334"},
         "points 33.334",
         "settled",
         "0.000",
         true},
    };
    for (const Case& c : cases) {
        SplitPaymentDialog d(m(c.total));
        show(d);
        for (const char* step : c.steps) {
            // Each step is split on spaces: the verb comes first, then its arguments.
            const QStringList parts = QString::fromLatin1(step).split(' ');
            if (parts[0] == "even") {
                d.ways_box()->setValue(parts[1].toInt());
                QTest::mouseClick(d.evenly_button(), Qt::LeftButton);
            } else if (parts[0] == "add") {
                // The method is chosen by its code stored as item data, not by the visible text,
                // so the step works in any language.
                d.method_box()->setCurrentIndex(d.method_box()->findData(parts[1]));
                d.amount_box()->setValue(parts[2].toDouble());
                QTest::mouseClick(d.add_button(), Qt::LeftButton);
            } else {
                // Remove acts on the selected row, so the row is selected first. A remove with
                // nothing selected raises an alert instead, as the next test shows.
                d.table()->selectRow(parts[1].toInt());
                QTest::mouseClick(d.remove_button(), Qt::LeftButton);
            }
        }
        QStringList lines;
        for (const PaymentLine& p : d.lines()) {
            // Amounts are trimmed of trailing zeros and then a bare point, so "2.500" becomes
            // "2.5" and "40.000" becomes "40".
            QString amount = p.amount.text(3);
            while (amount.endsWith('0')) amount.chop(1);
            if (amount.endsWith('.')) amount.chop(1);
            lines << p.method + " " + amount;
        }
        EXPECT_EQ(lines.join(", "), QString::fromLatin1(c.lines)) << c.name;
        // The table must have exactly one row per line before the loop below indexes lines by row.
        ASSERT_EQ(d.table()->rowCount(), d.lines().size()) << c.name;
        // The method column shows the translated payment.<code> name, not the raw code.
        for (int row = 0; row < d.table()->rowCount(); ++row)
            EXPECT_EQ(d.table()->item(row, 0)->text(),
                      t(("payment." + d.lines()[row].method).toLatin1().constData()))
                << c.name;

        // The status is red only while money is owed; settled and change both show green.
        const QStringList status = QString::fromLatin1(c.status).split(' ');
        QString expected_status;
        if (status[0] == "owing")
            expected_status = t("split.owing", "amount", status[1]);
        else if (status[0] == "change")
            expected_status = t("split.change", "amount", status[1]);
        else
            expected_status = t("split.settled");
        EXPECT_EQ(d.status_label()->text(), expected_status) << c.name;
        EXPECT_TRUE(
            d.status_label()->styleSheet().contains(status[0] == "owing" ? "#DC2626" : "#059669"))
            << c.name;
        EXPECT_EQ(d.amount_box()->text(), QString::fromLatin1(c.preset)) << c.name;
        EXPECT_EQ(d.confirm_button()->isEnabled(), c.can_confirm) << c.name;
    }
}

TEST_F(CheckoutDialogs, SplitDialogConfirmsOnlyAPaymentThatCanBeTaken) {
    ui::MessageBoxSeam boxes;
    SplitPaymentDialog d(m("100"));
    show(d);
    // The header shows the total as "100", without the three decimals the amount boxes use.
    EXPECT_EQ(d.header_label()->text(), t("split.total", "total", "100"));
    EXPECT_EQ(d.ways_box()->minimum(), 2);
    EXPECT_EQ(d.ways_box()->maximum(), 20);
    EXPECT_EQ(d.method_box()->count(), 4);
    EXPECT_GE(d.minimumWidth(), 560);
    EXPECT_GE(d.minimumHeight(), 520);

    // Nothing is selected yet, so Remove only raises the alert.
    QTest::mouseClick(d.remove_button(), Qt::LeftButton);  // nothing selected
    ASSERT_EQ(boxes.shown("alert").size(), 1u);
    EXPECT_EQ(boxes.shown("alert")[0].message, t("split.pick"));

    // A card paying more than the bill: settled on paper, but no change
    // comes out of a card.
    d.method_box()->setCurrentIndex(d.method_box()->findData("card"));
    // Return in the amount box adds a line here rather than confirming the dialog, unlike in the
    // cash dialog.
    d.amount_box()->setValue(120);
    QTest::keyClick(d.amount_box(), Qt::Key_Return);  // Enter adds the line
    ASSERT_EQ(d.lines().size(), 1);
    // 120 by card covers the 100 owed, so Confirm is enabled. Pressing it still leaves the dialog
    // open and raises an alert, because the 20 over would have to come back as change from a card.
    EXPECT_TRUE(d.confirm_button()->isEnabled());
    QTest::mouseClick(d.confirm_button(), Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(boxes.shown("alert").size(), 2u);
    EXPECT_TRUE(boxes.shown("alert")[1].message.contains("Payments other than cash"));

    // Removing the card line and splitting three ways in cash turns the same dialog into one that
    // accepts.
    d.table()->selectRow(0);
    QTest::mouseClick(d.remove_button(), Qt::LeftButton);
    d.ways_box()->setValue(3);
    QTest::mouseClick(d.evenly_button(), Qt::LeftButton);
    QTest::mouseClick(d.confirm_button(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.lines().size(), 3);

    SplitPaymentDialog cancelled(m("100"));
    show(cancelled);
    QTest::mouseClick(cancelled.cancel_button(), Qt::LeftButton);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST_F(CheckoutDialogs, ReceiptDialogShowsTheTextAndItsState) {
    const QString text = "==========\n  Davo  \nTea      2 x 5 = 10\n";
    struct Case {
        bool printed;
        const char* banner;
        const char* colour;
        const char* background;
    };
    // A printed receipt and one only saved differ in banner text and in its colours.
    for (const Case& c : {Case{true, "rcpt.sold_and_printed", "#10B981", "#0D2E22"},
                          Case{false, "rcpt.sold_saved", "#F59E0B", "#2D2210"}}) {
        ReceiptDialog d(text, "MAIN-2026-00007", c.printed);
        show(d);
        EXPECT_EQ(d.windowTitle(), t("rcpt.title_for", "n", "MAIN-2026-00007"));
        EXPECT_EQ(d.banner()->text(), t(c.banner));
        EXPECT_TRUE(d.banner()->styleSheet().contains(c.colour));
        EXPECT_TRUE(d.banner()->styleSheet().contains(c.background));
        EXPECT_GE(d.minimumWidth(), 420);
        EXPECT_GE(d.minimumHeight(), 580);
        EXPECT_EQ(d.text_view()->toPlainText(), text);
        EXPECT_TRUE(d.text_view()->isReadOnly());
        // Left-to-right layout and a fixed-width font keep the receipt's padded columns aligned
        // whatever the interface language.
        EXPECT_EQ(d.text_view()->layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(d.text_view()->font().family(), "Courier New");
        EXPECT_GE(d.close_button()->minimumWidth(), 120);
        // The close button has focus, so Return closes the dialog; Escape closes it as well.
        EXPECT_TRUE(d.close_button()->hasFocus());
        QTest::keyClick(&d, c.printed ? Qt::Key_Return : Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    }

    ReceiptDialog d(text, "MAIN-2026-00007", false);
    // The clipboard is cleared first, so leftover text cannot make the copy check pass.
    QApplication::clipboard()->clear();
    QTest::mouseClick(d.copy_button(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    // Print again with no receipt printer chosen.
    ui::MessageBoxSeam boxes;
    // With an empty receipt printer setting, Print again raises exactly one alert and nothing
    // else.
    save_setting("printer_name", "");
    QTest::mouseClick(d.print_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown("alert")[0].message, t("rcpt.no_printer"));
}

}  // namespace
