/*
 * Stores print routing rules in printer_rules, with the categories or products each rule names in
 * printer_rule_targets, and turns the active rules into routes for a sale's lines. read_rules is
 * the shared reader: it loads the rules selected by a FROM/WHERE fragment, then their targets
 * through a second query that repeats the fragment, and every listing function builds on it.
 * save_rule, delete_rule and set_active require the manager role and write inside db::transaction.
 * routes_for_sale applies filter_lines for each active rule of a trigger, sharing one connection
 * and one category cache, so each product's category is read once per call.
 */
#include "modules/printing/printer_rules.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "core/session/session.h"

#include <QSet>

#include <algorithm>

namespace printer_rules {
namespace {

const QString kMsgNoTargets = QStringLiteral("اختر صنفاً واحداً على الأقل لهذا النطاق");
const QString kMsgNoPrinter = QStringLiteral("الطابعة غير موجودة / Printer not found");
const QString kManager = QStringLiteral("manager");

// The scope, mode and target-type codes as stored in the rule tables; every comparison below is
// exact.
const QString kAll = QStringLiteral("all");
const QString kCategories = QStringLiteral("categories");
const QString kProducts = QStringLiteral("products");
const QString kExclude = QStringLiteral("exclude");
const QString kCategory = QStringLiteral("category");
const QString kProduct = QStringLiteral("product");

// Product uuids read per query, well under SQLite's limit on bound values.
constexpr int kChunk = 500;

// Searches a label table linearly by code and returns nullptr for an unknown code; save_rule
// relies on that to reject unknown layouts and scopes.
template <std::size_t N>
const LabelEntry* find_entry(const std::array<LabelEntry, N>& table, const QString& code) {
    for (const LabelEntry& e : table)
        if (e.code == code) return &e;
    return nullptr;
}

template <std::size_t N>
QString label_of(const std::array<LabelEntry, N>& table, const QString& code) {
    const LabelEntry* e = find_entry(table, code);
    // An unknown code is shown as the code itself instead of failing.
    return e ? e->label.toString() : code;
}

QString placeholders(qsizetype n) {
    QString s;
    s.reserve(n * 2);
    // Example: n = 3 gives "?,?,?" and n = 0 gives an empty string; load_categories never builds
    // an empty chunk.
    for (qsizetype i = 0; i < n; ++i) s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

// Fills in each rule's targets from rows of (rule_uuid, ref_type, ref_uuid).
void attach_targets(QList<PrinterRule>& rules, const db::Rows& rows) {
    QHash<QString, qsizetype> index;
    // If two rules share a uuid, the later index wins and only that rule receives the targets.
    for (qsizetype i = 0; i < rules.size(); ++i) index.insert(rules[i].uuid, i);
    for (const db::Row& r : rows) {
        const auto it = index.constFind(r.text(0));
        // Target rows of rules not in the list are skipped; the rest keep their query order, here
        // by rowid.
        if (it == index.constEnd()) continue;
        rules[*it].targets.append({r.text(1), r.text(2)});
    }
}

// The rules a query selects, with the targets of all of them read in one
// further query that repeats the same condition.
QList<PrinterRule> read_rules(db::Conn& c, const QString& from_where, const QVariantList& params,
                              const QString& extra_columns = QString()) {
    QList<PrinterRule> rules;
    // from_where must name the rules table r, and both queries bind the same params, so the
    // fragment's placeholders must match params in order. extra_columns, when given, starts with a
    // comma.
    for (const db::Row& r : c.query(QStringLiteral("SELECT r.*") + extra_columns + from_where +
                                        QStringLiteral(" ORDER BY r.sort_order, r.rowid"),
                                    params))
        rules.append(PrinterRule::from_row(r));
    // With no rules there are no targets to read, so the second query is skipped.
    if (rules.isEmpty()) return rules;
    // Repeating the condition as a subquery reads the targets of all rules in one query instead of
    // one query per rule.
    attach_targets(rules, c.query(QStringLiteral("SELECT t.rule_uuid, t.ref_type, t.ref_uuid"
                                                 " FROM printer_rule_targets t"
                                                 " WHERE t.rule_uuid IN (SELECT r.uuid") +
                                      from_where + QStringLiteral(") ORDER BY t.rowid"),
                                  params));
    return rules;
}

QList<PrinterRule> active_rules(db::Conn& c, const QString& trigger) {
    // Both the rule and its printer must be active. The printer's name and label come back as
    // p_name and p_label, which from_row reads into printer_name and printer_label.
    return read_rules(
        c,
        QStringLiteral(" FROM printer_rules r JOIN printers p ON p.uuid = r.printer_uuid"
                       " WHERE r.is_active = 1 AND p.is_active = 1"
                       "   AND r.trigger_on = ?"),
        {trigger}, QStringLiteral(", p.printer_name AS p_name, p.label AS p_label"));
}

// Reads the category of every product of `lines` that `cache` does not know.
void load_categories(db::Conn& c, const QList<SaleItem>& lines, CategoryCache& cache) {
    QStringList missing;
    QSet<QString> seen;
    for (const SaleItem& line : lines) {
        const QString& p = line.product_uuid;
        // Empty uuids, products already in the cache and repeats within the sale are skipped, so
        // each product is queried at most once.
        if (p.isEmpty() || cache.contains(p) || seen.contains(p)) continue;
        seen.insert(p);
        missing << p;
    }
    // Example: 1,200 unknown products are read in chunks of 500, 500 and 200.
    for (qsizetype from = 0; from < missing.size(); from += kChunk) {
        const QStringList chunk = missing.mid(from, kChunk);
        QVariantList params;
        for (const QString& p : chunk) {
            params << p;
            // The empty entry is written before the query, so a product with no row stays cached
            // as having no category and is not queried again.
            cache.insert(p, QString());  // products that do not exist have no category
        }
        for (const db::Row& r :
             c.query(QStringLiteral("SELECT uuid, category_uuid FROM products WHERE uuid IN (") +
                         placeholders(chunk.size()) + QStringLiteral(")"),
                     params))
            cache.insert(r.text(0), r.text(1));
    }
}

// Only targets of type category count; product targets never match here.
bool names_category(const PrinterRule& rule, const QString& category_uuid) {
    return std::any_of(rule.targets.begin(), rule.targets.end(), [&](const Target& t) {
        return t.ref_type == kCategory && t.ref_uuid == category_uuid;
    });
}

}  // namespace

// ---- the record ----------------------------------------------------------

QString PrinterRule::layout_icon() const {
    const LabelEntry* e = find_entry(LAYOUTS, layout);
    // An unknown layout gets a generic icon.
    return e ? e->icon.toString() : QStringLiteral("🔧");
}

QString PrinterRule::layout_label() const { return label_of(LAYOUTS, layout); }

QString PrinterRule::describe() const {
    QStringList parts{layout_label()};
    if (scope == kAll) {
        parts << label_of(SCOPES, kAll);
    } else {
        // Example: a category-scoped rule naming 3 categories adds the mode's label, then 3, then
        // the word for category.
        parts << QStringLiteral("%1 %2 %3")
                     .arg(label_of(SCOPE_MODES, scope_mode))
                     .arg(targets.size())
                     .arg(scope == kCategories ? QStringLiteral("صنف") : QStringLiteral("منتج"));
    }
    if (!show_prices) parts << QStringLiteral("بدون أسعار");
    // Copies are mentioned only above one, and prices and manual printing only when they differ
    // from the default.
    if (copies > 1) parts << QString::number(copies) + QStringLiteral(" نسخ");
    if (!auto_print) parts << QStringLiteral("يدوي");
    return parts.join(QStringLiteral(" · "));
}

receipt::TicketRule PrinterRule::ticket() const {
    // Only the label, layout and display flags go to the ticket; copies, scope and printer stay on
    // the rule.
    receipt::TicketRule t;
    t.label = label;
    t.layout = layout;
    t.show_prices = show_prices;
    t.show_totals = show_totals;
    t.show_qty = show_qty;
    return t;
}

PrinterRule PrinterRule::from_row(const db::Row& row) {
    PrinterRule r;
    r.uuid = row.text(QStringLiteral("uuid"));
    r.printer_uuid = row.text(QStringLiteral("printer_uuid"));
    r.label = row.text(QStringLiteral("label"));
    // A column absent from the row keeps the struct's default; flags default to true, copies to 1
    // and sort_order to 0.
    r.layout = row.text(QStringLiteral("layout"), r.layout);
    r.trigger_on = row.text(QStringLiteral("trigger_on"), r.trigger_on);
    r.scope = row.text(QStringLiteral("scope"), r.scope);
    r.scope_mode = row.text(QStringLiteral("scope_mode"), r.scope_mode);
    r.show_prices = row.flag(QStringLiteral("show_prices"), true);
    r.show_totals = row.flag(QStringLiteral("show_totals"), true);
    r.show_qty = row.flag(QStringLiteral("show_qty"), true);
    r.copies = static_cast<int>(row.integer(QStringLiteral("copies"), 1));
    r.skip_if_empty = row.flag(QStringLiteral("skip_if_empty"), true);
    r.auto_print = row.flag(QStringLiteral("auto_print"), true);
    r.is_active = row.flag(QStringLiteral("is_active"), true);
    r.sort_order = static_cast<int>(row.integer(QStringLiteral("sort_order"), 0));
    r.created_at = row.text(QStringLiteral("created_at"));
    r.updated_at = row.text(QStringLiteral("updated_at"));
    // p_name and p_label exist only in rows from active_rules; other readers leave these fields
    // empty.
    r.printer_name = row.text(QStringLiteral("p_name"));
    r.printer_label = row.text(QStringLiteral("p_label"));
    return r;
}

// ---- reading -------------------------------------------------------------

QList<PrinterRule> list_rules(const QString& printer_uuid, bool active_only) {
    db::Conn c = db::get_connection();
    // An empty printer_uuid lists rules for every printer, and active_only false includes inactive
    // rules. Each placeholder takes its own parameter, so printer_uuid is bound twice.
    return read_rules(c,
                      QStringLiteral(" FROM printer_rules r"
                                     " WHERE (? = '' OR r.printer_uuid = ?)"
                                     "   AND (? = 0 OR r.is_active = 1)"),
                      {printer_uuid, printer_uuid, active_only ? 1 : 0});
}

std::optional<PrinterRule> get_rule(const QString& uuid) {
    db::Conn c = db::get_connection();
    QList<PrinterRule> rules =
        read_rules(c, QStringLiteral(" FROM printer_rules r WHERE r.uuid = ?"), {uuid});
    if (rules.isEmpty()) return std::nullopt;
    // Only the first matching rule is returned.
    return rules.takeFirst();
}

QList<PrinterRule> list_active_rules(const QString& trigger) {
    db::Conn c = db::get_connection();
    return active_rules(c, trigger);
}

QStringList printers_for_category(const QString& category_uuid) {
    QStringList labels;
    for (const PrinterRule& rule : list_active_rules(QStringLiteral("sale"))) {
        // Example: an exclude rule naming category X does not cover X (named is true, include is
        // false) but covers every other category; an all-scope rule covers every category unless
        // its mode is exclude.
        const bool include = rule.scope_mode != kExclude;
        const bool covers =
            rule.scope == kAll ? include : names_category(rule, category_uuid) == include;
        // Each label is listed once, in rule order; auto_print is not checked here.
        if (covers && !labels.contains(rule.printer_label)) labels << rule.printer_label;
    }
    return labels;
}

// ---- writing -------------------------------------------------------------

QString save_rule(const RuleInput& in) {
    // The role check comes before any validation, so an unauthorised call fails the same way for
    // any input.
    session().require_role(kManager);
    // Only layout and scope are checked against their tables; trigger_on and scope_mode are stored
    // as given.
    if (!find_entry(LAYOUTS, in.layout))
        throw AppError(QStringLiteral("شكل طباعة غير معروف: ") + in.layout);
    if (!find_entry(SCOPES, in.scope))
        throw AppError(QStringLiteral("نطاق غير معروف: ") + in.scope);
    if (in.scope != kAll && in.targets.isEmpty()) throw AppError(kMsgNoTargets);
    // Example: copies 0 is stored as 1, and anything above MAX_COPIES as MAX_COPIES.
    const int copies = std::clamp(in.copies, 1, MAX_COPIES);

    return db::transaction([&](db::Conn& c) {
        // The printer is checked inside the same transaction as the write.
        if (!c.query_one(QStringLiteral("SELECT 1 FROM printers WHERE uuid = ?"),
                         {in.printer_uuid}))
            throw AppError(kMsgNoPrinter);
        const QString now = db::now_iso();
        // These 13 values follow the column order of both the UPDATE and the INSERT. The UPDATE
        // then appends updated_at and the uuid; the INSERT appends the uuid, sort_order and both
        // timestamps.
        const QVariantList fields{in.printer_uuid,
                                  in.label.trimmed(),
                                  in.layout,
                                  in.trigger_on,
                                  in.scope,
                                  in.scope_mode,
                                  in.show_prices ? 1 : 0,
                                  in.show_totals ? 1 : 0,
                                  in.show_qty ? 1 : 0,
                                  copies,
                                  in.skip_if_empty ? 1 : 0,
                                  in.auto_print ? 1 : 0,
                                  in.is_active ? 1 : 0};
        QString uuid;
        if (in.uuid && !in.uuid->isEmpty()) {
            const qint64 changed = c.exec(
                QStringLiteral("UPDATE printer_rules SET printer_uuid = ?, label = ?, layout = ?,"
                               " trigger_on = ?, scope = ?, scope_mode = ?, show_prices = ?,"
                               " show_totals = ?, show_qty = ?, copies = ?, skip_if_empty = ?,"
                               " auto_print = ?, is_active = ?, updated_at = ? WHERE uuid = ?"),
                QVariantList(fields) << now << *in.uuid);
            // Old targets are deleted only when a rule row was actually updated; the new set is
            // inserted below in either case.
            if (changed > 0) {
                uuid = *in.uuid;
                c.exec(QStringLiteral("DELETE FROM printer_rule_targets WHERE rule_uuid = ?"),
                       {uuid});
            }
        }
        if (uuid.isEmpty()) {
            // A new rule, also in place of one that has gone meanwhile.
            uuid = db::new_uuid();
            // A new rule sorts last; on an empty table, COALESCE makes its sort_order 1.
            const qint64 next =
                c.scalar(
                     QStringLiteral("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM printer_rules"))
                    .toLongLong();
            c.exec(
                QStringLiteral("INSERT INTO printer_rules (printer_uuid, label, layout, trigger_on,"
                               " scope, scope_mode, show_prices, show_totals, show_qty, copies,"
                               " skip_if_empty, auto_print, is_active, uuid, sort_order,"
                               " created_at, updated_at)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                QVariantList(fields) << uuid << next << now << now);
        }
        // Targets are inserted as given, without checking their type against the scope or removing
        // duplicates.
        for (const Target& t : in.targets)
            c.exec(QStringLiteral("INSERT INTO printer_rule_targets (uuid, rule_uuid, ref_type,"
                                  " ref_uuid, created_at) VALUES (?, ?, ?, ?, ?)"),
                   {db::new_uuid(), uuid, t.ref_type, t.ref_uuid, now});
        return uuid;
    });
}

void delete_rule(const QString& uuid) {
    session().require_role(kManager);
    db::transaction([&](db::Conn& c) {
        // Targets are deleted first, in the same transaction; an unknown uuid deletes nothing and
        // does not throw.
        c.exec(QStringLiteral("DELETE FROM printer_rule_targets WHERE rule_uuid = ?"), {uuid});
        c.exec(QStringLiteral("DELETE FROM printer_rules WHERE uuid = ?"), {uuid});
    });
}

void set_active(const QString& uuid, bool active) {
    session().require_role(kManager);
    db::transaction([&](db::Conn& c) {
        // An unknown uuid updates nothing and is not reported.
        c.exec(
            QStringLiteral("UPDATE printer_rules SET is_active = ?, updated_at = ? WHERE uuid = ?"),
            {active ? 1 : 0, db::now_iso(), uuid});
    });
}

// ---- routing -------------------------------------------------------------

QList<SaleItem> filter_lines(const QList<SaleItem>& lines, const PrinterRule& rule, db::Conn* conn,
                             CategoryCache* cache) {
    const bool include = rule.scope_mode != kExclude;
    // An all-scope rule takes every line, or no line when its mode is exclude.
    if (rule.scope == kAll) return include ? lines : QList<SaleItem>();

    const bool by_category = rule.scope == kCategories;
    const QString& wanted_type = by_category ? kCategory : kProduct;
    QSet<QString> wanted;
    // Targets of the other type are ignored, so a category rule's product targets have no effect.
    for (const Target& t : rule.targets)
        if (t.ref_type == wanted_type) wanted.insert(t.ref_uuid);

    CategoryCache local_cache;
    // Without a cache from the caller, categories are read again on every call.
    CategoryCache& categories = cache ? *cache : local_cache;
    if (by_category) {
        // A connection is opened only for category scope, and only when the caller passed none.
        if (conn) {
            load_categories(*conn, lines, categories);
        } else {
            db::Conn own = db::get_connection();
            load_categories(own, lines, categories);
        }
    }

    QList<SaleItem> taken;
    for (const SaleItem& line : lines) {
        // A line whose product uuid is empty, or whose product has no category, gives an empty
        // key, and an empty key never counts as named.
        const QString key = by_category ? categories.value(line.product_uuid) : line.product_uuid;
        const bool named = !key.isEmpty() && wanted.contains(key);
        // Example: an exclude rule naming category D drops a line of D (named true is not include
        // false) and keeps a line with no category. Taken lines keep their order.
        if (named == include) taken.append(line);
    }
    return taken;
}

QList<Route> routes_for_sale(const QList<SaleItem>& lines, const QString& trigger,
                             bool automatic_only) {
    db::Conn c = db::get_connection();
    const QList<PrinterRule> rules = active_rules(c, trigger);
    QList<Route> routes;
    CategoryCache categories;
    for (const PrinterRule& rule : rules) {
        // Manual rules are skipped when only automatic routes are wanted; rules with a blank
        // printer name are always skipped.
        if (automatic_only && !rule.auto_print) continue;
        if (rule.printer_name.trimmed().isEmpty()) continue;
        QList<SaleItem> taken = filter_lines(lines, rule, &c, &categories);
        // A rule with no matching lines still produces an empty route unless skip_if_empty is set.
        if (taken.isEmpty() && rule.skip_if_empty) continue;
        // Routes follow the rule order from read_rules: sort_order, then rowid.
        routes.append({rule, std::move(taken)});
    }
    return routes;
}

}  // namespace printer_rules
