// Printed documents: the Z report sent to a receipt printer through a print
// server of our own and read back from its dots; the debt statement and list
// as receipt-paper pictures installed into the debts printing; and tables
// printed on A4 through Qt's print support into a PDF whose pages and text
// are read back.

#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/debts/debt_documents.h"
#include "modules/documents/documents.h"
#include "modules/printing/print_output.h"
#include "support/cups_harness.h"
#include "support/escpos_decode.h"
#include "support/people.h"
#include "support/test_shop.h"
#include "support/ui/shots.h"
#include "ui/debts/a4_print.h"
#include "ui/documents/documents_ui.h"
#include "ui/shifts/shift_ui.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"
#include "utils/printing/zreport_image.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::CupsServer;
using testsupport::RawPrinterListener;
using testsupport::ScopedPrintServer;

// The parse result is dereferenced without a check, so every literal passed here must parse as
// money.
Money m(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

receipt::StoreInfo store() {
    receipt::StoreInfo s;
    s.name = QStringLiteral("متجر النور");
    s.address = QStringLiteral("طرابلس — شارع الجمهورية");
    s.phone = QStringLiteral("0912345678");
    return s;
}

// Cash 640 and card 610.5 add up to the 1250.5 total, and opening 100 plus cash 640 gives the 740
// expected and counted. The seven top products run from 7 pieces worth 70 down to 1 piece worth
// 10.
shifts::ZReport closed_shift() {
    shifts::ZReport z;
    z.shift.shift_number = QStringLiteral("SH-20260615-001");
    z.shift.user_name = QStringLiteral("أمل");
    z.shift.status = QStringLiteral("closed");
    z.shift.opened_at = QStringLiteral("2026-06-15T06:00:00");
    z.shift.closed_at = QStringLiteral("2026-06-15T14:00:00");
    z.shift.opening_cash = m("100");
    z.shift.expected_cash = m("740");
    z.shift.closing_cash = m("740");
    z.totals.sales_count = 12;
    z.totals.total_amount = m("1250.5");
    z.totals.returns_total = m("20");
    z.totals.payment_methods = {{QStringLiteral("cash"), m("640")},
                                {QStringLiteral("card"), m("610.5")}};
    for (int i = 0; i < 7; ++i)
        z.top_products.append(
            {QStringLiteral("صنف %1").arg(i + 1), Qty::whole(7 - i), m("10") * Qty::whole(7 - i)});
    return z;
}

// The dots of the job against the dots drawn.
void expect_same_dots(const QByteArray& job, const QImage& drawn) {
    // Decodes the raster carried in the job, then compares each dot as black or not. Only gray 0
    // counts as black, and the first mismatch ends the check, reporting its x,y.
    QString error;
    const QImage printed = testsupport::decode_escpos_raster(job, &error);
    ASSERT_FALSE(printed.isNull()) << error.toStdString();
    ASSERT_EQ(printed.width(), 576);
    ASSERT_EQ(printed.height(), drawn.height());
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            ASSERT_EQ(qGray(printed.pixel(x, y)) == 0, qGray(drawn.pixel(x, y)) == 0)
                << "dot " << x << "," << y;
}

class CupsDocuments : public testsupport::ShopTest {
protected:
    // One print server serves the whole suite; it is started once and deleted after the last test.
    static void SetUpTestSuite() { server = new CupsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // The skip happens before ShopTest::SetUp runs, which is why TearDown calls the base
        // teardown only when shop is set.
        if (!server->ready())
            GTEST_SKIP() << "\n*** CUPS PRINT TESTS SKIPPED: the test print server could not "
                            "start: "
                         << server->why_not_ready().toStdString() << " ***\n";
        ShopTest::SetUp();
        // The scoped object is built from the suite server's address for this test alone and is
        // reset first in TearDown.
        scoped = std::make_unique<ScopedPrintServer>(server->server());
    }
    void TearDown() override {
        scoped.reset();
        if (shop) ShopTest::TearDown();
    }
    static CupsServer* server;
    std::unique_ptr<ScopedPrintServer> scoped;
};
CupsServer* CupsDocuments::server = nullptr;

TEST_F(CupsDocuments, TheZReportReachesTheReceiptPrinterAsItWasDrawn) {
    const testsupport::PinnedClock clock(QStringLiteral("2026-06-15T14:05:00"));
    RawPrinterListener printer;
    // The listener takes a real port, and add_raw_queue returns empty text when the queue is
    // added.
    ASSERT_NE(printer.port(), 0);
    ASSERT_EQ(server->add_raw_queue("z_counter", printer.port()), "");

    const shifts::ZReport z = closed_shift();
    const printing::PrintResult r = documents::print_shift_report(z, store(), "z_counter");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const auto job = printer.next_job(10s);
    ASSERT_TRUE(job.has_value());
    const testsupport::EscPosJob decoded = testsupport::decode_escpos(*job);
    ASSERT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();
    // The job must start with ESC @ (reset), hold at least one GS v 0 raster block (image) and end
    // with a GS V command (paper cut).
    EXPECT_EQ(decoded.names().first(), QStringLiteral("ESC @"));
    EXPECT_FALSE(decoded.all(QStringLiteral("GS v 0")).empty());
    EXPECT_TRUE(decoded.names().last().startsWith(QStringLiteral("GS V")))
        << decoded.names().join(u' ').toStdString();
    const receipt::RenderResult drawn = receipt::render_zreport_image(z, store());
    ASSERT_TRUE(drawn.ok());
    // The printed dots must match the Z report picture rendered directly for the same report and
    // store.
    expect_same_dots(*job, drawn.image);

    // What cannot print says why, and the shifts screen saves the picture.
    const struct {
        const char* printer;
        const char* error;  // empty: any text
    } failures[] = {{"", "لم يتم اختيار طابعة إيصالات"}, {"no_such_counter", ""}};
    for (const auto& f : failures) {
        const printing::PrintResult fail = documents::print_shift_report(z, store(), f.printer);
        EXPECT_FALSE(fail.ok) << f.printer;
        EXPECT_FALSE(fail.error.isEmpty()) << f.printer;
        // *f.error is false for the empty string, which skips the exact-text check.
        if (*f.error) {
            EXPECT_EQ(fail.error, QString::fromUtf8(f.error));
        }
    }
}

class Documents : public testsupport::ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        // TearDown clears the report printer, the thermal builders and the table printer, so none
        // of these hooks carries over to other tests.
        documents_ui::install_hooks();
    }
    void TearDown() override {
        shift_ui::set_report_printer({});
        debts::set_thermal_builders({});
        ui::set_table_printer({});
        ShopTest::TearDown();
    }
};

// The paid amount is derived, e.g. 1250.5 − 1000.5 = 250. The name ends in markup so the pictures'
// escaping is exercised.
debts::Debt a_debt(const char* remaining) {
    debts::Debt d;
    d.party_name = QStringLiteral("سالم <b>");
    d.party_phone = QStringLiteral("0912");
    d.due_date = QStringLiteral("2026-07-01");
    d.status = QStringLiteral("partial");
    d.original_amount = m("1250.5");
    d.remaining_amount = m(remaining);
    d.paid_amount = d.original_amount - d.remaining_amount;
    return d;
}

// The pictures are drawn for people to read (the files are looked at); here
// each line the content adds must make the roll longer, and the installed
// builders are what the debts printing reaches.
TEST_F(Documents, DebtPicturesGrowWithWhatTheyListAndReachTheDebtsPrinting) {
    const QString at = QStringLiteral("15/06/2026  10:00");
    debts::DebtPayment pay;
    pay.amount = m("250");
    pay.method = QStringLiteral("cash");
    pay.notes = QStringLiteral("دفعة أولى");
    pay.created_at = QStringLiteral("2026-06-10T09:00:00");
    const auto statement = [&](const QList<debts::DebtPayment>& payments) {
        const receipt::RenderResult r =
            documents::build_debt_statement_image(a_debt("1000.5"), payments, store(), at);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return r.image;
    };
    const QImage none = statement({});
    const QImage two = statement({pay, pay});
    // The statement is as wide as the paper, and two payments make it taller than none.
    EXPECT_EQ(none.width(), receipt::PAPER_WIDTH);
    EXPECT_GT(two.height(), none.height());

    const auto list = [&](const QList<debts::Debt>& debts,
                          const std::optional<debts::DebtSummary>& summary) {
        const receipt::RenderResult r = documents::build_debts_report_image(
            debts, summary, QStringLiteral("متأخرة"), store(), at);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return r.image;
    };
    const debts::DebtSummary summary{m("1000.5"), m("20"), 1, 2};
    const QImage empty = list({}, std::nullopt);
    const QImage three = list({a_debt("10"), a_debt("20"), a_debt("30")}, summary);
    EXPECT_GT(three.height(), empty.height());

    // After install_hooks the builders report available. For the same debt and payments, the
    // installed statement builder gives the same height as the direct call.
    const auto& thermal = debts::thermal_builders();
    ASSERT_TRUE(thermal.available());
    EXPECT_EQ(thermal.statement(a_debt("1000.5"), {pay, pay}, store()).height(), two.height());

    const QString dir = shots::folder();
    EXPECT_TRUE(two.save(dir + QStringLiteral("/documents_debt_statement.png")));
    EXPECT_TRUE(three.save(dir + QStringLiteral("/documents_debts_list.png")));
}

// Qt writes one "/Type /Page" dictionary per page (and one "/Type /Pages").
int pdf_pages(const QString& path) {
    QFile f(path);
    // -1 marks a file that could not be opened, which fails both page-count checks.
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return static_cast<int>(
        QString::fromLatin1(f.readAll())
            .count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s])"))));
}

QString pdf_text(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // pdftotext writes the layout text to stdout ("-"). If it does not finish within 30 s or exits
    // nonzero, a marker string is returned, so the contains checks fail with the marker in their
    // message.
    if (!p.waitForFinished(30'000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The shared toolbar's print button puts the rows shown on A4 pages: a long
// list runs onto a second page, a cell holding markup prints as typed, and
// the rows hidden by the search stay off the paper.
TEST_F(Documents, TheToolbarPrintsItsTableOnA4) {
    testsupport::login_as(QStringLiteral("manager"));
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("table.pdf"));
    const debts_ui::PdfOutput to_pdf(pdf);
    ui::MessageBoxSeam boxes;

    SmartTable table({QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Stock")});
    // 120 rows, coded C0000 to C0119 (four digits, zero-padded), are enough to need a second page.
    // Row 7 holds markup, and the stock column is r × 3.
    const int rows = 120;
    table.setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        table.setItem(r, 0, new QTableWidgetItem(QStringLiteral("C%1").arg(r, 4, 10, QChar(u'0'))));
        table.setItem(r, 1,
                      new QTableWidgetItem(r == 7 ? QStringLiteral("Tea <b>bold</b>")
                                                  : QStringLiteral("Item %1").arg(r)));
        table.setItem(r, 2, new QTableWidgetItem(QString::number(r * 3)));
    }
    TableToolbar bar(&table, QStringLiteral("Stock list"));
    // English is set only around the click, so the footer reads "Records: 120"; Arabic is restored
    // right after.
    i18n::set_language(QStringLiteral("en"));
    QTest::mouseClick(bar.print_button(), Qt::LeftButton);
    i18n::set_language(QStringLiteral("ar"));
    EXPECT_TRUE(boxes.shown(QStringLiteral("alert")).empty());
    EXPECT_GE(pdf_pages(pdf), 2);
    const QString text = pdf_text(pdf);
    for (const char* expected :
         {"Stock list", "Code", "C0000", "C0119", "Tea <b>bold</b>", "Records: 120"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << "\n"
                                                                  << text.left(600).toStdString();

    // The search hides all but one row: one page, that row alone.
    bar.search()->setText(QStringLiteral("C0042"));
    bar.apply_filter();
    // The earlier PDF is removed so the page count reads only this print.
    QFile::remove(pdf);
    QTest::mouseClick(bar.print_button(), Qt::LeftButton);
    EXPECT_EQ(pdf_pages(pdf), 1);
    const QString one = pdf_text(pdf);
    EXPECT_TRUE(one.contains(QStringLiteral("C0042")));
    EXPECT_FALSE(one.contains(QStringLiteral("C0043")));
}

TEST_F(Documents, ATableReportEscapesItsCellsAndSaysWhenItHasNoRows) {
    documents::TableDocument t;
    t.headers = {QStringLiteral("الاسم"), QStringLiteral("الرصيد")};
    t.title = QStringLiteral("العملاء");
    t.store.name = QStringLiteral("Davo & Sons");
    t.printed_at = QStringLiteral("15/06/2026  10:00");
    const QString empty = documents::build_table_report_html(t);
    // With no rows, one centred cell spans both header columns. The store name's ampersand is
    // escaped, and right-to-left is the default direction.
    EXPECT_TRUE(empty.contains(QStringLiteral("<td colspan=\"2\" align=\"center\">لا توجد سجلات")));
    EXPECT_TRUE(empty.contains(QStringLiteral("Davo &amp; Sons")));
    EXPECT_TRUE(empty.contains(QStringLiteral("dir=\"rtl\"")));
    EXPECT_TRUE(empty.contains(QStringLiteral("تاريخ الطباعة: 15/06/2026  10:00")));

    t.rows = {{QStringLiteral("<b>"), QStringLiteral("5")}};
    t.note = QStringLiteral("filter <i>");
    // Turning rtl off switches the direction to ltr and the labels to English, as the printed-at
    // and records lines show.
    t.rtl = false;
    const QString one = documents::build_table_report_html(t);
    // The cell and the note are both escaped, so no raw tag reaches the HTML.
    EXPECT_FALSE(one.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(one.contains(QStringLiteral("<td>&lt;b&gt;</td>")));
    EXPECT_TRUE(one.contains(QStringLiteral("filter &lt;i&gt;")));
    EXPECT_TRUE(one.contains(QStringLiteral("Printed: ")));
    EXPECT_TRUE(one.contains(QStringLiteral("Records: 1")));
    EXPECT_TRUE(one.contains(QStringLiteral("dir=\"ltr\"")));
    EXPECT_FALSE(one.contains(QStringLiteral("No records")));
}

}  // namespace
