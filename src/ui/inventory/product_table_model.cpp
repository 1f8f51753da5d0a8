/*
 * Table model for the products list that reads the catalogue one page at a time. query_ holds the
 * filter, the page size and the position after the last row read. set_filter and reload start
 * again from the first page, and fetchMore appends the next page whenever the view scrolls down
 * while more_ is true. Each page's unit definitions are fetched in one call for all of its
 * products to build the stock text. data answers from the cached lines for the display, tooltip,
 * colour, font, alignment and uuid roles.
 */
#include "ui/inventory/product_table_model.h"

#include "core/i18n/i18n.h"
#include "core/money/money.h"
#include "ui/pos/error_text.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <cmath>

ProductTableModel::ProductTableModel(QObject* parent) : QAbstractTableModel(parent) {
    // Set once here, so every page read asks for at most PAGE_SIZE rows.
    query_.limit = PAGE_SIZE;
}

// Replaces both filter parts and reloads; errors from reading the page reach the caller.
void ProductTableModel::set_filter(const QString& query, const QString& category_uuid) {
    query_.query = query;
    query_.category_uuid = category_uuid;
    reload();
}

// Clearing the cursor makes the read start at the first page. If the read throws, the reset is
// still closed before the exception is passed on, so the view sees an empty model with more_
// false.
void ProductTableModel::reload() {
    query_.after.reset();
    beginResetModel();
    lines_.clear();
    more_ = false;
    try {
        lines_ = read_page();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

// The units lookup is skipped for an empty page. The cursor moves only when rows came back, so an
// empty page leaves it where it was.
QList<ProductTableModel::Line> ProductTableModel::read_page() {
    const inventory::ProductListPage page = inventory::list_products_page(query_);
    QStringList uuids;
    uuids.reserve(page.rows.size());
    for (const auto& r : page.rows) uuids << r.product.uuid;
    const auto units_map =
        uuids.isEmpty() ? QHash<QString, QList<units::ProductUnit>>() : units::get_units_map(uuids);
    QList<Line> out;
    out.reserve(page.rows.size());
    for (const auto& r : page.rows)
        out.append({r, stock_text(units_map.value(r.product.uuid), r.stock)});
    more_ = page.more;
    if (!page.rows.isEmpty()) query_.after = page.last;
    return out;
}

// With no units the text is the stock as a count of pieces. Otherwise each breakdown level of at
// least 0.01 appears as amount and unit, joined by " | ". If every level is dropped, the whole
// stock is shown with the first unit's display name.
QString ProductTableModel::stock_text(const QList<units::ProductUnit>& units, Qty stock) {
    if (units.isEmpty())
        return i18n::tr(QStringLiteral("inv.n_pieces"), {{QStringLiteral("n"), stock.text(0)}});
    QStringList parts;
    for (const units::StockLevel& level : units::stock_breakdown(units, stock))
        if (level.qty >= Qty::from_units(Qty::SCALE / 100))  // levels under 0.01 are left out
            parts << level.qty.text(0) + QLatin1Char(' ') + level.unit;
    if (parts.isEmpty()) parts << stock.text(0) + QLatin1Char(' ') + units.first().display_name();
    return parts.join(QStringLiteral(" | "));
}

// Red at zero or below, amber when the product counts the stock as low, green otherwise.
QString ProductTableModel::stock_color(const Product& product, Qty stock) {
    if (stock <= Qty()) return QStringLiteral("#DC2626");
    if (product.is_low_stock(stock)) return QStringLiteral("#D97706");
    return QStringLiteral("#059669");
}

// A flat table: any valid parent has no rows.
int ProductTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int ProductTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Returns null for a row outside the loaded lines.
const inventory::ProductListRow* ProductTableModel::row_at(int row) const {
    return row >= 0 && row < lines_.size() ? &lines_.at(row).row : nullptr;
}

QVariant ProductTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    const Line& line = lines_.at(index.row());
    const Product& p = line.row.product;
    switch (role) {
        // Tooltips repeat the cell text, so a cut-off cell can still be read in full.
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            switch (index.column()) {
                case Name:
                    return p.display_name();
                case Barcode:
                    return p.barcode.isEmpty() ? QStringLiteral("—") : p.barcode;
                case Price:
                    return p.price.text(3);
                case Cost:
                    return p.cost.text(3);
                case Stock:
                    return line.stock;
                case CategoryName:
                    return p.category_name.isEmpty() ? QStringLiteral("—") : p.category_name;
                default:
                    return {};
            }
        case Qt::ForegroundRole:
            switch (index.column()) {
                case Price:
                    return QColor(QStringLiteral("#059669"));
                case Cost:
                    return QColor(QStringLiteral("#D97706"));
                case Stock:
                    // The colour comes from the stock quantity, not from the text built for
                    // display.
                    return QColor(stock_color(p, line.row.stock));
                default:
                    return {};
            }
        case Qt::FontRole:
            if (index.column() == Name) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeading);
        // The product uuid, answered for every column of the row.
        case UuidRole:
            return p.uuid;
        default:
            return {};
    }
}

QVariant ProductTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeading);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case Name:
            return i18n::tr(QStringLiteral("common.name"));
        case Barcode:
            return i18n::tr(QStringLiteral("common.barcode"));
        case Price:
            return i18n::tr(QStringLiteral("common.price"));
        case Cost:
            return i18n::tr(QStringLiteral("common.cost"));
        case Stock:
            return i18n::tr(QStringLiteral("inv.stock"));
        case CategoryName:
            return i18n::tr(QStringLiteral("inv.category"));
        default:
            return {};
    }
}

// The view asks this when it scrolls near the end; only the root has more to fetch.
bool ProductTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && more_;
}

void ProductTableModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !more_) return;
    QList<Line> next;
    try {
        next = read_page();
    } catch (const std::exception& e) {
        more_ = false;  // the view stops asking; the screen's reload tries again
        Q_EMIT load_failed(pos_ui::error_text(e));
        return;
    }
    // An empty page inserts nothing; read_page has already set more_ from the page.
    if (next.isEmpty()) return;
    const int first = static_cast<int>(lines_.size());
    // New rows go after the existing ones: for example, with 200 lines loaded and 200 new ones,
    // rows 200 to 399 are inserted.
    beginInsertRows({}, first, first + static_cast<int>(next.size()) - 1);
    lines_.append(next);
    endInsertRows();
}
