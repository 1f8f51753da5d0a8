// Pictures of the returns dialog, the sale view, the editor and the invoices
// list in Arabic and English, written to build/dev/shots/ for a person to look
// at, with a check that nothing with text is squeezed below what it needs.

#include "ui/sale_docs/sale_docs_fixture.h"

#include "app/startup.h"
#include "ui/sale_docs/edit_sale_dialog.h"
#include "ui/sale_docs/invoices_tab.h"
#include "ui/sale_docs/return_dialog.h"
#include "ui/sale_docs/view_sale_dialog.h"
#include "ui/theme/theme.h"

#include <QDateEdit>
#include <QDir>
#include <QRadioButton>

namespace {

using namespace docstest;

// The fixture puts in the application font and the light theme before each test and restores the
// saved font and removes the theme afterwards, so the pictures match the running app and other
// tests are unaffected.
class SaleDocsScreenshots : public DocsTest {
protected:
    void SetUp() override {
        DocsTest::SetUp();
        // qobject_cast gives null when the instance is only a QCoreApplication, and every later
        // use dereferences app, so these tests need a QApplication.
        app = qobject_cast<QApplication*>(QCoreApplication::instance());
        saved_font = app->font();
        app->setFont(startup::application_font());
        themes::install_theme(*app, QStringLiteral("light"));
        // The folder is "shots" next to the executable's parent folder; mkpath creates any missing
        // parents and succeeds if the folder is already there.
        out_dir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../shots");
        QDir().mkpath(out_dir);
    }
    void TearDown() override {
        themes::uninstall_theme(*app);
        app->setFont(saved_font);
        DocsTest::TearDown();
    }
    // Shows the widget, saves a grab as <name>.png, checks that no widget with text is squeezed,
    // then closes it, so each widget must be fully set up before take is called.
    void take(QWidget& w, const QString& name) {
        show(w);
        QTest::qWait(30);  // tables fit their columns on the next turn
        const QString path = out_dir + u'/' + name + QStringLiteral(".png");
        // ASSERT_TRUE inside a void helper returns only from take, so a failed save skips the
        // squeeze check and close for this widget, and the test body goes on to the next picture.
        ASSERT_TRUE(w.grab().save(path)) << path.toStdString();
        // An empty list passes; otherwise the failure names the picture and joins the squeezed
        // entries with '|'.
        const QStringList tight = squeezed(&w);
        EXPECT_TRUE(tight.isEmpty())
            << name.toStdString() << ": " << tight.join(u'|').toStdString();
        w.close();
    }
    QApplication* app = nullptr;
    QFont saved_font;
    QString out_dir;
};

// The data gives each picture several rows and states: one sale with a customer, discount, tax and
// a partial return, six one-line soap sales, and one voided sale.
TEST_F(SaleDocsScreenshots, ReturnsSaleViewEditorAndInvoicesInArabicAndEnglish) {
    const QString salem = crm::add_customer({.name = QStringLiteral("سالم الورفلي")});
    const Sale s =
        sell({line(tea, "4"), line(cake, "1.185"), line(soap, "2")},
             {.customer_uuid = salem, .discount_amount = m("2"), .tax_rate = Rate::whole(10)});
    // One of the first line's four tea units is returned, so the return dialog shows a line that
    // is already partly returned.
    pos::create_return(s.uuid, {{s.items[0].uuid, q("1")}});
    for (int i = 0; i < 6; ++i) sell({line(soap, "1")});
    pos::void_sale(sell({line(tea, "1")}).uuid);

    // The widgets are built inside the loop after the language and layout direction change, so the
    // Arabic pass lays them out right to left.
    for (const char* language : {"ar", "en"}) {
        i18n::set_language(QString::fromLatin1(language));
        QApplication::setLayoutDirection(i18n::get_direction());
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(language);

        ReturnDialog returns(nullptr, s.sale_number);
        // The first and third lines are ticked, and the third line's quantity is set to 1, so the
        // picture shows a partial selection.
        returns.line_check(0)->setChecked(true);
        returns.line_check(2)->setChecked(true);
        returns.line_quantity(2)->setValue(1);
        take(returns, "sale_docs_return" + suffix);

        ReturnDialog search;
        show(search);
        // Typing starts the dialog's delayed search; the wait is 100 ms longer than that delay, so
        // the results are listed before the picture is taken.
        QTest::keyClicks(search.search_field(), QStringLiteral("MAIN-"));
        QTest::qWait(ReturnDialog::SEARCH_DELAY_MS + 100);
        take(search, "sale_docs_return_search" + suffix);

        ReturnDialog manual;
        show(manual);
        // The no-invoice choice switches to a manual return, and one product found by its name is
        // added as a line.
        manual.no_invoice_choice()->setChecked(true);
        manual.product_field()->setText(QStringLiteral("Cake"));
        manual.add_product();
        take(manual, "sale_docs_return_manual" + suffix);

        ViewSaleDialog view(nullptr, s.uuid);
        take(view, "sale_docs_view" + suffix);

        EditSaleDialog edit(nullptr, s.uuid);
        // Lowering the third line's quantity makes the editor show a changed total and a
        // difference in the picture.
        edit.quantity_box(2)->setValue(1);
        take(edit, "sale_docs_edit" + suffix);

        InvoicesTab tab;
        // A fixed size gives the invoices list the same width in both languages, so the two
        // pictures can be compared.
        tab.resize(1200, 560);
        // Day, month, year in that order in both directions.
        EXPECT_EQ(tab.to_date()->text(), tab.to_date()->date().toString("dd/MM/yyyy"));
        take(tab, "sale_docs_invoices" + suffix);
    }
}

}  // namespace
