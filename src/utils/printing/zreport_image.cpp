/*
 * Draws the end-of-shift Z report on a ReceiptCanvas and saves it as a PNG. render_zreport_image
 * reads the shift, its totals, the treasury map and the top products of a shifts::ZReport, adds
 * optional sections only when they hold figures, and renders once at the end. save_zreport_image
 * draws the report, creates the receipts folder and writes the picture under a name that
 * zreport_file_name builds from the shift number. Each failure it catches comes back in the
 * returned error instead of an exception.
 */
#include "utils/printing/zreport_image.h"

#include "core/clock.h"
#include "core/config.h"
#include "utils/format/format.h"

#include <QDir>
#include <QSaveFile>

#include <exception>

namespace receipt {
namespace {

QString ar(const char16_t* text) { return QString::fromUtf16(text); }

// Reads one treasury figure by key. A missing or null value, or one whose conversion throws,
// counts as zero, so a sparse map still draws.
Money treasury_amount(const QVariantMap& t, const char* key) {
    const QVariant v = t.value(QString::fromLatin1(key));
    if (!v.isValid() || v.isNull()) return Money();
    try {
        return Money::from_double(v.toDouble());
    } catch (const std::exception&) {
        return Money();
    }
}

// Present and non-null is enough, so a stored zero still counts as given; this is how a counted
// drawer of 0 is told apart from no count at all.
bool has(const QVariantMap& t, const char* key) {
    const QVariant v = t.value(QString::fromLatin1(key));
    return v.isValid() && !v.isNull();
}

// A sign stays before its figure inside a right-to-left line.
const QChar kLeftToRight(0x200E);

// "+2.000" for a surplus or none, "-0.250" for a shortfall.
QString signed_amount(Money m, const QString& currency) {
    // Zero takes the plus and reads as no shortfall; a negative amount gets no "+" here, so its
    // minus comes from the formatted figure.
    return kLeftToRight + (m >= Money() ? QStringLiteral("+") : QString()) +
           fmt_amount(m, currency);
}

}  // namespace

RenderResult render_zreport_image(const shifts::ZReport& z, const StoreInfo& store,
                                  const QString& printed_at) {
    const QString cur = store.currency;
    // Every figure starts with the left-to-right mark, so its digits and currency keep their order
    // inside the Arabic lines.
    const auto amount = [&](Money m) { return kLeftToRight + fmt_amount(m, cur); };
    const shifts::Shift& s = z.shift;
    const shifts::ZTotals& t = z.totals;

    ReceiptCanvas c(PAPER_WIDTH);
    c.center(store.name.isEmpty() ? QStringLiteral("Davo") : store.name, FS_LARGE, true);
    if (!store.address.isEmpty()) c.center(store.address, FS_SMALL);
    if (!store.phone.isEmpty()) c.center(store.phone, FS_SMALL);
    c.div(true);
    c.center(ar(u"تقرير إغلاق الوردية"), FS_NORMAL, true);
    c.center(QStringLiteral("Z-REPORT"), FS_SMALL);
    c.div();

    c.split(ar(u"رقم الوردية"), s.shift_number);
    c.split(ar(u"الكاشير"), s.user_name.isEmpty() ? QStringLiteral("—") : s.user_name);
    c.split(ar(u"وقت الفتح"), fmt_datetime(s.opened_at));
    // An open shift, or a closed one without a close time, shows a dash instead of a date.
    c.split(ar(u"وقت الإغلاق"),
            s.is_open() || s.closed_at.isEmpty() ? QStringLiteral("—") : fmt_datetime(s.closed_at));
    // An empty printed_at means now, in local time.
    c.split(ar(u"تاريخ الطباعة"), printed_at.isEmpty() ? clock_::now_utc().toLocalTime().toString(
                                                             QStringLiteral("dd/MM/yyyy  HH:mm"))
                                                       : printed_at);
    // The first and last invoice lines are drawn together, only when the totals carry a first sale
    // number.
    if (!t.first_sale_number.isEmpty()) {
        c.split(ar(u"أول فاتورة"), t.first_sale_number);
        c.split(ar(u"آخر فاتورة"), t.last_sale_number);
    }
    c.div();

    c.center(ar(u"ملخص المبيعات"), FS_NORMAL, true);
    c.div();
    c.split(ar(u"عدد الفواتير"), QString::number(t.sales_count));
    c.split(ar(u"إجمالي المبيعات"), amount(t.total_amount));
    if (t.total_discount > Money()) c.split(ar(u"إجمالي الخصومات"), amount(t.total_discount));
    if (t.tax_total > Money()) c.split(ar(u"الضريبة المحصلة"), amount(t.tax_total));
    if (t.returns_total > Money()) c.split(ar(u"إجمالي المرتجعات"), amount(t.returns_total));
    if (t.voided_count > 0)
        c.split(ar(u"فواتير ملغاة"),
                QStringLiteral("%1  ×  ").arg(t.voided_count) + amount(t.voided_amount));
    c.div(true);
    // Net sales subtract only returns: 120.000 sold with 15.000 returned reads 105.000. Discounts
    // and voided sales are shown above but not taken off again.
    c.split(ar(u"صافي المبيعات"), amount(t.total_amount - t.returns_total), FS_NORMAL, true);
    c.div(true);

    // The payment section is drawn only when some method has a positive amount; methods at zero or
    // below are skipped in the listing too.
    bool any_method = false;
    for (auto it = t.payment_methods.cbegin(); it != t.payment_methods.cend(); ++it)
        any_method = any_method || it.value() > Money();
    if (any_method) {
        c.space();
        c.center(ar(u"طرق الدفع"), FS_NORMAL, true);
        c.div();
        for (auto it = t.payment_methods.cbegin(); it != t.payment_methods.cend(); ++it)
            if (it.value() > Money()) c.split(PAYMENT_LABELS.label(it.key()), amount(it.value()));
        c.div();
    }

    c.space();
    c.center(ar(u"جرد الدرج"), FS_NORMAL, true);
    c.div();
    c.split(ar(u"النقد الافتتاحي"), amount(s.opening_cash));
    c.split(ar(u"المتوقع في الدرج"), amount(s.expected_cash));
    // An open shift has no count yet, so the counted cash and its difference appear only after
    // closing.
    if (!s.is_open()) {
        c.split(ar(u"المعدود فعلياً"), amount(s.closing_cash));
        c.split(ar(u"الفارق"), signed_amount(s.difference, cur), FS_NORMAL, true);
    }
    c.div();

    const QVariantMap& cash_session = z.treasury;
    if (!cash_session.isEmpty()) {
        c.space();
        c.center(ar(u"ملخص الخزينة"), FS_NORMAL, true);
        c.div();
        c.split(ar(u"رصيد البداية"), amount(treasury_amount(cash_session, "opening")));
        c.split(ar(u"نقد من مبيعات"), amount(treasury_amount(cash_session, "sales")));
        // Money in shown when there was some, money out with a minus.
        const auto line_if_any = [&](const char16_t* label, const char* key, bool out) {
            const Money m = treasury_amount(cash_session, key);
            if (m > Money())
                c.split(ar(label),
                        (out ? kLeftToRight + QStringLiteral("- ") : QString()) + amount(m));
        };
        line_if_any(u"تحصيل ديون", "collected", false);
        line_if_any(u"إيداعات", "deposits", false);
        line_if_any(u"مرتجعات نقدية", "returns", true);
        line_if_any(u"مصروفات", "expenses", true);
        line_if_any(u"سحوبات", "withdrawals", true);
        c.div(true);
        c.split(ar(u"المتوقع في الدرج"), amount(treasury_amount(cash_session, "expected")),
                FS_NORMAL, true);
        // The expected balance always prints, as zero if absent. The counted amount and its
        // difference need an "actual" entry.
        if (has(cash_session, "actual")) {
            c.split(ar(u"الفعلي (معدود)"), amount(treasury_amount(cash_session, "actual")));
            c.split(ar(u"الفارق"), signed_amount(treasury_amount(cash_session, "difference"), cur));
        }
        c.div();
    }

    if (!z.top_products.isEmpty()) {
        c.space();
        c.center(ar(u"أكثر المنتجات مبيعاً"), FS_NORMAL, true);
        c.div();
        // At most the first five products, in the order the report lists them.
        for (int i = 0; i < std::min<int>(5, z.top_products.size()); ++i) {
            const shifts::TopProduct& p = z.top_products.at(i);
            c.split(p.product_name, fmt_qty_s(p.qty) + QStringLiteral(" × ") + amount(p.total));
        }
        c.div();
    }

    c.space();
    c.center(ar(u"توقيع الكاشير"), FS_SMALL);
    c.space();
    c.center(QStringLiteral("_ _ _ _ _ _ _ _ _ _ _ _ _ _ _"), FS_SMALL);
    c.space();
    c.div(true);
    c.center(ar(u"نهاية التقرير"), FS_SMALL);
    c.space();
    return c.render();
}

// Keeps ASCII letters, digits, "_" and "-" and turns every other character into "_". "MAIN/7 ص"
// gives "zreport_MAIN_7__.png", and an empty number gives "zreport_.png".
QString zreport_file_name(const QString& shift_number) {
    QString safe;
    for (const char32_t ch : shift_number.toUcs4()) {
        // Checked before appending, so the kept part never exceeds 64 characters.
        if (safe.size() >= 64) break;
        const bool plain = (ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z') ||
                           (ch >= U'0' && ch <= U'9') || ch == U'_' || ch == U'-';
        safe += plain ? QChar(static_cast<char16_t>(ch)) : QChar(u'_');
    }
    return QStringLiteral("zreport_") + safe + QStringLiteral(".png");
}

SavedPicture save_zreport_image(const shifts::ZReport& report, const StoreInfo& store) {
    SavedPicture out;
    try {
        const RenderResult drawn = render_zreport_image(report, store);
        if (!drawn.ok()) {
            out.error = drawn.error;
            return out;
        }
        const QString folder = config::paths().receipts_dir;
        if (!QDir().mkpath(folder)) {
            out.error = QStringLiteral("cannot create %1").arg(folder);
            return out;
        }
        const QString path = QDir(folder).filePath(zreport_file_name(report.shift.shift_number));
        // QSaveFile replaces the target only on commit, so a failed write leaves any earlier
        // report file as it was.
        QSaveFile file(path);
        // The one-bit picture is saved as 24-bit colour. Opening, encoding and committing fail
        // into the same error path.
        if (!file.open(QIODevice::WriteOnly) ||
            !drawn.image.convertToFormat(QImage::Format_RGB888).save(&file, "PNG") ||
            !file.commit()) {
            out.error = file.errorString();
            return out;
        }
        out.path = path;
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}

}  // namespace receipt
