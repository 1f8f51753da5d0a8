// The A4 debt documents: what a statement and a list carry, and names from
// the shop's data shown as text, never as markup.

#include "modules/debts/debts_test_util.h"

#include "modules/debts/debt_documents.h"

#include <QRegularExpression>

namespace {

using namespace debtstest;

using DebtDocuments = DebtTest;

// The document's text as a reader sees it: tags dropped, entities read.
QString shown_text(const QString& html) {
    // Turns every tag into a space, then decodes four entities. &amp; is decoded last so that
    // &amp;lt; becomes the text &lt; and not <. Any other entity stays as written.
    QString text = html;
    text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// The store name holds angle brackets, so the document's header has to escape the shop's own name
// as well.
receipt::StoreInfo store() {
    receipt::StoreInfo s;
    s.name = QStringLiteral("متجر <النور>");
    s.address = QStringLiteral("طرابلس");
    return s;
}

TEST_F(DebtDocuments, AStatementListsThePaymentsAndWhatIsLeft) {
    // A party name full of markup. Its raw tags must not appear in the html, but the shown text
    // must still read the name exactly.
    const QString hostile = QStringLiteral("<b>Salem</b> & <script>x</script>");
    // 250 is paid at recording and 100 by cheque below. That makes 350 paid and 1250.5 − 350 =
    // 900.5 left, the figures looked for in the text.
    const QString d = debts::create_debt({.party_name = hostile,
                                          .amount = m("1250.5"),
                                          .party_phone = QStringLiteral("0912"),
                                          .due_date = QStringLiteral("2026-07-01"),
                                          .paid_now = m("250")});
    // The payment's notes carry brackets, so payment notes must be escaped as well as names.
    debts::pay_debt(d, m("100"), QStringLiteral("cheque"), QStringLiteral("cheque <12>"));
    const QString html = debts::build_debt_statement_html(
        debt(d), debts::get_debt_payments(d), store(), QStringLiteral("10/06/2026  09:00"));
    // These checks run on the raw html: the tags from the name must not survive as markup.
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>Salem</b>")));
    const QString text = shown_text(html);
    // Each string is searched for in the shown text, after the tags are dropped and the entities
    // are read. An escaped name therefore counts once it is decoded.
    for (const QString& expected : {
             QStringLiteral("متجر <النور>"),
             QStringLiteral("كشف حساب — دين على عميل"),
             QStringLiteral("STATEMENT OF ACCOUNT"),
             hostile,
             QStringLiteral("0912"),
             QStringLiteral("2026-07-01"),
             QStringLiteral("جزئي"),
             QStringLiteral("10/06/2026  09:00"),
             QStringLiteral("نقد"),
             QStringLiteral("دفعة أولى"),
             QStringLiteral("شيك"),
             QStringLiteral("cheque <12>"),
             QStringLiteral("250 د.ل"),
             QStringLiteral("1250.5 د.ل"),
             QStringLiteral("350 د.ل"),
             QStringLiteral("900.5 د.ل"),
             QStringLiteral("توقيع المستلم"),
         })
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();

    // No payments, a supplier, no phone.
    const QString bare = debt_of("10", "0", debts::PAYABLE, QStringLiteral("Mill"));
    // A payable debt with no payments and a default StoreInfo. This covers the heading for a
    // supplier's debt and the text shown for an empty payment table.
    const QString none = shown_text(debts::build_debt_statement_html(
        debt(bare), {}, receipt::StoreInfo{}, QStringLiteral("x")));
    EXPECT_TRUE(none.contains(QStringLiteral("كشف حساب — دين لمورد")));
    EXPECT_TRUE(none.contains(QStringLiteral("لا توجد مدفوعات مسجلة")));
    EXPECT_TRUE(none.contains(QStringLiteral("Davo")));
    // A debt with nothing paid is expected to show its open status label.
    EXPECT_TRUE(none.contains(QStringLiteral("مفتوح")));
}

TEST_F(DebtDocuments, AListCarriesTheSummaryTheFilterAndTheRemainingTotal) {
    // The customer owes 100 − 30 = 70 and the supplier is owed 40.25. Their sum, 110.25, is the
    // remaining total the report must show.
    debt_of("100", "30", debts::RECEIVABLE, QStringLiteral("Salem <1>"));
    debt_of("40.25", "0", debts::PAYABLE, QStringLiteral("Mill"), QStringLiteral("2026-07-01"));
    const QList<debts::Debt> list = debts::list_debts();
    // The filter label holds brackets. They must be escaped in the html yet read back exactly in
    // the text.
    const QString html = debts::build_debts_report_html(
        list, debts::get_summary(), QStringLiteral("ديون العملاء · <بحث>"), store(),
        QStringLiteral("10/06/2026  09:00"));
    // This check is on the raw html, so an unescaped <بحث> tag would fail it.
    EXPECT_FALSE(html.contains(QStringLiteral("<بحث>")));
    const QString text = shown_text(html);
    for (const QString& expected : {
             QStringLiteral("تقرير الديون والمديونيات"),
             QStringLiteral("DEBTS REPORT"),
             QStringLiteral("عدد السجلات: 2"),
             QStringLiteral("التصفية: ديون العملاء · <بحث>"),
             QStringLiteral("70 د.ل"),     // customers owe
             QStringLiteral("40.25 د.ل"),  // owed to suppliers
             QStringLiteral("Salem <1>"),
             QStringLiteral("عميل"),
             QStringLiteral("مورد"),
             QStringLiteral("2026-07-01"),
             QStringLiteral("إجمالي المتبقي"),
             QStringLiteral("110.25 د.ل"),
         })
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();

    // No rows, no summary and an empty filter label. The empty-list text must show, and the filter
    // line and the summary labels must be left out.
    const QString empty = shown_text(
        debts::build_debts_report_html({}, std::nullopt, QString(), store(), QStringLiteral("x")));
    EXPECT_TRUE(empty.contains(QStringLiteral("لا توجد سجلات")));
    EXPECT_FALSE(empty.contains(QStringLiteral("التصفية")));
    EXPECT_FALSE(empty.contains(QStringLiteral("ديون الموردين")));
}

}  // namespace
