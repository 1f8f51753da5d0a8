#pragma once

// A cashier at a till: a migrated shop, a cashier signed in at the main
// branch, products made through the catalogue service, and the real till
// screen shown offscreen. Message boxes are answered by a seam; keys and
// clicks go to the real widgets.

#include "core/config.h"
#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "modules/inventory/inventory.h"
#include "support/people.h"
#include "ui/pos/numpad.h"
#include "ui/pos/pos_screen.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tilltest {

inline const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);

inline Qty q(const char* text) { return Qty::parse(QString::fromLatin1(text)).value(); }
inline Money m(const char* text) { return Money::parse(QString::fromLatin1(text)).value(); }

struct NewItem {
    QString name;
    QString barcode{};
    const char* price = "10";
    const char* stock = "100";
    QString category_uuid{};
    bool is_service = false;
};

inline Product make_product(const NewItem& item) {
    inventory::NewProduct p;
    p.name = item.name;
    p.name_ar = item.name;
    p.barcode = item.barcode;
    p.price = m(item.price);
    p.cost = Money::whole(1);
    p.opening_stock = q(item.stock);
    p.category_uuid = item.category_uuid;
    p.is_service = item.is_service;
    return *inventory::get_product(inventory::add_product(p));
}

class TillTest : public testsupport::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        testsupport::login_as(QStringLiteral("cashier"), kMain);
    }
    void TearDown() override {
        screen.reset();
        i18n::set_language(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        PeopleTest::TearDown();
    }

    // A till built now (after the test's products and settings) and shown.
    POSScreen& till() {
        if (!screen) {
            screen = std::make_unique<POSScreen>();
            screen->resize(1280, 720);
            screen->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
            screen->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
            screen->code_field()->setFocus();
        }
        return *screen;
    }

    // What a scanner does: the code's characters, then Enter, into `target`
    // (the code field unless said otherwise).
    void scan(const QString& code, QWidget* target = nullptr) {
        QWidget* to = target ? target : till().code_field();
        QTest::keyClicks(to, code);
        QTest::keyClick(to, Qt::Key_Return);
    }

    void press(const QString& pad_key) {
        QPushButton* b = till().numpad()->key_button(pad_key);
        ASSERT_NE(b, nullptr) << pad_key.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QStringList alerts() const {
        QStringList out;
        for (const ui::ShownBox& b : boxes.shown(QStringLiteral("alert"))) out << b.message;
        return out;
    }
    QStringList infos() const {
        QStringList out;
        for (const ui::ShownBox& b : boxes.shown(QStringLiteral("info"))) out << b.message;
        return out;
    }

    // The cart as (name cell, quantity, unit price, line subtotal) texts.
    QStringList cart_rows() {
        QStringList out;
        SmartTable* t = till().cart_table();
        for (int r = 0; r < t->rowCount(); ++r)
            out << t->item(r, 0)->text() + u'|' + t->item(r, 1)->text() + u'|' +
                       t->item(r, 2)->text() + u'|' + t->item(r, 3)->text();
        return out;
    }

    ui::MessageBoxSeam boxes;
    std::unique_ptr<POSScreen> screen;
};

}  // namespace tilltest
