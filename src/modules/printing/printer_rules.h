#pragma once

// Print routing rules: which registered printer prints what after a sale or
// when a table order goes to the kitchen. A rule belongs to one printer and
// says which lines it takes (all, chosen categories or chosen products, each
// included or excluded) and how its ticket looks (full receipt, preparation
// ticket or label; prices, totals and quantities shown or not).
//
//   for (const auto& route : printer_rules::routes_for_sale(sale.items))
//       ... route.rule, route.lines, route.printer_name(), route.copies()
//
// save_rule throws AppError with the editor's messages; database failures
// reach the caller as DbError. Changing rules (save, delete, activate) needs a
// manager, as changing the printers does: PermissionError otherwise.

#include "core/records.h"
#include "utils/printing/ticket_image.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

namespace db {
class Conn;
class Row;
}  // namespace db

namespace printer_rules {

struct LabelEntry {
    QStringView code;
    QStringView icon;  // empty where the table has none
    QStringView label;
};

inline constexpr std::array<LabelEntry, 3> LAYOUTS{{
    {u"receipt", u"🧾", u"إيصال كامل"},
    {u"prep", u"🍽️", u"تذكرة تحضير"},
    {u"label", u"🏷️", u"ملصق"},
}};
inline constexpr std::array<LabelEntry, 3> SCOPES{{
    {u"all", u"", u"كل الأصناف"},
    {u"categories", u"", u"أصناف مختارة"},
    {u"products", u"", u"منتجات مختارة"},
}};
inline constexpr std::array<LabelEntry, 2> SCOPE_MODES{{
    {u"include", u"", u"تشمل فقط"},
    {u"exclude", u"", u"تستثني"},
}};
inline constexpr std::array<LabelEntry, 3> TRIGGERS{{
    {u"sale", u"", u"عند البيع"},
    {u"return", u"", u"عند الإرجاع"},
    {u"manual", u"", u"يدوي فقط"},
}};

inline constexpr int MAX_COPIES = 9;

// One category or product a rule names.
struct Target {
    QString ref_type;  // "category" or "product"
    QString ref_uuid;
    bool operator==(const Target&) const = default;
};

struct PrinterRule {
    QString uuid;
    QString printer_uuid;
    QString label;
    QString layout = QStringLiteral("receipt");
    QString trigger_on = QStringLiteral("sale");
    QString scope = QStringLiteral("all");
    QString scope_mode = QStringLiteral("include");
    bool show_prices = true;
    bool show_totals = true;
    bool show_qty = true;
    int copies = 1;
    bool skip_if_empty = true;
    bool auto_print = true;
    bool is_active = true;
    int sort_order = 0;
    QString created_at;
    QString updated_at;
    QList<Target> targets;
    // The printer's spooler name and label; filled by list_active_rules only.
    QString printer_name;
    QString printer_label;

    // "🔧" for a layout outside LAYOUTS.
    QString layout_icon() const;
    // The layout's own text for a layout outside LAYOUTS.
    QString layout_label() const;
    // One line for lists: layout, scope, and "بدون أسعار" / "N نسخ" / "يدوي"
    // where they apply, joined by " · ".
    QString describe() const;
    // How the ticket of this rule is drawn.
    receipt::TicketRule ticket() const;

    static PrinterRule from_row(const db::Row& row);
};

// A ticket to print: the rule and the lines it took.
struct Route {
    PrinterRule rule;
    QList<SaleItem> lines;

    const QString& printer_name() const { return rule.printer_name; }
    int copies() const { return rule.copies; }
};

// What save_rule writes. An absent uuid makes a new rule.
struct RuleInput {
    QString printer_uuid{};
    QString label{};
    QString layout = QStringLiteral("receipt");
    QString trigger_on = QStringLiteral("sale");
    QString scope = QStringLiteral("all");
    QString scope_mode = QStringLiteral("include");
    bool show_prices = true;
    bool show_totals = true;
    bool show_qty = true;
    int copies = 1;  // kept within 1..MAX_COPIES
    bool skip_if_empty = true;
    bool auto_print = true;
    bool is_active = true;
    QList<Target> targets{};
    std::optional<QString> uuid{};
};

// Product uuid → its category uuid ("" for none, or for a product that does
// not exist). Lives for one routing call.
using CategoryCache = QHash<QString, QString>;

// With targets, ordered by sort order, then the order they were made. An empty
// printer uuid lists every printer's rules.
QList<PrinterRule> list_rules(const QString& printer_uuid = QString(), bool active_only = false);
std::optional<PrinterRule> get_rule(const QString& uuid);
// Active rules of the trigger whose printer is active, with the printer's name
// and label, in printing order. Their targets are read in one query.
QList<PrinterRule> list_active_rules(const QString& trigger = QStringLiteral("sale"));
// Labels of the printers whose active sale rules would print the category,
// each once, in rule order.
QStringList printers_for_category(const QString& category_uuid);

// Validates, then writes the rule and replaces its targets in one transaction.
// Needs a manager (PermissionError). Throws AppError "شكل طباعة غير معروف: {layout}", "نطاق غير
// معروف: {scope}", "اختر صنفاً واحداً على الأقل لهذا النطاق" (a chosen scope without targets), or
// "الطابعة غير موجودة / Printer not found". A uuid whose rule no longer exists
// makes a new rule under a new uuid; the uuid written is returned.
QString save_rule(const RuleInput& rule);
// Deletes the rule and its targets. Needs a manager.
void delete_rule(const QString& uuid);
// Switches the rule on or off. Needs a manager.
void set_active(const QString& uuid, bool active);

// The lines the rule takes, in their order. Categories come from `cache`
// when it knows the product, else from the products table (deleted products
// included; every product missing from the cache is read in one go) and are
// then kept in it. Without `conn` a connection is opened for the read.
QList<SaleItem> filter_lines(const QList<SaleItem>& lines, const PrinterRule& rule,
                             db::Conn* conn = nullptr, CategoryCache* cache = nullptr);

// The tickets for these lines: one route per active rule of the trigger, in
// rule order, leaving out manual rules when only automatic ones are wanted,
// rules whose printer has no spooler name, and rules that took no line and
// skip when empty. One connection and one category cache serve every rule.
QList<Route> routes_for_sale(const QList<SaleItem>& lines,
                             const QString& trigger = QStringLiteral("sale"),
                             bool automatic_only = true);

}  // namespace printer_rules
