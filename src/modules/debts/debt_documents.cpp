/*
 * Builds the A4 debt documents as HTML strings for Qt's rich text, and holds the thermal builders
 * that another part installs. Helpers in the anonymous namespace produce the pieces: the centred
 * store head, table openings, header and data rows, the row for an empty table and the
 * right-to-left outer frame. Both build functions join these pieces in order, with head() first
 * and document() wrapping the result last. Values from the shop's data pass through esc() before
 * they enter markup. The thermal builders live in one function-local static that
 * set_thermal_builders() and thermal_builders() share.
 */
#include "modules/debts/debt_documents.h"

#include "core/clock.h"
#include "utils/format/format.h"

#include <QDateTime>

namespace debts {
namespace {

// The tables behind method_label_ar and status_label_ar. They are keyed by the raw code stored on
// the row, so a code is matched exactly as written.
const LabelTable kMethods{{u"cash", u"نقد"},    {u"card", u"بطاقة"}, {u"credit", u"آجل"},
                          {u"points", u"نقاط"}, {u"bank", u"مصرفي"}, {u"cheque", u"شيك"}};
const LabelTable kStatuses{
    {u"open", u"مفتوح"}, {u"partial", u"جزئي"}, {u"paid", u"مسدد"}, {u"cancelled", u"ملغي"}};

// The pale red is the background of the remaining-amount rows in both documents; kHeadRow is the
// background of every header row.
const QString kPaleRed = QStringLiteral("#FEF2F2");
const QString kHeadRow = QStringLiteral("#EEF2F7");

// Uses Qt's toHtmlEscaped, so a party name such as "<b>" prints literally instead of turning the
// text bold.
QString esc(const QString& text) { return text.toHtmlEscaped(); }
// Only an exactly empty string becomes the dash; a value made only of spaces is kept and prints as
// a blank cell.
QString or_dash(const QString& text) { return text.isEmpty() ? QStringLiteral("—") : text; }

// The result is not escaped here; every caller passes it through esc() or cells() before it goes
// into markup.
QString amount(Money value, const receipt::StoreInfo& store) {
    return fmt_num(value) + u' ' + store.currency;
}

// The store's name, address and phone, then the document's title and its
// English line, centred, and a rule.
QString head(const receipt::StoreInfo& store, const QString& title, const QString& english) {
    // A fixed fallback name heads the page when the store has none. The address and the phone are
    // each skipped when empty, so no blank line is left.
    QString h = QStringLiteral("<div align=\"center\"><h2 style=\"margin:0;\">%1</h2>")
                    .arg(esc(store.name.isEmpty() ? QStringLiteral("Davo") : store.name));
    for (const QString& line : {store.address, store.phone})
        if (!line.isEmpty()) h += QStringLiteral("<div>%1</div>").arg(esc(line));
    // The closing </div> ends the centred block opened above, and the <hr/> separates the head
    // from the body.
    h += QStringLiteral(
             "<h3 style=\"margin-top:10px; margin-bottom:2px;\">%1</h3>"
             "<div style=\"color:#666666; font-size:9pt;\">%2</div></div><hr/>")
             .arg(esc(title), esc(english));
    return h;
}

// The shared opening for the bordered, full-width 9pt tables; each caller closes its table itself.
// The statement's facts table is written inline instead, at 10pt.
QString table_open() {
    return QStringLiteral(
        "<table width=\"100%\" border=\"1\" cellpadding=\"5\" cellspacing=\"0\""
        " style=\"border-collapse:collapse; font-size:9pt;\">");
}

QString header_row(const QStringList& headings) {
    QString row = QStringLiteral("<tr bgcolor=\"%1\">").arg(kHeadRow);
    for (const QString& h : headings) row += QStringLiteral("<th>%1</th>").arg(esc(h));
    return row + QStringLiteral("</tr>");
}

// One row of escaped cells; the cell at `bold_at` in bold.
QString cells(const QStringList& values, int bold_at = -1) {
    QString row = QStringLiteral("<tr>");
    for (int i = 0; i < values.size(); ++i) {
        // The default bold_at of -1 matches no index, so no cell is bold; the report passes 4, the
        // remaining-amount column.
        const bool bold = i == bold_at;
        row += bold ? QStringLiteral("<td><b>%1</b></td>").arg(esc(values[i]))
                    : QStringLiteral("<td>%1</td>").arg(esc(values[i]));
    }
    return row + QStringLiteral("</tr>");
}

// `columns` must equal the table's column count (4 for payments, 7 for the debts list) so that the
// message spans the full width.
QString empty_row(int columns, const QString& text) {
    return QStringLiteral("<tr><td colspan=\"%1\" align=\"center\">%2</td></tr>")
        .arg(QString::number(columns), esc(text));
}

// The UTF-8 meta makes the Arabic text decode correctly, and the rtl div lays the columns out from
// the right. `body` is already markup, so it goes in unescaped.
QString document(const QString& body) {
    return QStringLiteral(
               "<html><head><meta charset=\"utf-8\"/></head><body>"
               "<div dir=\"rtl\" style=\"font-family:Tahoma,Arial;\">%1</div></body></html>")
        .arg(body);
}

// A caller-given print time is used exactly as passed; only an empty one falls back to the current
// local time.
QString when(const QString& printed_at) {
    return printed_at.isEmpty() ? print_time_now() : printed_at;
}

}  // namespace

// Chooses by is_receivable(), so any debt that is not receivable gets the supplier title.
QString debt_title(const Debt& debt) {
    return debt.is_receivable() ? QStringLiteral("كشف حساب — دين على عميل")
                                : QStringLiteral("كشف حساب — دين لمورد");
}

QString method_label_ar(const QString& method) { return kMethods.label(method); }
QString status_label_ar(const QString& status) { return kStatuses.label(status); }
// Compares the raw type text to RECEIVABLE, so an empty or unknown type gets the supplier label.
QString kind_label_ar(const QString& debt_type) {
    return debt_type == QLatin1String(RECEIVABLE) ? QStringLiteral("عميل") : QStringLiteral("مورد");
}

// Takes the program's clock in UTC and converts it to the computer's time zone before formatting.
QString print_time_now() {
    return clock_::now_utc().toLocalTime().toString(QStringLiteral("dd/MM/yyyy  HH:mm"));
}

QString build_debt_statement_html(const Debt& debt, const QList<DebtPayment>& payments,
                                  const receipt::StoreInfo& store, const QString& printed_at) {
    // Order of the statement: the head, a facts table (name, phone, due date, status, print time),
    // the payments, the totals, then a signature line.
    QString body = head(store, debt_title(debt), QStringLiteral("STATEMENT OF ACCOUNT"));

    body += QStringLiteral(
        "<table width=\"100%\" border=\"1\" cellpadding=\"5\" cellspacing=\"0\""
        " style=\"font-size:10pt;\">");
    // The labels are fixed UTF-16 literals and are inserted unescaped; only the values go through
    // esc().
    const std::pair<const char16_t*, QString> facts[] = {
        {u"الاسم", or_dash(debt.party_name)},         {u"الهاتف", or_dash(debt.party_phone)},
        {u"تاريخ الاستحقاق", or_dash(debt.due_date)}, {u"الحالة", status_label_ar(debt.status)},
        {u"تاريخ الطباعة", when(printed_at)},
    };
    for (const auto& [label, value] : facts)
        body += QStringLiteral("<tr><td width=\"35%\"><b>%1</b></td><td>%2</td></tr>")
                    .arg(QString::fromUtf16(label), esc(value));
    body += QStringLiteral("</table><br/>");

    body += table_open();
    body += header_row({QStringLiteral("التاريخ"), QStringLiteral("الطريقة"),
                        QStringLiteral("المبلغ"), QStringLiteral("ملاحظات")});
    // With no payments, a single spanning row says so and the loop below adds nothing.
    if (payments.isEmpty()) body += empty_row(4, QStringLiteral("لا توجد مدفوعات مسجلة"));
    for (const DebtPayment& p : payments)
        body += cells({p.created_at.left(10), method_label_ar(p.method), amount(p.amount, store),
                       or_dash(p.notes)});
    body += QStringLiteral("</table><br/>");

    body += table_open();
    // The totals come from the debt row's stored original, paid and remaining amounts; they are
    // not recomputed from the payments listed above.
    body += QStringLiteral("<tr><td width=\"35%\"><b>المبلغ الكلي</b></td><td>%1</td></tr>")
                .arg(esc(amount(debt.original_amount, store)));
    body += QStringLiteral("<tr><td><b>إجمالي المدفوع</b></td><td>%1</td></tr>")
                .arg(esc(amount(debt.paid_amount, store)));
    body += QStringLiteral("<tr bgcolor=\"%1\"><td><b>المتبقي</b></td><td><b>%2</b></td></tr>")
                .arg(kPaleRed, esc(amount(debt.remaining_amount, store)));
    body += QStringLiteral("</table><br/><br/><div>توقيع المستلم: ____________________</div>");
    return document(body);
}

QString build_debts_report_html(const QList<Debt>& list, const std::optional<DebtSummary>& summary,
                                const QString& filter_note, const receipt::StoreInfo& store,
                                const QString& printed_at) {
    QString body =
        head(store, QStringLiteral("تقرير الديون والمديونيات"), QStringLiteral("DEBTS REPORT"));
    // The record count is list.size(), meaning the rows passed in, not every debt in the database.
    body += QStringLiteral(
                "<table width=\"100%\" style=\"font-size:9pt;\"><tr><td>تاريخ الطباعة: %1</td>"
                "<td align=\"left\">عدد السجلات: %2</td></tr>")
                .arg(esc(when(printed_at)), QString::number(list.size()));
    if (!filter_note.isEmpty())
        body += QStringLiteral("<tr><td colspan=\"2\">التصفية: %1</td></tr>").arg(esc(filter_note));
    body += QStringLiteral("</table><br/>");

    // When the summary could not be read, its table is left out entirely rather than printed as
    // zeros.
    if (summary) {
        body += table_open();
        body += header_row({QStringLiteral("ديون العملاء"), QStringLiteral("ديون الموردين"),
                            QStringLiteral("ديون متأخرة"), QStringLiteral("تستحق هذا الشهر")});
        body +=
            cells({amount(summary->total_receivable, store), amount(summary->total_payable, store),
                   QString::number(summary->overdue_count), QString::number(summary->month_due)});
        body += QStringLiteral("</table><br/>");
    }

    body += table_open();
    body += header_row({QStringLiteral("الاسم"), QStringLiteral("النوع"), QStringLiteral("المبلغ"),
                        QStringLiteral("المدفوع"), QStringLiteral("المتبقي"),
                        QStringLiteral("الاستحقاق"), QStringLiteral("الحالة")});
    if (list.isEmpty()) body += empty_row(7, QStringLiteral("لا توجد سجلات"));
    // A default-constructed Money is zero. It sums the remaining amounts of the listed rows only:
    // rows with 100 and 250 remaining give a total of 350.
    Money remaining;
    for (const Debt& d : list) {
        remaining += d.remaining_amount;
        // The row amounts use fmt_num without the currency; only the final total carries it. Index
        // 4, the remaining column, is bold.
        body += cells({d.party_name, kind_label_ar(d.debt_type), fmt_num(d.original_amount),
                       fmt_num(d.paid_amount), fmt_num(d.remaining_amount), or_dash(d.due_date),
                       status_label_ar(d.status)},
                      4);
    }
    // The total row spans 4 + 3 columns to match the 7-column header above.
    body += QStringLiteral(
                "<tr bgcolor=\"%1\"><td colspan=\"4\"><b>إجمالي المتبقي</b></td>"
                "<td colspan=\"3\"><b>%2</b></td></tr>")
                .arg(kPaleRed, esc(amount(remaining, store)));
    body += QStringLiteral("</table>");
    return document(body);
}

namespace {
ThermalBuilders& builders() {
    // Created on the first call with empty std::function members, so available() stays false until
    // set_thermal_builders() runs.
    static ThermalBuilders b;
    return b;
}
}  // namespace

void set_thermal_builders(ThermalBuilders b) { builders() = std::move(b); }
const ThermalBuilders& thermal_builders() { return builders(); }

}  // namespace debts
