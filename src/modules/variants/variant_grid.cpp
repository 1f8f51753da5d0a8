/*
 * Builds a rows × columns grid of variant names from two typed axes and, for each cell, either
 * creates a variant or tops up the stock of an existing one with that name. split_axis turns typed
 * text into entries, preview crosses the entries into cells, and combination_name names each cell.
 * generate matches those names against existing_names and calls _adjust_variant_stock or
 * _add_variant. Each cell runs in its own transaction, so a failed cell is recorded and cells
 * already written stay written.
 */
#include "modules/variants/variant_grid.h"

#include "core/errors.h"
#include "core/money/checked.h"
#include "core/records.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/variants/variants.h"

#include <QRegularExpression>

namespace variants::grid {
namespace {

// Order and duplicates are kept; only entries blank after trimming are dropped.
QStringList trimmed(const QStringList& list) {
    QStringList out;
    for (const QString& s : list)
        if (const QString t = s.trimmed(); !t.isEmpty()) out << t;
    return out;
}

}  // namespace

bool enabled() { return get_settings()->cap_variant_grid; }

// Example: "S, M،L" becomes "S  M L" and then [S, M, L]. The regex is static, so it is compiled
// once.
QStringList split_axis(const QString& text) {
    QString t = text;
    t.replace(u',', u' ').replace(QChar(0x060C), u' ');
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return t.split(blanks, Qt::SkipEmptyParts);
}

// Example: ("M ", "") gives "M", and ("", "") gives an empty name.
QString combination_name(const QString& first, const QString& second) {
    const QString a = first.trimmed();
    const QString b = second.trimmed();
    if (!a.isEmpty() && !b.isEmpty()) return a + QStringLiteral(" / ") + b;
    return a.isEmpty() ? b : a;
}

// Inactive variants are included, so generate tops them up instead of creating a duplicate name.
// If two variants share a trimmed display name, the later one in list order overwrites the earlier
// in the hash.
QHash<QString, QString> existing_names(const QString& product_uuid) {
    QHash<QString, QString> out;
    for (const Variant& v : list_variants(product_uuid, true))
        out.insert(v.display_name().trimmed(), v.uuid);
    return out;
}

// Duplicate entries are not removed, so a row typed twice yields its cells twice.
QList<Cell> preview(const QStringList& rows_in, const QStringList& columns_in) {
    const QStringList rows = trimmed(rows_in);
    const QStringList columns = trimmed(columns_in);
    QList<Cell> out;
    if (columns.isEmpty()) {
        for (const QString& r : rows) out.append({r, QString()});
    } else if (rows.isEmpty()) {
        for (const QString& c : columns) out.append({QString(), c});
    } else {
        for (const QString& r : rows)
            for (const QString& c : columns) out.append({r, c});
    }
    return out;
}

// The role check comes first, then the product is read on a plain connection. Every refusal below
// throws before any write.
GridResult generate(const QString& product_uuid, const QStringList& rows,
                    const QStringList& columns, const QHash<Cell, Qty>& quantities,
                    std::optional<Money> price, std::optional<Money> cost, int low_stock_alert) {
    session().require_role(QStringLiteral("manager"));
    const auto product = [&]() -> std::optional<Product> {
        db::Conn c = db::get_connection();
        const auto r =
            c.query_one(QStringLiteral("SELECT * FROM products WHERE uuid = ? AND is_deleted = 0"),
                        {product_uuid});
        if (!r) return std::nullopt;
        return Product::from_row(*r);
    }();
    if (!product) throw AppError(QStringLiteral("الصنف غير موجود / No such product"));
    const QList<Cell> cells = preview(rows, columns);
    if (cells.isEmpty())
        throw AppError(
            QStringLiteral("أدخل مقاسات أو ألوان على الأقل / Enter at least one row or column"));
    // Example: 15 rows × 14 columns make 210 cells, more than 200, so the whole grid is refused.
    if (cells.size() > MAX_CELLS)
        throw AppError(QStringLiteral("عدد التركيبات %1 أكبر من %2 / %1 combinations are more than"
                                      " the %2 a grid may make")
                           .arg(cells.size())
                           .arg(MAX_CELLS));

    const Money unit_price = price.value_or(product->price);
    const Money unit_cost = cost.value_or(product->cost);
    GridResult result;
    QHash<QString, QString> existing = existing_names(product_uuid);
    for (const Cell& cell : cells) {
        const QString name = combination_name(cell.first, cell.second);
        // Cells missing from `quantities` get Qty(), zero. Cells are trimmed, so keys must be
        // trimmed too in order to match.
        const Qty quantity = quantities.value(cell);
        try {
            if (const auto found = existing.constFind(name); found != existing.cend()) {
                // An existing combination with zero or negative quantity is skipped and counted
                // nowhere.
                if (quantity <= Qty()) continue;
                checked_amounts([&] {
                    db::transaction([&](db::Conn& c) {
                        const auto r = c.query_one(
                            QStringLiteral("SELECT * FROM product_variants WHERE uuid = ?"),
                            {*found});
                        if (!r) throw AppError(QStringLiteral("المتغيّر غير موجود"));
                        _adjust_variant_stock(c, Variant::from_row(*r), quantity,
                                              QStringLiteral("grid"));
                    });
                });
                ++result.topped_up;
                continue;
            }
            // A negative quantity for a new cell becomes zero opening stock through the std::max
            // below.
            const QString uuid = checked_amounts([&] {
                return db::transaction([&](db::Conn& c) {
                    return _add_variant(c, product_uuid,
                                        {.name_ar = name,
                                         .price = unit_price,
                                         .cost = unit_cost,
                                         .low_stock_alert = low_stock_alert,
                                         .initial_stock = std::max(Qty(), quantity),
                                         .name = name});
                });
            });
            existing.insert(name, uuid);  // a name typed twice tops up the first
            ++result.created;
        } catch (const AppError& e) {
            result.failed << name + QStringLiteral(": ") + e.message();
        } catch (const DbError& e) {
            result.failed << name + QStringLiteral(": ") + e.message();
        }
    }
    return result;
}

}  // namespace variants::grid
