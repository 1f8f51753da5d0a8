/*
 * Builds the reports workbook in two phases: every sheet's rows are first read into memory as
 * text-or-number cells, then written in order through the spreadsheet writer. Each sheet's reader
 * runs inside one guard, so a sheet that throws goes into the result's skipped list with its
 * reason while the others carry on. The export throws only when no sheet could be read at all. The
 * best sellers are fetched once and shared by the two product sheets, and the debts sheet pages
 * through the debt list until a short page ends it.
 */
#include "modules/reports/reports_export.h"

#include "core/errors.h"
#include "modules/debts/debts.h"
#include "modules/spreadsheet/xlsx_writer.h"

#include <QRegularExpression>

#include <exception>
#include <functional>
#include <optional>
#include <variant>

namespace reports {

namespace {

// Every header column gets this width, set as its header cell is written.
constexpr double COLUMN_WIDTH = 18;
// Page size for reading debts; a page shorter than this ends the loop, so a total that is an exact
// multiple of 500 costs one more, empty read.
constexpr int DEBT_PAGE = 500;

// One sheet's rows, read before anything is written: cells are text or numbers.
using Cell = std::variant<QString, double>;
// A sheet held wholly in memory, so a reader that fails midway leaves nothing half-written in the
// file.
struct Sheet {
    QString name;
    QStringList headers;
    QList<QList<Cell>> rows;
};

// Rounds to `decimals` places first, then converts, so a cell carries no more places than its
// column uses (4 for the best sellers' money, 3 for most other sheets).
double num(Money m, int decimals) { return m.rounded(decimals).to_double(); }

// Turns a captured exception into the reason text shown after a skipped sheet's name: an
// AppError's own message, else a standard exception's what(), else a fixed fallback.
QString why(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const AppError& a) {
        return a.message();
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Pages through list_debts with the offset advancing by DEBT_PAGE; a page of fewer rows, an empty
// one included, ends that status's loop. Any failure propagates, so the debts sheet is skipped as
// a whole.
QList<debts::Debt> every_debt() {
    // Outstanding and settled first (newest first), then the cancelled ones.
    QList<debts::Debt> all;
    for (const QString& status : {QString(), QString::fromLatin1(debts::STATUS_CANCELLED)}) {
        for (int offset = 0;; offset += DEBT_PAGE) {
            const auto page =
                debts::list_debts({.status = status, .limit = DEBT_PAGE, .offset = offset});
            all += page;
            if (page.size() < DEBT_PAGE) break;
        }
    }
    return all;
}

}  // namespace

// Each forbidden character becomes "_", then the name is trimmed and cut to 31 characters; a name
// left empty becomes "Sheet". Example: " Q1/Q2 " gives "Q1_Q2".
QString _sheet_name(const QString& name) {
    static const QRegularExpression forbidden(QStringLiteral("[:\\\\/?*\\[\\]]"));
    QString n = name;
    n.replace(forbidden, QStringLiteral("_"));
    n = n.trimmed().left(31);
    return n.isEmpty() ? QStringLiteral("Sheet") : n;
}

ExportResult export_workbook(const QString& path, const QString& date_from, const QString& date_to,
                             const Branch& branch_uuid, const ExportTexts& t) {
    ExportResult result;
    QList<Sheet> sheets;
    // The guard around every sheet's reader: the rows are built before the append, so a reader
    // that throws adds nothing to `sheets` and instead adds "name: reason" to skipped.
    const auto read = [&](const QString& name, const QStringList& headers,
                          const std::function<QList<QList<Cell>>()>& rows) {
        try {
            sheets.append({_sheet_name(name), headers, rows()});
        } catch (...) {
            result.skipped << _sheet_name(name) + QStringLiteral(": ") +
                                  why(std::current_exception());
        }
    };

    // The best sellers are read once for both of their sheets.
    std::optional<QList<ProductFigures>> top;
    // A top_products failure is stored here rather than thrown, so both product sheets report the
    // same failure through `read`, and the cashiers and debts sheets are still attempted.
    std::exception_ptr top_error;
    try {
        top = top_products(date_from, date_to, branch_uuid, TOP_PRODUCTS);
    } catch (...) {
        top_error = std::current_exception();
    }
    // Hands each product sheet the shared list, or rethrows the stored error inside that sheet's
    // guard, so the failure is recorded once per sheet.
    const auto products = [&]() -> const QList<ProductFigures>& {
        if (!top) std::rethrow_exception(top_error);
        return *top;
    };

    read(t.best_sellers, t.best_sellers_headers, [&] {
        QList<QList<Cell>> rows;
        for (const ProductFigures& p : products())
            rows.append({p.product_name, p.total_qty.to_double(), num(p.total_revenue, 4),
                         num(p.total_cost, 4), num(p.gross_profit, 4)});
        return rows;
    });
    read(t.net_profit, t.net_profit_headers, [&] {
        QList<QList<Cell>> rows;
        for (const ProductFigures& p : products()) {
            // Profit ÷ revenue × 100, to 1 decimal: profit 25 on revenue 200 gives 12.5. Zero
            // revenue gives a 0 margin instead of dividing.
            const double margin = p.total_revenue.is_zero()
                                      ? 0.0
                                      : Rate::from_units(p.gross_profit.units())
                                            .mul_div(Rate::whole(100), p.total_revenue, 1)
                                            .to_double();
            rows.append({p.product_name, num(p.total_revenue, 3), num(p.total_cost, 3),
                         num(p.gross_profit, 3), margin});
        }
        return rows;
    });
    read(t.cashiers, t.cashiers_headers, [&] {
        QList<QList<Cell>> rows;
        for (const CashierFigures& c : sales_by_cashier(date_from, date_to, branch_uuid))
            rows.append({c.full_name, double(c.total_sales), num(c.revenue, 4), num(c.avg_sale, 3),
                         num(c.total_discounts, 3)});
        return rows;
    });
    read(t.debts, t.debts_headers, [&] {
        QList<QList<Cell>> rows;
        for (const debts::Debt& d : every_debt())
            rows.append({d.party_name,
                         d.debt_type == QLatin1String(debts::RECEIVABLE) ? t.customer : t.supplier,
                         num(d.original_amount, 3), num(d.paid_amount, 3),
                         num(d.remaining_amount, 3), d.due_date, d.status});
        return rows;
    });

    // Reached only when every reader failed; the message joins all the skip reasons with "; ", and
    // no file is opened.
    if (sheets.isEmpty())
        throw AppError(
            QStringLiteral("تعذرت قراءة بيانات التقارير / The report figures could not be "
                           "read: ") +
            result.skipped.join(QStringLiteral("; ")));

    // The writer opens with the first sheet's name, so add_sheet is called only from the second
    // sheet on.
    spreadsheet::XlsxWriter out(path, sheets.first().name);
    // One bold, centred header style, registered once and reused for every sheet's header row.
    const int head =
        out.add_style({.bold = true, .color = 0xFFFFFF, .fill = 0x3B6FE8, .centred = true});
    for (int s = 0; s < sheets.size(); ++s) {
        const Sheet& sheet = sheets.at(s);
        if (s > 0) out.add_sheet(sheet.name);
        for (int c = 0; c < sheet.headers.size(); ++c) {
            out.set_column_width(c, COLUMN_WIDTH);
            out.write_text(0, c, sheet.headers.at(c), head);
        }
        // Data rows start at row 1, under the header; each cell's variant decides whether it is
        // written as text or as a number.
        for (int r = 0; r < sheet.rows.size(); ++r) {
            const QList<Cell>& row = sheet.rows.at(r);
            for (int c = 0; c < row.size(); ++c) {
                if (const auto* text = std::get_if<QString>(&row.at(c)))
                    out.write_text(r + 1, c, *text);
                else
                    out.write_number(r + 1, c, std::get<double>(row.at(c)));
            }
        }
        // A sheet counts as written only after all its cells have gone to the writer.
        result.written << sheet.name;
    }
    // Writer errors are not caught in this function, so they reach the caller.
    out.close();
    return result;
}

}  // namespace reports
