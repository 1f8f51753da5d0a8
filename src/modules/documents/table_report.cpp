/*
 * Builds the HTML for a printable table report: a centred store header, a line with the print time
 * and row count, then a bordered table of headers and rows. The rtl flag switches the labels to
 * Arabic and flips both the alignment side and the text direction.
 */
#include "modules/debts/debt_documents.h"
#include "modules/documents/documents.h"

namespace documents {
namespace {

// All caller-supplied text passes through this before it goes into markup, so angle brackets or
// ampersands in a cell show up as plain text.
QString esc(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

QString build_table_report_html(const TableDocument& t) {
    const bool rtl = t.rtl;
    const QString printed_label =
        rtl ? QStringLiteral("تاريخ الطباعة: ") : QStringLiteral("Printed: ");
    const QString count_label = rtl ? QStringLiteral("عدد السجلات: ") : QStringLiteral("Records: ");
    const QString none = rtl ? QStringLiteral("لا توجد سجلات") : QStringLiteral("No records");
    // The record count sits on the side where lines end: left for right-to-left text, right
    // otherwise.
    const QString end_side = rtl ? QStringLiteral("left") : QStringLiteral("right");
    // An empty stored time means the report is being printed now.
    const QString printed = t.printed_at.isEmpty() ? debts::print_time_now() : t.printed_at;
    const QString store_name =
        t.store.name.trimmed().isEmpty() ? QStringLiteral("Davo") : t.store.name;

    QString h = QStringLiteral("<div align=\"center\"><h2 style=\"margin:0;\">%1</h2>")
                    .arg(esc(store_name));
    // The address and the phone each get their own line, but only when non-empty.
    for (const QString& line : {t.store.address, t.store.phone})
        if (!line.isEmpty()) h += QStringLiteral("<div>%1</div>").arg(esc(line));
    h += QStringLiteral("<h3 style=\"margin-top:10px; margin-bottom:2px;\">%1</h3>")
             .arg(esc(t.title));
    if (!t.subtitle.isEmpty())
        h += QStringLiteral("<div style=\"color:#666666; font-size:9pt;\">%1</div>")
                 .arg(esc(t.subtitle));
    h += QStringLiteral("</div><hr/>");

    h += QStringLiteral(
             "<table width=\"100%\" style=\"font-size:9pt;\"><tr><td>%1%2</td>"
             "<td align=\"%3\">%4%5</td></tr>")
             .arg(esc(printed_label), esc(printed), end_side, esc(count_label),
                  QString::number(t.rows.size()));
    if (!t.note.isEmpty())
        h += QStringLiteral("<tr><td colspan=\"2\">%1</td></tr>").arg(esc(t.note));
    h += QStringLiteral("</table><br/>");

    h += QStringLiteral(
        "<table width=\"100%\" border=\"1\" cellpadding=\"5\" cellspacing=\"0\""
        " style=\"border-collapse:collapse; font-size:9pt;\"><thead><tr bgcolor=\"#EEF2F7\">");
    for (const QString& header : t.headers) h += QStringLiteral("<th>%1</th>").arg(esc(header));
    h += QStringLiteral("</tr></thead>");
    // With no rows, a single placeholder cell spans every header column. std::max keeps colspan at
    // least 1, so zero headers give colspan 1 and four headers give 4.
    if (t.rows.isEmpty())
        h += QStringLiteral("<tr><td colspan=\"%1\" align=\"center\">%2</td></tr>")
                 .arg(QString::number(std::max<qsizetype>(1, t.headers.size())), esc(none));
    for (const QStringList& row : t.rows) {
        h += QStringLiteral("<tr>");
        // Each row emits exactly the cells it holds, so its cell count follows the row, not the
        // headers.
        for (const QString& cell : row) h += QStringLiteral("<td>%1</td>").arg(esc(cell));
        h += QStringLiteral("</tr>");
    }
    h += QStringLiteral("</table>");

    // The direction is set on the wrapping div, so the whole body flows right to left when rtl is
    // set.
    return QStringLiteral(
               "<html><head><meta charset=\"utf-8\"/></head><body>"
               "<div dir=\"%1\" style=\"font-family:Tahoma,Arial;\">%2</div></body></html>")
        .arg(rtl ? QStringLiteral("rtl") : QStringLiteral("ltr"), h);
}

}  // namespace documents
