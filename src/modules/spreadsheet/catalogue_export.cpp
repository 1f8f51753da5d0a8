/*
 * Writes the product catalogue, or an import template, to an .xlsx file through XlsxWriter; both
 * sheets share one header row. export_products needs a manager. It reads every non-deleted
 * product, with its stock in one branch, inside a single read transaction and writes one row per
 * product under a frozen header. It reports progress as it goes and can be cancelled between rows.
 * Both functions turn an XlsxError into an AppError with a bilingual message, and let other errors
 * pass unchanged.
 */
#include "modules/spreadsheet/catalogue_export.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "modules/inventory/internal.h"
#include "modules/spreadsheet/xlsx_writer.h"

#include <cmath>

namespace spreadsheet {
namespace {

// Both sheets use these ten columns in this order, with each width table indexed alongside.
// export_products writes its cells at the same indexes, so adding a column means changing the
// headers, both width tables and the writes together.
const char* const kHeaders[] = {"اسم المنتج", "الاسم (إنجليزي)", "الباركود",    "رمز المنتج",
                                "الفئة",      "سعر البيع",       "سعر التكلفة", "الكمية بالمخزون",
                                "حد التنبيه", "وحدة البيع"};
constexpr double kExportWidths[] = {28, 22, 16, 14, 16, 12, 12, 14, 12, 12};
constexpr double kTemplateWidths[] = {22, 20, 16, 14, 16, 12, 12, 14, 12, 12};
constexpr unsigned kWhite = 0xFFFFFF;

QString failure(const XlsxError& e) {
    return QStringLiteral("تعذّر حفظ الملف / The file could not be saved: ") + e.message();
}

}  // namespace

std::optional<int> export_products(const QString& path, const ExportOptions& options) {
    session().require_role(QStringLiteral("manager"));
    const QString branch = inventory::detail::branch_or_default(options.branch_uuid);
    // With no cancel flag set, the export never stops early; when one is set, it is polled once
    // for each fetched row.
    const auto cancelled = [&] { return options.cancel && options.cancel->load(); };
    try {
        XlsxWriter out(path, QStringLiteral("المنتجات"));
        const int head =
            out.add_style({.bold = true, .color = kWhite, .fill = 0x3B6FE8, .centred = true});
        for (int i = 0; i < 10; ++i) {
            out.set_column_width(i, kExportWidths[i]);
            out.write_text(0, i, QString::fromUtf8(kHeaders[i]), head);
        }
        out.freeze_panes(1, 0);

        // One read over a snapshot of the catalogue, written as it comes.
        db::Conn c = db::get_connection();
        c.exec(QStringLiteral("BEGIN"));  // a consistent count and rows
        // This count and the rows come from the same transaction, so total equals the number of
        // rows the loop writes, and the last progress call reports total of total.
        const qint64 total =
            c.scalar(QStringLiteral("SELECT count(*) FROM products WHERE is_deleted = 0"))
                .toLongLong();
        // The inventory join picks the product's own stock row in this branch (variant_uuid NULL).
        // A product without such a row still appears, because the join is a left join.
        db::Stmt s = c.prepare(QStringLiteral(
            "SELECT p.name, p.name_ar, p.barcode, p.sku, c.name_ar AS category, p.price, p.cost,"
            " p.low_stock_alert, p.base_unit, i.quantity"
            " FROM products p LEFT JOIN categories c ON c.uuid = p.category_uuid"
            " LEFT JOIN inventory i ON i.product_uuid = p.uuid AND i.branch_uuid = ?"
            " AND i.variant_uuid IS NULL"
            " WHERE p.is_deleted = 0 ORDER BY p.name_ar, p.name"));
        s.bind(1, branch);
        int row = 0;
        while (s.step()) {
            if (cancelled()) {
                c.rollback();
                return std::nullopt;  // the writer drops its half-built file
            }
            const db::Row r = s.row();
            // Row 0 holds the header, so the first product lands on row 1, and row ends as the
            // count of products written.
            const int at = ++row;
            const QString name = r.text(QStringLiteral("name"));
            const QString name_ar = r.text(QStringLiteral("name_ar"));
            const QString unit = r.text(QStringLiteral("base_unit"));
            // The first column falls back to the English name when the Arabic one is empty.
            out.write_text(at, 0, name_ar.isEmpty() ? name : name_ar);
            out.write_text(at, 1, name);
            out.write_text(at, 2, r.text(QStringLiteral("barcode")));
            out.write_text(at, 3, r.text(QStringLiteral("sku")));
            out.write_text(at, 4, r.text(QStringLiteral("category")));
            // Through the fixed-point reading, so 2.3 stored as a double is written as 2.3.
            out.write_number(at, 5,
                             Money::from_double(r.real(QStringLiteral("price"))).to_double());
            out.write_number(at, 6, Money::from_double(r.real(QStringLiteral("cost"))).to_double());
            out.write_number(at, 7,
                             Qty::from_double(r.real(QStringLiteral("quantity"))).to_double());
            out.write_number(at, 8,
                             static_cast<double>(r.integer(QStringLiteral("low_stock_alert"))));
            // An empty unit is written as default_base_unit().
            out.write_text(at, 9, unit.isEmpty() ? default_base_unit() : unit);
            // With 1,200 products, progress fires at 500 and 1,000 inside the loop and at 1,200
            // after closing. A catalogue under 500 rows gets only that final call.
            if (options.progress && row % 500 == 0) options.progress(row, total);
        }
        c.rollback();  // read only
        out.close();
        if (options.progress) options.progress(row, total);
        // Returns the number of products written; nothing is returned only on cancellation.
        return row;
    } catch (const XlsxError& e) {
        throw AppError(failure(e));
    }
}

// Unlike the export, this requires no role and reads no data.
void export_template(const QString& path) {
    try {
        XlsxWriter out(path, QStringLiteral("قالب الاستيراد"));
        const int head =
            out.add_style({.bold = true, .color = kWhite, .fill = 0x059669, .centred = true});
        const int note = out.add_style({.italic = true, .color = 0xDC2626});
        for (int i = 0; i < 10; ++i) {
            out.set_column_width(i, kTemplateWidths[i]);
            QString h = QString::fromUtf8(kHeaders[i]);
            // The asterisks on columns 0 and 5 (product name and selling price) mark the required
            // fields that the footnote on row 3 explains.
            if (i == 0 || i == 5) h += QLatin1Char('*');
            out.write_text(0, i, h, head);
        }
        // Row 1 holds a filled-in example product, and row 2 is left blank before the footnote.
        out.write_text(1, 0, QStringLiteral("أرز بسمتي"));
        out.write_text(1, 1, QStringLiteral("Basmati Rice"));
        out.write_text(1, 2, QStringLiteral("4256843006109"));
        out.write_text(1, 3, QStringLiteral("RICE001"));
        out.write_text(1, 4, QStringLiteral("الأرز والمعكرونة"));
        out.write_number(1, 5, 8.0);
        out.write_number(1, 6, 4.0);
        out.write_number(1, 7, 50);
        out.write_number(1, 8, 5);
        out.write_text(1, 9, QStringLiteral("قطعة"));
        out.write_text(3, 0, QStringLiteral("* حقول إلزامية"), note);
        out.close();
    } catch (const XlsxError& e) {
        throw AppError(failure(e));
    }
}

}  // namespace spreadsheet
