#include "utils/printing/ticket_image.h"

#include "core/clock.h"
#include "utils/format/format.h"

#include <QDateTime>
#include <QTimeZone>

namespace receipt {

namespace {

QString ar(const char16_t* text) { return QString::fromUtf16(text); }

// The hour and minute a ticket shows, in local time: the sale's stored UTC
// time, or now when the sale carries no time of day.
QString ticket_time(const QString& created_at) {
    if (created_at.size() <= 11)
        return clock_::now_utc().toLocalTime().toString(QStringLiteral("HH:mm"));
    // Date and time read apart: as one local time the text could fall in a
    // daylight-saving gap and come out invalid.
    const QDate date = QDate::fromString(created_at.left(10), Qt::ISODate);
    QTime time = QTime::fromString(created_at.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!time.isValid()) time = QTime::fromString(created_at.mid(11, 5), QStringLiteral("HH:mm"));
    if (!date.isValid() || !time.isValid()) return created_at.mid(11, 5);
    return QDateTime(date, time, QTimeZone::utc()).toLocalTime().toString(QStringLiteral("HH:mm"));
}

}  // namespace

RenderResult render_rule_ticket(const Sale& sale, const QList<SaleItem>& lines,
                                const TicketRule& rule, const StoreInfo& store) {
    const bool prep = rule.layout == QLatin1String("prep");
    if (rule.layout == QLatin1String("receipt") && rule.show_prices &&
        lines.size() == sale.items.size()) {
        // The shop's own footer belongs to the receipt printed at the till;
        // routed copies carry the default one.
        return render_receipt_image(sale, store, default_footer());
    }

    ReceiptCanvas c(PAPER_WIDTH);
    if (prep) {
        c.center(rule.label.isEmpty() ? ar(u"طلبية المطبخ") : rule.label, FS_LARGE, true);
        if (!store.name.isEmpty()) c.center(store.name, FS_SMALL);
    } else {
        c.center(store.name.isEmpty() ? QStringLiteral("Davo") : store.name, FS_LARGE, true);
        for (const QString& s : {store.address, store.phone, rule.label})
            if (!s.isEmpty()) c.center(s, FS_SMALL);
    }

    c.div(true);
    c.split(ar(u"رقم الطلبية"), sale.sale_number);
    c.split(ar(u"الوقت"), ticket_time(sale.created_at));
    c.split(ar(u"الكاشير"), sale.cashier_name);
    if (!sale.customer_name.isEmpty()) c.split(ar(u"العميل"), sale.customer_name);

    c.div();
    c.center(prep ? ar(u"الأصناف المطلوبة") : ar(u"الأصناف"), FS_NORMAL, true);
    c.div();

    Money sum;
    for (const SaleItem& line : lines) {
        const QString qty = fmt_qty_s(line.quantity);
        if (rule.show_prices) {
            c.split(line.product_name,
                    QStringLiteral("%1 × %2 %3").arg(qty, fmt_num(line.subtotal), store.currency));
            sum += line.subtotal;
        } else if (rule.show_qty) {
            c.split(line.product_name, QStringLiteral("× ") + qty, FS_LARGE, true);
        } else {
            c.right(line.product_name, FS_NORMAL, true);
        }
    }
    c.div(true);

    if (rule.show_totals && rule.show_prices) {
        c.split(ar(u"الإجمالي"), fmt_num(sum) + QLatin1Char(' ') + store.currency, FS_LARGE, true);
        if (lines.size() < sale.items.size()) c.center(ar(u"إجمالي هذه الأصناف فقط"), FS_SMALL);
        c.div(true);
    }
    if (prep) c.center(ar(u"يُرجى التحضير فوراً"), FS_SMALL);
    c.space();
    return c.render();
}

}  // namespace receipt
