#pragma once

// Shared pieces of the checkout tests: a shop with a manager who set it up,
// a cashier at the till with an open shift, a few products in stock, the
// cashier's hands in the checkout dialogs, and what the sale stored.

#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/crm/crm.h"
#include "modules/inventory/inventory.h"
#include "modules/pos/cart.h"
#include "modules/printing/print_queue.h"
#include "platform/spooler.h"
#include "support/people.h"
#include "ui/checkout/cash_dialog.h"
#include "ui/checkout/checkout_flow.h"
#include "ui/checkout/receipt_dialog.h"
#include "ui/checkout/split_payment_dialog.h"
#include "ui/widgets/message_box.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace checkouttest {

// Long enough for the print worker to give up on a dead printer.
inline constexpr auto kPrintWait = platform::DEFAULT_SPOOL_TIMEOUT + std::chrono::seconds(5);

// Lets the print worker finish the sales handed to it; their reports (the
// receipt dialog, the alert) are shown meanwhile.
inline void wait_for_printing() { ASSERT_TRUE(printing::print_queue().wait_idle(kPrintWait)); }

inline Money m(const char* text) { return Money::parse(QString::fromLatin1(text)).value(); }
inline Qty q(const char* text) { return Qty::parse(QString::fromLatin1(text)).value(); }

// What the cashier does in each checkout dialog, and what they saw there.
struct Cashier {
    const char* tender = nullptr;  // typed into the cash dialog; nullptr: cancel it
    int split_ways = 0;            // even shares in the split dialog; 0: cancel it
    // Seen in the receipt dialog.
    QString receipt_banner{};
    QString receipt_text{};
    int boxes_before_receipt = -1;           // message boxes shown before the receipt dialog
    std::function<void()> inside_payment{};  // runs while the payment dialog is up

    void act(QDialog* dialog, const ui::MessageBoxSeam& boxes) {
        dialog->activateWindow();
        QApplication::processEvents();
        if (auto* cash = qobject_cast<CashDialog*>(dialog)) {
            if (inside_payment) inside_payment();
            if (!tender) {
                QTest::mouseClick(cash->cancel_button(), Qt::LeftButton);
                return;
            }
            QTest::keyClicks(cash->amount_box(), QString::fromLatin1(tender));
            QTest::keyClick(cash->amount_box(), Qt::Key_Return);
        } else if (auto* split = qobject_cast<SplitPaymentDialog*>(dialog)) {
            if (inside_payment) inside_payment();
            if (split_ways == 0) {
                QTest::mouseClick(split->cancel_button(), Qt::LeftButton);
                return;
            }
            split->ways_box()->setValue(split_ways);
            QTest::mouseClick(split->evenly_button(), Qt::LeftButton);
            QTest::mouseClick(split->confirm_button(), Qt::LeftButton);
        } else if (auto* receipt = qobject_cast<ReceiptDialog*>(dialog)) {
            receipt_banner = receipt->banner()->text();
            receipt_text = receipt->text_view()->toPlainText();
            boxes_before_receipt = static_cast<int>(boxes.shown().size());
            QTest::keyClick(receipt, Qt::Key_Return);
        }
    }
};

// A shop set up by a manager; the cashier is logged in at the till.
class CheckoutShop : public testsupport::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        i18n::set_language(QStringLiteral("en"));
        manager = testsupport::login_as(QStringLiteral("manager"));
        tea = product("Tea", "13.250", "10");
        juice = product("Juice", "25", "10");
        setup_as_manager();
        cashier = testsupport::login_as(QStringLiteral("cashier"));
        open_shift(cashier.uuid);
    }
    void TearDown() override {
        // The print worker must be done with this shop before it goes.
        EXPECT_TRUE(printing::print_queue().wait_idle(kPrintWait));
        i18n::set_language(QStringLiteral("ar"));
        PeopleTest::TearDown();
    }
    // Anything more the manager sets up before the cashier logs in.
    virtual void setup_as_manager() {}

    static QString product(const char* name, const char* price, const char* stock) {
        inventory::NewProduct p;
        p.name = QString::fromLatin1(name);
        p.price = m(price);
        p.cost = m("1");
        p.opening_stock = q(stock);
        return inventory::add_product(p);
    }
    static pos::CartLine line(const QString& product_uuid, const char* quantity) {
        const auto p = inventory::get_product(product_uuid);
        return pos::CartLine::of(*p, q(quantity), p->price);
    }
    static void open_shift(const QString& user) {
        db::transaction([&](db::Conn& c) {
            c.exec(
                "INSERT INTO shifts (uuid, branch_uuid, user_uuid, status, opened_at)"
                " VALUES (?, ?, ?, 'open', ?)",
                {db::new_uuid(),
                 session().branch_uuid.value_or(QString()).isEmpty()
                     ? QStringLiteral("00000000-0000-0000-0000-000000000001")
                     : *session().branch_uuid,
                 user, db::now_iso()});
        });
    }
    static void close_shifts() {
        db::transaction([](db::Conn& c) { c.exec("UPDATE shifts SET status = 'closed'"); });
    }
    static QString customer_with_points(const char* points) {
        const QString uuid = crm::add_customer({.name = QStringLiteral("Salem")});
        db::transaction([&](db::Conn& c) {
            c.exec("UPDATE customers SET loyalty_points = ? WHERE uuid = ?",
                   {q(points).to_double(), uuid});
        });
        return uuid;
    }
    static qint64 count(const QString& sql, const QVariantList& params = {}) {
        return db::get_connection().scalar(sql, params).toLongLong();
    }
    // The stored payments of the only sale, "method amount" in their order.
    static QString stored_payments() {
        QStringList out;
        for (const db::Row& r :
             db::get_connection().query("SELECT method, amount FROM payments ORDER BY rowid")) {
            QString a = Money::from_double(r.real(1)).text(3);
            while (a.endsWith('0')) a.chop(1);
            if (a.endsWith('.')) a.chop(1);
            out << r.text(0) + " " + a;
        }
        return out.join(", ");
    }

    User manager;
    User cashier;
    QString tea;
    QString juice;
};

}  // namespace checkouttest
