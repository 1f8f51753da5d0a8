/*
 * Imports catalogue rows from a spreadsheet into the products tables. import_products checks the
 * role and the mapping, reads every row, turns the mapped headers into column indexes, then hands
 * the rows to one Importer in batches, each inside its own db::transaction. Importer::row wraps
 * each row in a savepoint so that a refused row is rolled back alone. The updates, stock
 * adjustments and new categories a row produces are held until its batch commits; they are then
 * announced, or forgotten if the transaction throws. run_batch must prepare its statements before
 * row() runs, because row() dereferences them.
 */
#include "modules/spreadsheet/catalogue_import.h"

#include "core/config.h"
#include "core/db/db.h"
#include "core/errors.h"
#include "core/events/events.h"
#include "core/session/session.h"
#include "core/text/names.h"
#include "modules/audit/audit.h"
#include "modules/inventory/categories.h"
#include "modules/inventory/internal.h"
#include "modules/inventory/products.h"
#include "modules/inventory/stock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cmath>
#include <limits>

namespace spreadsheet {
namespace {

// Field keys; they are the keys of a ColumnMapping and of IMPORTABLE_FIELDS.
const QString kName = QStringLiteral("name_ar");
const QString kNameEn = QStringLiteral("name_en");
const QString kBarcode = QStringLiteral("barcode");
const QString kSku = QStringLiteral("sku");
const QString kCategory = QStringLiteral("category");
const QString kPrice = QStringLiteral("price");
const QString kCost = QStringLiteral("cost");
const QString kStock = QStringLiteral("stock");
const QString kAlert = QStringLiteral("low_stock_alert");
const QString kUnit = QStringLiteral("base_unit");

// A value that is there but cannot be used: the row is refused with this text.
struct RowRefusal {
    QString message;
};

// Category lookups ignore case and outer spaces, so " Drinks " and "drinks" find the same uuid.
QString lookup_key(const QString& name) { return name.trimmed().toLower(); }

// "stock.low" goes to the handlers on the program's own thread, as every
// other event does; the audit entry is written where the import runs.
void announce_adjustment(const inventory::Adjustment& a) {
    // An adjustment without its loaded product is neither announced nor audited.
    if (!a.product) return;
    if (a.product->is_low_stock(a.balance)) {
        const QVariantMap data{{QStringLiteral("product_uuid"), a.product_uuid},
                               {QStringLiteral("balance"), a.balance.to_double()}};
        const auto user = session().user_uuid;
        const auto emit_low = [data, user] {
            bus().emit(QString::fromLatin1(Events::STOCK_LOW), data, user);
        };
        // With no application object, or already on its thread, the event is emitted at once;
        // otherwise it is queued to the application object. The lambda holds data and user by
        // value, so the queued call does not depend on this frame.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            emit_low();
        else
            QMetaObject::invokeMethod(app, emit_low, Qt::QueuedConnection);
    }
    // The audit entry is written for every adjustment, whether or not the stock is low.
    audit::log_stock_adjustment(a.product->display_name(), a.product_uuid, a.change, a.balance,
                                a.notes);
}

// Holds what outlives a single row: column indexes, the branch, the category cache and the results
// waiting for their batch to commit. One Importer serves every batch of an import.
class Importer {
public:
    Importer(const QHash<QString, int>& columns, const ImportOptions& options)
        : columns_(columns),
          options_(options),
          branch_(inventory::detail::branch_or_default(options.branch_uuid)) {
        // Both the name and the Arabic name map to the same uuid, so a file may name a category
        // either way.
        for (const Category& c : inventory::list_categories()) {
            categories_.insert(lookup_key(c.name), c.uuid);
            categories_.insert(lookup_key(c.name_ar), c.uuid);
        }
    }

    // One batch of rows on `c`, inside its transaction.
    void run_batch(db::Conn& c, const QList<SheetRow>& rows, int& next, int end,
                   QList<ImportRowResult>& out) {
        // All four statements are prepared on this batch's connection and dropped when the batch
        // ends, so none is kept past the transaction it was prepared in.
        find_barcode_ = std::make_unique<db::Stmt>(c.prepare(
            QStringLiteral("SELECT * FROM products WHERE barcode = ? AND is_deleted = 0 LIMIT 1")));
        // Prepared once per batch: every row runs them.
        savepoint_ = std::make_unique<db::Stmt>(c.prepare(QStringLiteral("SAVEPOINT import_row")));
        release_ = std::make_unique<db::Stmt>(c.prepare(QStringLiteral("RELEASE import_row")));
        rollback_ = std::make_unique<db::Stmt>(c.prepare(QStringLiteral("ROLLBACK TO import_row")));
        // `next` advances in place, so the caller sees where the loop stopped. Cancel is checked
        // before each row, so a cancel ends the batch at a row boundary and the rows already done
        // still commit.
        for (; next < end && !cancelled(); ++next) out << row(c, rows.at(next));
        find_barcode_.reset();
        savepoint_.reset();
        release_.reset();
        rollback_.reset();
    }

    bool cancelled() const { return options_.cancel && options_.cancel->load(); }

    // What the batch leaves to say once it has committed.
    std::vector<inventory::ProductUpdate> updates;
    std::vector<inventory::Adjustment> adjustments;

    // Called when a batch transaction failed. It removes from the cache the categories that batch
    // created, so a later row creates them again rather than using a uuid that was rolled back.
    void forget_uncommitted() {
        updates.clear();
        adjustments.clear();
        for (const QString& key : new_categories_) categories_.remove(key);
        new_categories_.clear();
    }
    // Once committed, the batch's categories stay cached; only the list of uncommitted ones is
    // cleared.
    void keep_committed() { new_categories_.clear(); }

private:
    // An unmapped field and a column past the end of a short row both read as an empty cell.
    QVariant cell(const SheetRow& r, const QString& field) const {
        const int i = columns_.value(field, -1);
        return i >= 0 && i < r.cells.size() ? r.cells.at(i) : QVariant();
    }
    bool mapped(const QString& field) const { return columns_.contains(field); }
    QString text(const SheetRow& r, const QString& field) const {
        return clean_text(cell(r, field));
    }

    // A number column: nullopt for an empty cell, a refusal for anything that
    // is not a number (garbage must not silently become 0 in the catalogue).
    template <typename T>
    std::optional<T> number(const SheetRow& r, const QString& field, const QString& refusal) const {
        // Example: "١٢٫٥" reaches T::parse as "12.5". "abc" is refused as the refusal text
        // followed by "abc". A parse that throws is refused the same way.
        const QVariant v = cell(r, field);
        if (clean_text(v).isEmpty()) return std::nullopt;
        const auto t = clean_number(v);
        std::optional<T> out;
        try {
            if (t) out = T::parse(*t);
        } catch (const std::exception&) {
            out.reset();
        }
        if (!out) throw RowRefusal{refusal + clean_text(v)};
        return out;
    }

    // A missing category is created with the given text as both of its names. Its key goes into
    // row_categories_ so that it can leave the cache if the row is undone.
    QString category_for(db::Conn& c, const QString& name) {
        const QString key = lookup_key(name);
        if (const auto it = categories_.constFind(key); it != categories_.constEnd()) return *it;
        const QString uuid = inventory::_add_category(c, name, name);
        categories_.insert(key, uuid);
        row_categories_ << key;
        return uuid;
    }

    ImportRowResult row(db::Conn& c, const SheetRow& r) {
        ImportRowResult res;
        res.row_number = r.number;
        const QString name_ar = text(r, kName);
        // A skipped row returns before any savepoint is opened, so it needs no undo.
        if (name_ar.isEmpty()) {
            res.status = QString::fromLatin1(ROW_SKIPPED);
            res.message = QStringLiteral("اسم المنتج فارغ — تم التجاهل");
            return res;
        }
        res.product_name = name_ar;
        // row_categories_ must hold only this row's creations, for undo_row and for the batch list
        // below.
        row_categories_.clear();
        run(*savepoint_);
        std::optional<inventory::ProductUpdate> update;
        std::optional<inventory::Adjustment> adjustment;
        try {
            // An unparsable price and an empty price both give the same single message, which
            // replaces number()'s own refusal. A negative price is refused as well.
            const auto price = [&]() -> std::optional<Money> {
                try {
                    return number<Money>(r, kPrice, QString());
                } catch (const RowRefusal&) {
                    return std::nullopt;
                }
            }();
            if (!price || *price < Money())
                throw RowRefusal{QStringLiteral("سعر البيع غير صالح أو فارغ")};
            const auto cost =
                number<Money>(r, kCost, QStringLiteral("سعر التكلفة غير صالح / Invalid cost: "));
            if (cost && *cost < Money())
                throw RowRefusal{QStringLiteral("سعر التكلفة غير صالح / Invalid cost: ") +
                                 text(r, kCost)};
            const auto stock =
                number<Qty>(r, kStock, QStringLiteral("الكمية غير صالحة / Invalid quantity: "));
            const auto alert_qty = number<Qty>(
                r, kAlert, QStringLiteral("حد التنبيه غير صالح / Invalid alert level: "));
            // A fractional alert level is truncated toward zero: 4.7 becomes 4 and -2.9 becomes
            // -2. A value beyond ±1e9 is refused, so the cast to int cannot overflow.
            int alert = DEFAULT_LOW_STOCK_ALERT;
            if (alert_qty) {
                const double whole = std::trunc(alert_qty->to_double());
                if (std::fabs(whole) > 1e9)
                    throw RowRefusal{QStringLiteral("حد التنبيه غير صالح / Invalid alert level: ") +
                                     text(r, kAlert)};
                alert = static_cast<int>(whole);
            }
            // An empty English name takes the Arabic name; an empty unit takes the configured
            // default.
            const QString name_en = text(r, kNameEn).isEmpty() ? name_ar : text(r, kNameEn);
            const QString barcode = text(r, kBarcode);
            const QString sku = text(r, kSku);
            const QString category_text = text(r, kCategory);
            const QString unit = text(r, kUnit).isEmpty() ? default_base_unit() : text(r, kUnit);
            const QString category =
                category_text.isEmpty() ? QString() : category_for(c, category_text);

            std::optional<Product> existing;
            // A product is matched only by a non-empty barcode with updating on; any other row
            // goes to the add branch below.
            if (options_.update_existing && !barcode.isEmpty()) {
                find_barcode_->bind(1, barcode);
                if (find_barcode_->step()) existing = Product::from_row(find_barcode_->row());
                find_barcode_->reset();
            }

            if (existing) {
                // Only mapped columns are written, and only what differs, so a
                // file read back unchanged changes nothing.
                const Product& p = *existing;
                inventory::ProductChanges ch;
                bool any = false;
                // A field is set in `ch` only when it differs from the stored value; `any` records
                // whether there is anything to write.
                const auto differs = [&](auto& field, auto value, const auto& stored) {
                    if (value != stored) {
                        field = value;
                        any = true;
                    }
                };
                // The Arabic name and the price are always compared, because import_products
                // refuses a mapping without them.
                differs(ch.name_ar, text::clean_name(name_ar), p.name_ar);
                if (mapped(kNameEn)) differs(ch.name, text::clean_name(name_en), p.name);
                differs(ch.price, *price, p.price);
                // In a mapped cost column an empty cell compares as zero, so it replaces a stored
                // non-zero cost.
                if (mapped(kCost)) differs(ch.cost, cost.value_or(Money()), p.cost);
                if (mapped(kSku)) differs(ch.sku, sku, p.sku);
                if (mapped(kCategory)) differs(ch.category_uuid, category, p.category_uuid);
                if (mapped(kAlert)) differs(ch.low_stock_alert, alert, p.low_stock_alert);
                if (mapped(kUnit)) differs(ch.base_unit, unit, p.base_unit);
                if (any) update = inventory::_update_product(c, p.uuid, ch);
                if (stock) {
                    const Qty now = current_stock(c, p.uuid);
                    const Qty diff = *stock - now;
                    // Only a difference larger than Qty::from_units(1) either way is adjusted.
                    // Example: a row saying 10 with 7 in stock gives one adjustment of +3 at the
                    // import's branch.
                    if (diff.abs() > Qty::from_units(1))
                        adjustment = inventory::_adjust_stock(
                            c, p.uuid, diff, branch_, QStringLiteral("تحديث من استيراد Excel"));
                }
                res.status = QString::fromLatin1(ROW_UPDATED);
                res.message = any || adjustment ? QStringLiteral("تم التحديث / Updated")
                                                : QStringLiteral("بدون تغيير / Unchanged");
            } else {
                const QString uuid = inventory::_add_product(c, {.name = name_en,
                                                                 .price = *price,
                                                                 .cost = cost.value_or(Money()),
                                                                 .name_ar = name_ar,
                                                                 .barcode = barcode,
                                                                 .sku = sku,
                                                                 .category_uuid = category,
                                                                 .low_stock_alert = alert,
                                                                 .base_unit = unit});
                // The opening stock goes to the import's branch.
                if (stock && !stock->is_zero())
                    inventory::_delta(c, uuid, QString(), branch_, *stock,
                                      QString::fromLatin1(inventory::MOV_ADJUSTMENT),
                                      {.notes = QStringLiteral("مخزون ابتدائي")});
                res.status = QString::fromLatin1(ROW_CREATED);
                res.message = QStringLiteral("تمت الإضافة / Added");
            }
            // The savepoint is released only after the whole row succeeds. On any catch below,
            // undo_row rolls back to it instead.
            run(*release_);
        } catch (const RowRefusal& e) {
            return refuse(c, res, e.message);
        } catch (const PermissionError&) {
            undo_row(c);
            throw;
        } catch (const AppError& e) {
            return refuse(c, res, e.message());
        } catch (const DbError& e) {
            // A refused row (a constraint) is that row's error; anything else
            // (disk, lock) stops the import.
            if (!e.is_constraint()) {
                undo_row(c);
                throw;
            }
            return refuse(c, res, e.message());
        } catch (const std::exception& e) {  // an amount out of range
            return refuse(c, res, QString::fromUtf8(e.what()));
        }
        // Pending results are recorded only after the release, so a refused row leaves nothing to
        // announce.
        if (update) updates.push_back(*update);
        if (adjustment) adjustments.push_back(*adjustment);
        new_categories_ << row_categories_;
        return res;
    }

    // Reads the product's own stock row at the branch, not its variants; with no row the stock is
    // zero.
    Qty current_stock(db::Conn& c, const QString& product) {
        const QVariant v =
            c.scalar(QStringLiteral(
                         "SELECT quantity FROM inventory WHERE product_uuid = ? AND branch_uuid = ?"
                         " AND variant_uuid IS NULL"),
                     {product, branch_});
        return v.isNull() ? Qty() : Qty::from_double(v.toDouble());
    }

    // Each statement is stepped once and then reset, so the same prepared statement serves the
    // next row.
    static void run(db::Stmt& s) {
        s.step();
        s.reset();
    }

    // ROLLBACK TO leaves the savepoint open, so a RELEASE follows to remove it. The row's new
    // categories also leave the cache.
    void undo_row(db::Conn&) {
        run(*rollback_);
        run(*release_);
        for (const QString& key : row_categories_) categories_.remove(key);
        row_categories_.clear();
    }

    ImportRowResult refuse(db::Conn& c, ImportRowResult res, const QString& message) {
        undo_row(c);
        res.status = QString::fromLatin1(ROW_ERROR);
        res.message = message;
        return res;
    }

    QHash<QString, int> columns_;
    // A reference: the Importer must not outlive the options it was built with.
    const ImportOptions& options_;
    QString branch_;
    QHash<QString, QString> categories_;  // lower-cased name or Arabic name → uuid
    QStringList row_categories_;          // created by the row under way
    QStringList new_categories_;          // created by the batch under way
    std::unique_ptr<db::Stmt> find_barcode_;
    std::unique_ptr<db::Stmt> savepoint_;
    std::unique_ptr<db::Stmt> release_;
    std::unique_ptr<db::Stmt> rollback_;
};

}  // namespace

ImportReport import_products(const QString& path, const ColumnMapping& mapping,
                             const ImportOptions& options) {
    // Both refusals come before the file is read or any row is written.
    session().require_role(QStringLiteral("manager"));
    if (mapping.value(kName).isEmpty() || mapping.value(kPrice).isEmpty())
        throw AppError(
            QStringLiteral("يجب ربط حقل 'اسم المنتج' وحقل 'سعر البيع' على الأقل قبل الاستيراد"));
    // (0, 0) reports the file reading, whose row total is not known yet.
    if (options.progress) options.progress(0, 0);
    const SheetRows data = read_all_rows(path, options.sheet, options.cancel);

    ImportReport report;
    QHash<QString, int> columns;
    for (auto it = mapping.constBegin(); it != mapping.constEnd(); ++it) {
        if (it.value().isEmpty()) continue;
        // Headers are matched by exact text. With duplicate headers, the first one wins.
        const int at = static_cast<int>(data.headers.indexOf(it.value()));
        if (at < 0)
            throw AppError(QStringLiteral("العمود '%1' غير موجود في الملف").arg(it.value()));
        columns.insert(it.key(), at);
    }
    report.total_rows = static_cast<int>(data.rows.size());
    const auto cancelled = [&] { return options.cancel && options.cancel->load(); };
    // A cancel during reading returns with no rows handled; total_rows counts only the rows read
    // before it.
    if (cancelled()) {
        report.cancelled = true;
        return report;
    }

    Importer importer(columns, options);
    const int total = report.total_rows;
    // A batch size of zero or below becomes 1, so the loop still advances.
    const int batch = std::max(1, options.batch_size);
    int next = 0;
    while (next < total && !cancelled()) {
        // The count of details before this batch. A failed batch trims back to it, and the message
        // reports it as the rows saved.
        const qsizetype kept = report.details.size();
        const int end = std::min(total, next + batch);
        try {
            db::transaction(
                [&](db::Conn& c) { importer.run_batch(c, data.rows, next, end, report.details); });
        } catch (const PermissionError&) {
            throw;
        } catch (const std::exception& e) {
            report.details.resize(kept);
            importer.forget_uncommitted();
            const QString why = dynamic_cast<const DbError*>(&e)
                                    ? static_cast<const DbError&>(e).message()
                                    : QString::fromUtf8(e.what());
            throw AppError(QStringLiteral("توقف الاستيراد بعد حفظ %1 صف: %2 / The import stopped"
                                          " after %1 rows were saved: %2")
                               .arg(kept)
                               .arg(why));
        }
        // Announcements go out only after the commit and outside the transaction, so no handler
        // sees rows that might still be rolled back.
        importer.keep_committed();
        for (const auto& u : importer.updates) inventory::_announce_product_update(u);
        for (const auto& a : importer.adjustments) announce_adjustment(a);
        importer.updates.clear();
        importer.adjustments.clear();
        if (options.progress) options.progress(next, total);
    }
    // The counts come from the details, so a cancelled run counts only the rows it handled.
    for (const ImportRowResult& r : report.details) {
        if (r.status == QLatin1String(ROW_CREATED))
            ++report.created;
        else if (r.status == QLatin1String(ROW_UPDATED))
            ++report.updated;
        else if (r.status == QLatin1String(ROW_SKIPPED))
            ++report.skipped;
        else
            ++report.errors;
    }
    // A thrown error leaves the function earlier, so falling short of the total here can only come
    // from a cancel.
    report.cancelled = next < total;
    return report;
}

}  // namespace spreadsheet
