#pragma once

// The sale documents on a shop with a manager and a cashier (switched between
// without logging in again), products made through the catalogue service and
// sales made through the sale service; message boxes answered by a seam, the
// dialogs opened from the invoices list handed to the test instead of running
// modally, and keys and clicks sent to the real widgets offscreen.

#include "core/config.h"
#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/crm/crm.h"
#include "modules/inventory/inventory.h"
#include "modules/pos/pos.h"
#include "modules/pos/sale_queries.h"
#include "support/people.h"
#include "support/ui/shots.h"
#include "ui/checkout/checkout_flow.h"
#include "ui/widgets/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace docstest {

inline const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);

inline Qty q(const char* text) { return Qty::parse(QString::fromLatin1(text)).value(); }
inline Money m(const char* text) { return Money::parse(QString::fromLatin1(text)).value(); }

// A line edit's clear button has no text to cut.
inline QStringList squeezed(QWidget* root) {
    return shots::squeezed(root, {.skip_buttons_without_text = true});
}

class DocsTest : public testsupport::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        i18n::set_language(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
        manager = testsupport::create_user(QStringLiteral("manager"));
        cashier = testsupport::create_user(QStringLiteral("cashier"));
        as(manager);
        tea = product("Tea", "شاي", "10");
        cake = product("Cake", "كعكة", "4.5");
        soap = product("Soap", "صابون", "2.25");
    }
    void TearDown() override {
        i18n::set_language(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        PeopleTest::TearDown();
    }
    static void as(const User& user) { session().start(user, kMain); }

    static QString product(const char* name, const QString& name_ar, const char* price,
                           const char* stock = "100") {
        inventory::NewProduct p;
        p.name = QString::fromLatin1(name);
        p.name_ar = name_ar;
        p.price = m(price);
        p.cost = m("1");
        p.opening_stock = q(stock);
        return inventory::add_product(p);
    }
    static pos::CartLine line(const QString& product_uuid, const char* quantity) {
        const auto p = inventory::get_product(product_uuid);
        return pos::CartLine::of(*p, q(quantity), p->price);
    }
    // A sale paid exactly in cash.
    static Sale sell(const QList<pos::CartLine>& cart, const pos::SaleOptions& options = {}) {
        const Money total =
            pos::compute_totals(cart, options.discount_amount, options.tax_rate).total;
        return pos::create_sale(cart, {{QStringLiteral("cash"), total}}, options);
    }
    static qint64 count(const QString& sql, const QVariantList& params = {}) {
        return db::get_connection().scalar(sql, params).toLongLong();
    }
    static Money money_at(const QString& sql, const QVariantList& params = {}) {
        return Money::from_double(db::get_connection().scalar(sql, params).toDouble());
    }
    // Shows a window offscreen and lets it lay itself out.
    static void show(QWidget& w) {
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
    }

    User manager;
    User cashier;
    QString tea;
    QString cake;
    QString soap;
};

}  // namespace docstest
