// Pictures of the cash, split payment and receipt dialogs in Arabic and
// English, written to build/dev/shots/ for a person to look at, with a check
// that nothing with text is squeezed below what its text needs.

#include "ui/checkout/checkout_test_util.h"

#include "app/startup.h"
#include "modules/pos/sale.h"
#include "modules/pos/sale_queries.h"
#include "support/ui/shots.h"
#include "ui/theme/theme.h"
#include "utils/printing/receipt_image.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>

namespace {

using namespace checkouttest;

using shots::squeezed;

class CheckoutScreenshots : public CheckoutShop {
protected:
    void SetUp() override {
        CheckoutShop::SetUp();
        // SetUp saves the application font so that TearDown can put it back after the shots have
        // used the startup font and the light theme.
        app = qobject_cast<QApplication*>(QCoreApplication::instance());
        saved_font = app->font();
        app->setFont(startup::application_font());
        themes::install_theme(*app, QStringLiteral("light"));
        // Shots go to a "shots" folder beside the test binary's own folder; mkpath also creates
        // any missing parent folders.
        out_dir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../shots");
        QDir().mkpath(out_dir);
        save_setting("store_name", QStringLiteral("متجر النور"));
        save_setting("store_phone", "0912345678");
    }
    void TearDown() override {
        themes::uninstall_theme(*app);
        app->setFont(saved_font);
        // in_language may have left the English left-to-right direction behind, so teardown always
        // sets right-to-left again before later tests run.
        QApplication::setLayoutDirection(Qt::RightToLeft);
        CheckoutShop::TearDown();
    }
    // Shows the dialog and waits until it is exposed and its events have run. It saves a grab as
    // name.png, then fails if any text widget is narrower than its text needs, listing them joined
    // by '|'. Closing at the end lets the same dialog be shown and taken again, as the split
    // dialog is.
    void take(QDialog& d, const QString& name) {
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QApplication::processEvents();
        QTest::qWait(30);  // tables fit their columns on the next turn
        const QString path = out_dir + u'/' + name + QStringLiteral(".png");
        ASSERT_TRUE(d.grab().save(path)) << path.toStdString();
        const QStringList tight = squeezed(&d);
        EXPECT_TRUE(tight.isEmpty())
            << name.toStdString() << ": " << tight.join(u'|').toStdString();
        d.close();
    }
    // The layout direction comes from the language, so Arabic shots are right-to-left and English
    // ones left-to-right.
    void in_language(const char* code) {
        i18n::set_language(QString::fromLatin1(code));
        QApplication::setLayoutDirection(i18n::get_direction());
    }
    QApplication* app = nullptr;
    QFont saved_font;
    QString out_dir;
};

TEST_F(CheckoutScreenshots, CashSplitAndReceiptDialogsInArabicAndEnglish) {
    const QString salem = customer_with_points("0");
    // The sale is read back from the store, so the receipt text and dialog show the saved sale
    // with its customer, card 20 and cash 40.
    const Sale sold =
        pos::create_sale({line(tea, "2"), line(juice, "1")}, {{"card", m("20")}, {"cash", m("40")}},
                         {.customer_uuid = salem});
    const Sale sale = *pos::get_sale(sold.uuid);
    const AppSettings settings = *get_settings();
    const QString text = receipt::build_receipt_text(
        sale, receipt::StoreInfo::from_settings(settings), settings.receipt_footer);

    for (const char* language : {"ar", "en"}) {
        in_language(language);
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(language);

        // The cash dialog is pictured with 20 typed against 13.250 due.
        CashDialog cash(m("13.250"));
        cash.show();
        QApplication::processEvents();
        QTest::keyClicks(cash.amount_box(), "20");
        take(cash, "checkout_cash" + suffix);

        // Card 40 and cash 50 against 100 due leaves 10 owing in the first split shot; the same
        // dialog is then split three ways and taken again.
        SplitPaymentDialog split(m("100"));
        split.method_box()->setCurrentIndex(split.method_box()->findData("card"));
        split.amount_box()->setValue(40);
        split.add_line();
        split.method_box()->setCurrentIndex(split.method_box()->findData("cash"));
        split.amount_box()->setValue(50);
        split.add_line();
        take(split, "checkout_split_owing" + suffix);
        split.ways_box()->setValue(3);
        split.split_evenly();
        take(split, "checkout_split_even" + suffix);

        ReceiptDialog receipt(text, sale.sale_number, false, sale);
        take(receipt, "checkout_receipt" + suffix);
    }
}

}  // namespace
