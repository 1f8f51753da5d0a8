// Pictures of the accounting screen's four tabs and its dialogs in Arabic and
// English, written to build/dev/shots/ for a person to look at, with a check
// that nothing with text is squeezed below what it needs.

#include "ui/sale_docs/sale_docs_fixture.h"

#include "app/startup.h"
#include "modules/accounting/accounting.h"
#include "ui/accounting/accounting_dialogs.h"
#include "ui/accounting/accounting_screen.h"
#include "ui/theme/theme.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTabWidget>

namespace {

using namespace docstest;
using namespace Qt::StringLiterals;

// Fixture for the accounting pictures: each test runs under the application font and the light
// theme, and the font in use before the test is put back afterwards so later tests do not inherit
// it.
class AccountingScreenshots : public DocsTest {
protected:
    void SetUp() override {
        DocsTest::SetUp();
        // Accounting's subscribers are registered once the base fixture is up and before the test
        // makes any sale, returns or payment.
        accounting::register_subscribers();
        app = qobject_cast<QApplication*>(QCoreApplication::instance());
        saved_font = app->font();
        app->setFont(startup::application_font());
        themes::install_theme(*app, QStringLiteral("light"));
        // Pictures go to a shots folder one level above the test binary's directory; mkpath
        // creates it when missing and does nothing harmful when it already exists.
        out_dir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../shots");
        QDir().mkpath(out_dir);
    }
    // Undoes SetUp in reverse order: theme first, then the saved font, then the base fixture.
    void TearDown() override {
        themes::uninstall_theme(*app);
        app->setFont(saved_font);
        DocsTest::TearDown();
    }
    // Shows the widget, saves it as name.png in the shots folder, then fails the test if
    // squeezed() reports any widget, listing them joined by '|'; close=false keeps a screen open
    // so several tabs can be shot in turn.
    void take(QWidget& w, const QString& name, bool close = true) {
        show(w);
        QTest::qWait(30);  // tables fit their columns on the next turn
        const QString path = out_dir + u'/' + name + QStringLiteral(".png");
        // An ASSERT inside this helper returns only from take, so a failed save skips the squeeze
        // check and the close for that one picture while the test itself carries on.
        ASSERT_TRUE(w.grab().save(path)) << path.toStdString();
        const QStringList tight = squeezed(&w);
        EXPECT_TRUE(tight.isEmpty())
            << name.toStdString() << ": " << tight.join(u'|').toStdString();
        if (close) w.close();
    }
    QApplication* app = nullptr;
    QFont saved_font;
    QString out_dir;
};

// Builds data for every tab: a named customer's sale with a discount and 10% tax, a partial
// return, four small sales, a voided sale, a customer payment, a manual rent entry and one added
// expense account.
TEST_F(AccountingScreenshots, TheFourTabsAndTheDialogsInArabicAndEnglish) {
    const QString salem = crm::add_customer({.name = QStringLiteral("سالم الورفلي")});
    const Sale big =
        sell({line(tea, "12"), line(cake, "3"), line(soap, "4")},
             {.customer_uuid = salem, .discount_amount = m("3"), .tax_rate = Rate::whole(10)});
    // Returns 2 of the 12 teas on the first line of the big sale.
    pos::create_return(big.uuid, {{big.items[0].uuid, q("2")}});
    for (int i = 0; i < 4; ++i) sell({line(soap, "2")});
    pos::void_sale(sell({line(tea, "1")}).uuid);
    crm::record_payment(salem, m("15"));
    // left(10) keeps the YYYY-MM-DD part of the ISO timestamp; the entry debits 5100 and credits
    // 1010 by the same 1250, so it balances.
    accounting::post_manual_entry(u"Shop rent for the month"_s, db::now_iso().left(10),
                                  {{.account_code = u"5100"_s, .debit = m("1250")},
                                   {.account_code = u"1010"_s, .credit = m("1250")}});
    accounting::add_account(u"5200"_s, u"Electricity"_s, u"كهرباء"_s, u"expense"_s);

    // Arabic first, then English; the application's layout direction is switched with the language
    // so the Arabic pictures are mirrored.
    for (const char* language : {"ar", "en"}) {
        i18n::set_language(QString::fromLatin1(language));
        QApplication::setLayoutDirection(i18n::get_direction());
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(language);

        AccountingScreen screen;
        screen.resize(1280, 760);
        show(screen);
        screen.refresh();
        // These names must follow the tab widget's index order 0 to 3, since each picture is named
        // from names[tab].
        const char* names[] = {"invoices", "journal", "chart", "statements"};
        for (int tab = 0; tab < 4; ++tab) {
            screen.tabs()->setCurrentIndex(tab);
            take(screen, QStringLiteral("accounting_") + QString::fromLatin1(names[tab]) + suffix,
                 false);
        }
        screen.close();

        // Opens the last of at most 50 entries as list_journal_entries returns them; which entry
        // that is depends on that function's ordering.
        JournalEntryDialog entry(accounting::list_journal_entries({.limit = 50}).last().uuid);
        take(entry, "accounting_entry" + suffix);

        ManualEntryDialog manual;
        manual.narration_field()->setText(QStringLiteral("تسوية الصندوق"));
        // findData gives -1 if account 5100 is not in the box, which would leave row 0 with no
        // account chosen.
        manual.account_box(0)->setCurrentIndex(manual.account_box(0)->findData(u"5100"_s));
        // Row 0 debits 75.5 and row 1 credits 75.5, a balanced pair, so the picture shows a
        // complete entry.
        manual.debit_box(0)->setValue(75.5);
        manual.credit_box(1)->setValue(75.5);
        take(manual, "accounting_manual_entry" + suffix);

        AccountDialog account;
        account.code_field()->setText(QStringLiteral("5300"));
        account.name_ar_field()->setText(QStringLiteral("صيانة"));
        take(account, "accounting_new_account" + suffix);
    }
}

}  // namespace
