#pragma once

// Shared pieces of the lot, serial and recipe screen tests: a manager signed
// in at the main branch with the three modules plugged in as at start-up,
// message boxes answered by a seam, products made through the catalogue, and
// a camera that writes pictures to build/dev/shots/ and checks that no label
// or button is squeezed below what its text needs.

#include "modules/batches/stock_features.h"

#include "app/startup.h"
#include "core/config.h"
#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "modules/inventory/inventory.h"
#include "support/people.h"
#include "support/ui/shots.h"
#include "ui/theme/theme.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace featureui {

inline const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);

inline Qty q(const char* text) { return Qty::parse(QString::fromLatin1(text)).value(); }
inline Money m(const char* text) { return Money::parse(QString::fromLatin1(text)).value(); }

inline QString make_product(const QString& name, const char* stock = "0", const char* cost = "0",
                            const QString& barcode = QString()) {
    inventory::NewProduct p;
    p.name = name;
    p.name_ar = name;
    p.barcode = barcode;
    p.price = Money::whole(10);
    p.cost = m(cost);
    p.opening_stock = q(stock);
    return inventory::add_product(p);
}

// Every cell of a table, row by row, cells joined by "|".
inline QStringList table_rows(const SmartTable* t) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t->columnCount(); ++c)
            cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
        out << cells.join(u'|');
    }
    return out;
}

inline void flag(const char* key, bool on) {
    save_setting(QString::fromLatin1(key), on ? QStringLiteral("1") : QStringLiteral("0"));
}

class FeatureScreenTest : public testsupport::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        testsupport::login_as(QStringLiteral("manager"), kMain);
        flag("cap_batches", true);
        flag("cap_serials", true);
        flag("cap_recipes", true);
    }
    void TearDown() override {
        i18n::set_language(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        PeopleTest::TearDown();
    }
    QStringList shown(const char* kind) const {
        QStringList out;
        for (const ui::ShownBox& b : boxes.shown(QString::fromLatin1(kind))) out << b.message;
        return out;
    }

    featuretest::InstalledStockFeatures features;
    ui::MessageBoxSeam boxes;
};

using shots::Camera;
using shots::squeezed;

}  // namespace featureui
