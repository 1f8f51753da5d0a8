// Routing rules: saving, which lines a rule takes, and the tickets a sale or a
// table order produces.

#include "modules/printing/printer_rules.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "modules/printing/printers.h"
#include "support/people.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using printer_rules::Route;
using printer_rules::RuleInput;
using printer_rules::Target;

// A small café: drinks and food, a product with no category, a deleted drink.
class RoutingRules : public testsupport::PeopleTest {
protected:
    // Tests printer_rules: how save_rule validates, clamps and rewrites rules and their targets;
    // who may change rules; how filter_lines picks sale lines by scope and mode; how
    // routes_for_sale turns the active rules of usable printers into ordered tickets; which
    // printers a category reaches; and the one-line summary of a rule. The fixture signs in as
    // manager and seeds two categories and four products, one deleted and one with no category.
    // cat_uuid and product_uuid build uuids from plain words, so tests can refer to rows by name.
    // lines builds sale items from names, and describe flattens routes into "label: lines"
    // strings.
    void SetUp() override {
        PeopleTest::SetUp();
        testsupport::login_as(QStringLiteral("manager"));
        db::Conn c = db::get_connection();
        for (const char* cat : {"drinks", "food"})
            c.exec("INSERT INTO categories (uuid, name) VALUES (?, ?)", {cat_uuid(cat), cat});
        struct P {
            const char* name;
            const char* category;
            int deleted;
        };
        for (const P& p : {P{"coffee", "drinks", 0}, P{"juice", "drinks", 1},
                           P{"burger", "food", 0}, P{"napkin", "", 0}})
            c.exec(
                "INSERT INTO products (uuid, name, category_uuid, is_deleted) VALUES (?, ?, ?, ?)",
                {product_uuid(p.name), p.name, db::fk(cat_uuid(p.category)), p.deleted});
    }

    static QString cat_uuid(const QString& name) {
        // An empty name maps to an empty uuid, which is used for the product with no category.
        return name.isEmpty() ? QString() : QStringLiteral("cat-") + name;
    }
    static QString product_uuid(const QString& name) { return QStringLiteral("prod-") + name; }

    // Sale lines by product name; "ghost" has no product row, "" no product uuid.
    static QList<SaleItem> lines(const QStringList& names) {
        QList<SaleItem> out;
        for (const QString& n : names) {
            SaleItem i;
            // Each line gets a fresh uuid, so lines stay distinct even when they share a product.
            i.uuid = db::new_uuid();
            // "" leaves product_uuid empty and the line is labelled "open item"; "ghost" gets a
            // uuid that matches no product row.
            i.product_uuid = n.isEmpty() ? QString() : product_uuid(n);
            i.product_name = n.isEmpty() ? QStringLiteral("open item") : n;
            out << i;
        }
        return out;
    }
    static QList<SaleItem> whole_sale() {
        // Covers each kind of line: an active drink, a deleted drink, food, no category, an
        // unknown product and no product at all.
        return lines({"coffee", "juice", "burger", "napkin", "ghost", ""});
    }

    static QStringList names(const QList<SaleItem>& items) {
        QStringList out;
        for (const SaleItem& i : items) out << i.product_name;
        return out;
    }

    static QList<Target> categories(std::initializer_list<const char*> cats) {
        QList<Target> out;
        for (const char* c : cats) out << Target{"category", cat_uuid(c)};
        return out;
    }

    // "label: line, line" per route.
    static QStringList describe(const QList<Route>& routes) {
        QStringList out;
        for (const Route& r : routes)
            out << r.rule.label + QStringLiteral(": ") + names(r.lines).join(u',');
        return out;
    }
};

TEST_F(RoutingRules, SavingRefusesWhatCannotPrintAndKeepsCopiesInRange) {
    const QString printer = printers::add_printer("Counter", "R1", "receipt", true);
    struct Bad {
        RuleInput rule;
        const char16_t* message;
    };
    // Each bad rule must throw AppError with exactly this message and save nothing, which the
    // list_rules check confirms. The products and categories scopes need at least one target. The
    // last rule names a printer uuid that was never added.
    const Bad bad[] = {
        {{.printer_uuid = printer, .layout = "poster"}, u"شكل طباعة غير معروف: poster"},
        {{.printer_uuid = printer, .scope = "brands"}, u"نطاق غير معروف: brands"},
        {{.printer_uuid = printer, .scope = "products"}, u"اختر صنفاً واحداً على الأقل لهذا النطاق"},
        {{.printer_uuid = printer, .scope = "categories"},
         u"اختر صنفاً واحداً على الأقل لهذا النطاق"},
        {{.printer_uuid = db::new_uuid()}, u"الطابعة غير موجودة / Printer not found"},
    };
    for (const Bad& b : bad) {
        try {
            printer_rules::save_rule(b.rule);
            ADD_FAILURE() << "saved " << QString::fromUtf16(b.message).toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf16(b.message));
        }
    }
    EXPECT_TRUE(printer_rules::list_rules().isEmpty());

    // copies is clamped to the range 1 to 9: 12 becomes 9, while 0 and -2 become 1.
    const std::pair<int, int> copies[] = {{12, 9}, {9, 9}, {3, 3}, {0, 1}, {-2, 1}};
    for (const auto& [asked, kept] : copies) {
        const QString uuid =
            printer_rules::save_rule({.printer_uuid = printer, .label = "x", .copies = asked});
        EXPECT_EQ(printer_rules::get_rule(uuid)->copies, kept) << asked;
    }
}

TEST_F(RoutingRules, SavingAgainRewritesTheRuleAndItsTargetsWhole) {
    const QString printer = printers::add_printer("Grill", "K1", "kitchen");
    const QString first = printer_rules::save_rule({.printer_uuid = printer, .label = "one"});
    const QString uuid = printer_rules::save_rule({.printer_uuid = printer,
                                                   .label = "  Hot kitchen  ",
                                                   .layout = "prep",
                                                   .scope = "categories",
                                                   .targets = categories({"food", "drinks"})});
    // New rules get a sort_order that counts up from 1 in the order they are saved.
    EXPECT_EQ(printer_rules::get_rule(first)->sort_order, 1);
    EXPECT_EQ(printer_rules::get_rule(uuid)->sort_order, 2);

    // Saving with an existing uuid updates that rule in place: the same uuid comes back, the
    // fields change, the targets are replaced rather than merged, and sort_order is kept.
    const QString same = printer_rules::save_rule({.printer_uuid = printer,
                                                   .label = "Cold",
                                                   .layout = "label",
                                                   .scope = "categories",
                                                   .show_prices = false,
                                                   .targets = categories({"drinks"}),
                                                   .uuid = uuid});
    EXPECT_EQ(same, uuid);
    const auto rule = printer_rules::get_rule(uuid);
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(rule->label, "Cold");
    EXPECT_EQ(rule->layout, "label");
    EXPECT_FALSE(rule->show_prices);
    EXPECT_EQ(rule->sort_order, 2);
    EXPECT_EQ(rule->targets, categories({"drinks"}));

    // A rule deleted meanwhile (by another till) is made again, under a new
    // uuid the caller keeps, rather than its targets being lost.
    printer_rules::delete_rule(uuid);
    EXPECT_FALSE(printer_rules::get_rule(uuid).has_value());
    EXPECT_TRUE(db::get_connection()
                    .query("SELECT 1 FROM printer_rule_targets WHERE rule_uuid = ?", {uuid})
                    .empty());
    const QString again = printer_rules::save_rule({.printer_uuid = printer,
                                                    .scope = "categories",
                                                    .targets = categories({"food"}),
                                                    .uuid = uuid});
    // The caller must use the returned uuid, and the new rule carries the targets that were given.
    EXPECT_NE(again, uuid);
    EXPECT_EQ(printer_rules::get_rule(again)->targets, categories({"food"}));
}

TEST_F(RoutingRules, OnlyManagersChangeTheRules) {
    const QString printer = printers::add_printer("Counter", "R1", "receipt", true);
    const QString rule = printer_rules::save_rule({.printer_uuid = printer, .label = "kept"});
    // viewer and cashier are refused, while manager and admin are allowed; each round signs in as
    // that role.
    const std::pair<const char*, bool> roles[] = {
        {"viewer", false}, {"cashier", false}, {"manager", true}, {"admin", true}};
    for (const auto& [role, allowed] : roles) {
        SCOPED_TRACE(role);
        testsupport::login_as(QString::fromLatin1(role));
        const std::function<void()> changes[] = {
            [&] { printer_rules::save_rule({.printer_uuid = printer, .label = "new"}); },
            [&] {
                printer_rules::save_rule({.printer_uuid = printer, .label = "x", .uuid = rule});
            },
            [&] { printer_rules::set_active(rule, false); },
        };
        // Allowed roles really apply every change, so by the admin round the rule has been renamed
        // and switched off.
        for (const auto& change : changes) {
            if (allowed)
                EXPECT_NO_THROW(change());
            else
                EXPECT_THROW(change(), PermissionError);
        }
        // A refused attempt must leave the rule untouched: its label, its active flag and the rule
        // count.
        if (!allowed) {
            // Deleting is tried only for refused roles, so the rule survives until the end.
            EXPECT_THROW(printer_rules::delete_rule(rule), PermissionError);
            const auto kept = printer_rules::get_rule(rule);
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(kept->label, "kept");
            EXPECT_TRUE(kept->is_active);
            EXPECT_EQ(printer_rules::list_rules().size(), 1);
        }
    }
    // The last round of the loop leaves admin signed in.
    printer_rules::delete_rule(rule);  // signed in as admin
    EXPECT_FALSE(printer_rules::get_rule(rule).has_value());
}

TEST_F(RoutingRules, WhichLinesEachScopeTakes) {
    struct Case {
        const char* name;
        RuleInput rule;
        QStringList expected;
    };
    const QList<Target> coffee{{"product", product_uuid("coffee")}};
    // Expected lists keep sale order. Including with scope all takes every line; excluding with
    // scope all takes none. Under categories, a line with no known category is picked up only by
    // exclude, so "all but drinks" keeps napkin, ghost and the open item.
    const Case cases[] = {
        {"all lines",
         {.scope = "all"},
         {"coffee", "juice", "burger", "napkin", "ghost", "open item"}},
        {"all excluded", {.scope = "all", .scope_mode = "exclude"}, {}},
        // A deleted product keeps its category; a line without one is never named.
        {"drinks only",
         {.scope = "categories", .targets = categories({"drinks"})},
         {"coffee", "juice"}},
        {"all but drinks",
         {.scope = "categories", .scope_mode = "exclude", .targets = categories({"drinks"})},
         {"burger", "napkin", "ghost", "open item"}},
        // Targets of the other kind do not count.
        {"product target under categories", {.scope = "categories", .targets = coffee}, {}},
        {"one product", {.scope = "products", .targets = coffee}, {"coffee"}},
        {"all but one product",
         {.scope = "products", .scope_mode = "exclude", .targets = coffee},
         {"juice", "burger", "napkin", "ghost", "open item"}},
    };
    for (const Case& c : cases) {
        // Only scope, mode and targets are set; every other field keeps its default.
        printer_rules::PrinterRule rule;
        rule.scope = c.rule.scope;
        rule.scope_mode = c.rule.scope_mode;
        rule.targets = c.rule.targets;
        EXPECT_EQ(names(printer_rules::filter_lines(whole_sale(), rule)), c.expected) << c.name;
    }
}

TEST_F(RoutingRules, ACategoryOnceKnownIsNotReadAgain) {
    printer_rules::PrinterRule food;
    food.scope = "categories";
    food.targets = categories({"food"});

    // What the cache already says stands for the rest of the routing call.
    printer_rules::CategoryCache cache{{product_uuid("coffee"), cat_uuid("food")}};
    EXPECT_EQ(names(printer_rules::filter_lines(whole_sale(), food, nullptr, &cache)),
              (QStringList{"coffee", "burger"}));
    // Products missing from the cache are looked up and stored, ghost included with an empty
    // category, so no product is read twice in the same call.
    EXPECT_EQ(cache.value(product_uuid("burger")), cat_uuid("food"));
    EXPECT_EQ(cache.value(product_uuid("juice")), cat_uuid("drinks"));
    EXPECT_TRUE(cache.contains(product_uuid("ghost")));
    EXPECT_EQ(cache.value(product_uuid("ghost")), "");
}

TEST_F(RoutingRules, RoutesFollowTheRulesOfActivePrintersInOrder) {
    const QString counter = printers::add_printer("Counter", "R1", "receipt", true);
    const QString grill = printers::add_printer("Grill", "K1", "kitchen");
    const QString bar = printers::add_printer("Bar", "K2", "kitchen");
    const QString gone = printers::add_printer("Old", "K3", "kitchen");
    const QString nameless = printers::add_printer("Nameless", "K4", "kitchen");
    // With an empty spooler name this printer gets no route, as the expectations below show.
    db::get_connection().exec("UPDATE printers SET printer_name = '' WHERE uuid = ?", {nameless});

    auto save = [](RuleInput r) { return printer_rules::save_rule(r); };
    save({.printer_uuid = counter, .label = "receipt"});
    save({.printer_uuid = grill,
          .label = "grill",
          .layout = "prep",
          .scope = "categories",
          .targets = categories({"food"})});
    save({.printer_uuid = bar,
          .label = "bar (manual)",
          .scope = "categories",
          .auto_print = false,
          .targets = categories({"drinks"})});
    // With skip_if_empty left at its default, a rule that takes no lines gives no ticket; "always"
    // turns it off and so yields an empty ticket.
    save({.printer_uuid = bar, .label = "nothing", .scope = "all", .scope_mode = "exclude"});
    save({.printer_uuid = bar,
          .label = "always",
          .scope = "all",
          .scope_mode = "exclude",
          .skip_if_empty = false});
    save({.printer_uuid = gone, .label = "removed printer"});
    save({.printer_uuid = nameless, .label = "no spooler name"});
    // This rule routes only when the trigger is "return".
    save({.printer_uuid = counter, .label = "on return", .trigger_on = "return"});
    const QString off = save({.printer_uuid = counter, .label = "switched off"});
    // Switched-off rules give no route.
    printer_rules::set_active(off, false);
    // Deleting the printer removes the route of its rule.
    printers::delete_printer(gone);

    const QList<SaleItem> sale = lines({"coffee", "burger", "napkin"});
    // After a sale: automatic rules only.
    EXPECT_EQ(describe(printer_rules::routes_for_sale(sale)),
              (QStringList{"receipt: coffee,burger,napkin", "grill: burger", "always: "}));
    // A table order to the kitchen: manual rules print too.
    const QList<Route> kitchen = printer_rules::routes_for_sale(sale, "sale", false);
    EXPECT_EQ(describe(kitchen), (QStringList{"receipt: coffee,burger,napkin", "grill: burger",
                                              "bar (manual): coffee", "always: "}));
    // printer_name gives the spooler name, while rule.printer_label holds the display name.
    EXPECT_EQ(kitchen[1].printer_name(), "K1");
    EXPECT_EQ(kitchen[1].rule.printer_label, "Grill");
    EXPECT_EQ(kitchen[1].rule.targets, categories({"food"}));
    EXPECT_EQ(kitchen[1].copies(), 1);

    // A sale of drinks alone gives the grill nothing to print.
    EXPECT_EQ(describe(printer_rules::routes_for_sale(lines({"coffee"}))),
              (QStringList{"receipt: coffee", "always: "}));
    // The "return" trigger selects only the rules saved with that trigger.
    EXPECT_EQ(describe(printer_rules::routes_for_sale(sale, "return")),
              (QStringList{"on return: coffee,burger,napkin"}));
}

TEST_F(RoutingRules, PrintersThatWouldPrintACategory) {
    const QString counter = printers::add_printer("Counter", "R1", "receipt", true);
    const QString grill = printers::add_printer("Grill", "K1", "kitchen");
    const QString bar = printers::add_printer("Bar", "K2", "kitchen");
    printer_rules::save_rule({.printer_uuid = counter, .label = "a"});
    printer_rules::save_rule({.printer_uuid = counter, .label = "b"});
    printer_rules::save_rule({.printer_uuid = grill,
                              .scope = "categories",
                              .scope_mode = "exclude",
                              .targets = categories({"drinks"})});
    printer_rules::save_rule(
        {.printer_uuid = bar, .scope = "categories", .targets = categories({"drinks"})});
    // A rule that takes nothing adds no printer to the result.
    printer_rules::save_rule({.printer_uuid = bar, .scope = "all", .scope_mode = "exclude"});

    // Each printer appears once, in rule order, even though Counter has two rules. Grill excludes
    // drinks, so it reaches food only, and Bar reaches drinks only.
    EXPECT_EQ(printer_rules::printers_for_category(cat_uuid("drinks")),
              (QStringList{"Counter", "Bar"}));
    EXPECT_EQ(printer_rules::printers_for_category(cat_uuid("food")),
              (QStringList{"Counter", "Grill"}));
}

TEST(PrinterRuleText, DescribeSummarisesTheRule) {
    printer_rules::PrinterRule plain;
    // A default rule reads as a full receipt covering every item.
    EXPECT_EQ(plain.describe(), "إيصال كامل · كل الأصناف");

    printer_rules::PrinterRule prep;
    prep.layout = "prep";
    prep.scope = "categories";
    prep.scope_mode = "exclude";
    prep.targets = {{"category", "a"}, {"category", "b"}};
    prep.show_prices = false;
    prep.copies = 3;
    prep.auto_print = false;
    // Parts are joined with " · " in this order: layout, scope with its target count, prices,
    // copies, then manual.
    EXPECT_EQ(prep.describe(), "تذكرة تحضير · تستثني 2 صنف · بدون أسعار · 3 نسخ · يدوي");

    printer_rules::PrinterRule odd;
    odd.layout = "poster";
    odd.scope = "products";
    odd.targets = {{"product", "p"}};
    // An unknown layout gets a fallback icon and is shown by its raw name.
    EXPECT_EQ(odd.layout_icon(), "🔧");
    EXPECT_EQ(odd.describe(), "poster · تشمل فقط 1 منتج");
}

}  // namespace
