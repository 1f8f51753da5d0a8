#include "utils/printing/receipt_image.h"

#include "core/config.h"
#include "core/db/db.h"
#include "core/settings/settings.h"
#include "core/text/names.h"
#include "utils/format/format.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace receipt {

namespace {

QString ar(const char16_t* text) { return QString::fromUtf16(text); }

// What the customer paid with: the method's label, or its code for a
// shop-defined method.
QString payment_label(const QString& method) { return PAYMENT_LABELS.label(method); }

// The same inside a line of plain text: a shop-defined code is the shop's
// own text and is isolated like a name.
QString payment_label_in_text(const QString& method) {
    return PAYMENT_LABELS.contains(method) ? payment_label(method) : text::isolate(method);
}

// How a line reads on the receipt. A line sold in a packaging unit (a box of
// 12) is counted in that unit at that unit's price, and its name says what the
// unit holds: "Juice  [box × 12]", 2 × 10.005 = 20.010. Its stored quantity
// is in base units (24) and its stored price is per base unit, which would
// read as 24 boxes, or as 24 × 0.834 not making 20.010.
struct LineText {
    QString name;
    QString quantity;
    Money price;
};

// "2", or "1.425 كغ" for a line sold by a unit of measure. In plain text the
// unit is isolated: an Arabic unit would otherwise turn the whole line right
// to left and reverse the order of its figures.
LineText line_text(const SaleItem& item, bool isolate = false) {
    const QString unit = item.unit.trimmed();
    const auto shown = [&](const QString& s) { return isolate ? text::isolate(s) : s; };
    if (item.in_packaging_unit()) {
        const Qty units = item.quantity.mul_div(Qty::whole(1), item.qty_in_base);
        if (units > Qty()) {
            const QString per = item.qty_in_base.is_whole() ? item.qty_in_base.text(0)
                                                            : fmt_qty_s(item.qty_in_base);
            const QString bracket =
                QStringLiteral("  [") + unit + QStringLiteral(" × ") + per + QLatin1Char(']');
            // The unit's price as charged: the line's amount before its own
            // discount, per unit sold.
            const Money price = (item.subtotal + item.discount).mul_div(Qty::whole(1), units);
            return {shown(item.product_name + bracket), fmt_qty_s(units), price};
        }
    }
    QString q = fmt_qty_s(item.quantity);
    if (!unit.isEmpty()) q += QLatin1Char(' ') + shown(unit);
    return {shown(item.product_name), q, item.unit_price};
}

// Number of characters as a reader counts them (code points, not UTF-16 units).
int char_count(const QString& s) {
    int n = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ++i;
        ++n;
    }
    return n;
}

// Characters a reader sees: direction controls take no room.
int shown_length(const QString& s) { return char_count(text::without_bidi_controls(s)); }

// The text padded with blanks on both sides to `width` characters; an odd
// blank goes to the right when the width is even, to the left when it is odd.
// Longer texts come back unchanged.
QString centred(const QString& text, int width) {
    const int margin = width - char_count(text);
    if (margin <= 0) return text;
    const int left = margin / 2 + (margin & width & 1);
    return QString(left, QLatin1Char(' ')) + text + QString(margin - left, QLatin1Char(' '));
}

}  // namespace

StoreInfo StoreInfo::from_settings(const AppSettings& settings) {
    StoreInfo s;
    s.name = settings.store_name;
    s.address = settings.store_address;
    s.phone = settings.store_phone;
    if (!settings.currency.trimmed().isEmpty()) s.currency = settings.currency.trimmed();
    return s;
}

QString default_footer() { return ar(u"شكراً لزيارتكم"); }

RenderResult render_receipt_image(const Sale& sale, const StoreInfo& store, const QString& footer,
                                  bool copy) {
    ReceiptCanvas c(PAPER_WIDTH);
    if (copy) c.center(COPY_MARK.toString(), FS_LARGE, true);
    c.div(true);
    c.center(store.name, FS_STORE, true);
    if (!store.address.isEmpty()) c.center(store.address, FS_SMALL);
    if (!store.phone.isEmpty()) c.center(store.phone, FS_SMALL);
    c.div(true);
    c.space();

    c.split(ar(u"رقم الفاتورة:"), sale.sale_number);
    c.split(ar(u"التاريخ:"), fmt_datetime(sale.created_at));
    if (!sale.cashier_name.isEmpty()) c.split(ar(u"الكاشير:"), sale.cashier_name);
    if (!sale.customer_name.isEmpty()) c.split(ar(u"العميل:"), sale.customer_name);

    c.div();
    c.table_header();
    c.div();
    int number = 0;
    for (const SaleItem& item : sale.items) {
        const LineText line = line_text(item);
        c.table_row(QString::number(++number), line.name, fmt_num(line.price), line.quantity,
                    fmt_num(item.subtotal));
        // Without it, quantity × price would not match the line's amount.
        if (item.discount > Money())
            c.split(ar(u"  خصم السطر:"), QStringLiteral("- ") + fmt_num(item.discount), FS_SMALL);
    }

    c.div();
    c.space(true);
    c.split(ar(u"المجموع الفرعي:"), fmt_num(sale.subtotal));
    if (sale.discount_amount > Money())
        c.split(ar(u"الخصم:"), QStringLiteral("- ") + fmt_num(sale.discount_amount));
    if (sale.tax_amount > Money()) c.split(ar(u"الضريبة:"), fmt_num(sale.tax_amount));

    c.div(true);
    c.split(ar(u"الإجمالي:"), fmt_num(sale.total_amount) + QLatin1Char(' ') + store.currency,
            FS_LARGE, true);
    c.div(true);
    c.space(true);

    for (const PaymentLine& p : sale.payments)
        c.split(payment_label(p.method) + QLatin1Char(':'), fmt_num(p.amount));
    if (sale.change_amount > Money()) c.split(ar(u"الفكة:"), fmt_num(sale.change_amount));

    c.space();
    c.div();
    c.center(footer, FS_NORMAL);
    c.div();
    c.space();
    return c.render();
}

QString mark_as_copy(const QString& receipt_text, int width) {
    return centred(COPY_MARK.toString(), std::max(width, 1)) + QLatin1Char('\n') + receipt_text;
}

QHash<QString, QStringList> sold_serials(const Sale& sale) {
    QHash<QString, QStringList> out;
    QStringList uuids;
    for (const SaleItem& item : sale.items)
        if (!item.uuid.isEmpty() && !uuids.contains(item.uuid)) uuids << item.uuid;
    // Never create a database file just to find that it holds no serials.
    if (uuids.isEmpty() || !QFile::exists(config::paths().db_path)) return out;
    try {
        db::Conn c = db::get_connection();
        constexpr int CHUNK = 500;  // well under SQLite's bound-parameter limit
        for (int start = 0; start < uuids.size(); start += CHUNK) {
            const QStringList part = uuids.mid(start, CHUNK);
            QStringList marks;
            QVariantList params;
            for (const QString& u : part) {
                marks << QStringLiteral("?");
                params << u;
            }
            const db::Rows rows = c.query(
                QStringLiteral("SELECT sis.sale_item_uuid, ps.serial FROM sale_item_serials sis"
                               " JOIN product_serials ps ON ps.uuid = sis.serial_uuid"
                               " WHERE sis.sale_item_uuid IN (%1)"
                               " ORDER BY sis.created_at, sis.rowid")
                    .arg(marks.join(QLatin1Char(','))),
                params);
            for (const db::Row& r : rows) out[r.text(0)] << r.text(1);
        }
    } catch (const std::exception& e) {
        // The receipt prints without serials rather than not at all.
        std::fprintf(stdout, "[printing] serial numbers of sale %s not read: %s\n",
                     sale.sale_number.toUtf8().constData(), e.what());
        return {};
    }
    return out;
}

QString build_receipt_text(const Sale& sale, const StoreInfo& store, const QString& footer,
                           int width) {
    return build_receipt_text(sale, sold_serials(sale), store, footer, width);
}

QString build_receipt_text(const Sale& sale, const QHash<QString, QStringList>& serials,
                           const StoreInfo& store, const QString& footer, int width) {
    const int w = std::max(width, 1);
    const QString equals(w, QLatin1Char('='));
    const QString dashes(w, QLatin1Char('-'));
    QStringList lines;

    lines << equals << centred(store.name, w) << equals << QString();
    if (!store.address.isEmpty()) lines << centred(store.address, w);
    if (!store.phone.isEmpty()) lines << centred(store.phone, w);
    lines << ar(u"رقم الفاتورة: ") + sale.sale_number;
    lines << ar(u"التاريخ: ") + fmt_datetime(sale.created_at);
    // Names (and units, and a shop's own payment codes) are isolated in
    // every line they share with other text: a name holding a right-to-left
    // override, or an Arabic name at the start of a line, would otherwise
    // reorder the figures beside it.
    if (!sale.cashier_name.isEmpty()) lines << ar(u"الكاشير: ") + text::isolate(sale.cashier_name);
    if (!sale.customer_name.isEmpty()) lines << ar(u"العميل: ") + text::isolate(sale.customer_name);
    lines << dashes;

    for (const SaleItem& item : sale.items) {
        const LineText line = line_text(item, true);
        const QString& name = line.name;
        // A line discount is written into the line, so quantity × price −
        // discount reads as the amount beside it.
        const QString less =
            item.discount > Money() ? QStringLiteral(" - ") + fmt_num(item.discount) : QString();
        const QString detail =
            QStringLiteral("%1 x %2%3 = %4")
                .arg(line.quantity, fmt_num(line.price), less, fmt_num(item.subtotal));
        const int blanks = std::max(1, w - shown_length(name) - shown_length(detail));
        lines << name + QString(blanks, QLatin1Char(' ')) + detail;
        if (item.uuid.isEmpty()) continue;
        for (const QString& serial : serials.value(item.uuid))
            lines << QStringLiteral("  IMEI/SN: ") + serial;
    }

    lines << dashes;
    lines << ar(u"المجموع الفرعي: ") + fmt_num(sale.subtotal);
    if (sale.discount_amount > Money()) lines << ar(u"الخصم: -") + fmt_num(sale.discount_amount);
    if (sale.tax_amount > Money()) lines << ar(u"الضريبة: ") + fmt_num(sale.tax_amount);

    lines << equals;
    lines << ar(u"الإجمالي: ") + fmt_num(sale.total_amount) + QLatin1Char(' ') + store.currency;
    lines << equals;

    for (const PaymentLine& p : sale.payments)
        lines << payment_label_in_text(p.method) + QStringLiteral(": ") + fmt_num(p.amount);
    if (sale.change_amount > Money()) lines << ar(u"الفكة: ") + fmt_num(sale.change_amount);

    lines << QString() << dashes << centred(footer, w) << dashes << QString();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace receipt
