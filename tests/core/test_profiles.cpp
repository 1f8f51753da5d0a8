// Business profiles: what applying one stores and seeds, and what it never touches.

#include "core/db/db.h"
#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "core/profiles/profiles.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/inventory/categories.h"

#include "support/test_shop.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ShopTest;

// Returns one entry per category, including empty ones, so its size serves as the category count
// in these tests.
QStringList arabic_names() {
    QStringList out;
    for (const Category& c : inventory::list_categories()) out << c.name_ar;
    return out;
}

// Sorted so comparisons with a literal list do not depend on the map's iteration order.
QStringList caps_on() {
    QStringList on;
    const auto caps = profiles::capabilities();
    for (auto it = caps.begin(); it != caps.end(); ++it)
        if (it.value()) on << it.key();
    on.sort();
    return on;
}

// Reads the raw text stored for a settings key, bypassing any cached settings object.
QString stored(const QString& key) {
    auto c = db::get_connection();
    return c.scalar(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key}).toString();
}

// The catalogue as the program's wiring hands it to the profiles.
profiles::CategoryHook catalogue() {
    // Copies both callables of the inventory seed hook into the shape that profiles expects, as
    // the program's own wiring would.
    const inventory::CategorySeedHook h = inventory::category_seed_hook();
    return {h.list_categories, h.add_category};
}

// Each test starts with the catalogue hook installed. Afterwards the hook is cleared and any
// session is ended, so a hook replaced inside a test or a signed-in user cannot leak into the next
// test.
class Profiles : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        profiles::set_category_hook(catalogue());
    }
    void TearDown() override {
        profiles::set_category_hook({});
        session().end();
        ShopTest::TearDown();
    }
};

// On a fresh shop, the restaurant profile seeds nine categories and switches on exactly cap_tables
// and cap_recipes. Every known capability is written explicitly as "1" or "0". It then records the
// profile id and profile_applied = 1.
TEST_F(Profiles, RestaurantOnAFreshShop) {
    EXPECT_FALSE(profiles::is_applied());
    profiles::apply(QStringLiteral("restaurant"));
    EXPECT_EQ(arabic_names().size(), 9);
    EXPECT_TRUE(arabic_names().contains(QStringLiteral("شيشة")));
    EXPECT_EQ(caps_on(), (QStringList{"cap_recipes", "cap_tables"}));
    for (const QString& cap : profiles::CAPABILITIES)
        EXPECT_EQ(stored(cap), cap == u"cap_tables" || cap == u"cap_recipes" ? "1" : "0")
            << cap.toStdString();
    EXPECT_EQ(profiles::current(), QStringLiteral("restaurant"));
    EXPECT_EQ(stored(QStringLiteral("profile_applied")), QStringLiteral("1"));
    EXPECT_TRUE(profiles::is_applied());

    // Again: nothing more.
    profiles::apply(QStringLiteral("restaurant"));
    EXPECT_EQ(arabic_names().size(), 9);
}

// Seeding skips a category whose shown name already exists after trimming. The shown name is
// name_ar, or the name when name_ar is empty. The two existing rows plus six seeded ones give
// eight, and the padded Arabic drinks name appears only once.
TEST_F(Profiles, ExistingCategoriesAreMatchedByTheirShownName) {
    inventory::add_category(QStringLiteral("Beverages"), QStringLiteral(" مشروبات "));
    // Without an Arabic name the name is what the shop sees.
    auto c = db::get_connection();
    // Inserting directly rather than through add_category leaves name_ar empty, so the name column
    // is what gets matched.
    c.exec(QStringLiteral("INSERT INTO categories (uuid, name, name_ar) VALUES (?, ?, '')"),
           {db::new_uuid(), QStringLiteral(" منظفات")});
    c.close();
    profiles::apply(QStringLiteral("supermarket"));
    const QStringList names = arabic_names();
    EXPECT_EQ(names.size(), 2 + 6);
    EXPECT_EQ(names.count(QStringLiteral("مشروبات")) + names.count(QStringLiteral(" مشروبات ")), 1);
    EXPECT_TRUE(names.contains(QStringLiteral("حلويات وسناكس")));
}

// A second profile overwrites every capability with its own set, while categories only accumulate:
// 9 from the restaurant profile and 8 from the phone-shop profile make 17.
TEST_F(Profiles, ChangingProfileSwitchesCapabilitiesAndKeepsOldCategories) {
    profiles::apply(QStringLiteral("restaurant"));
    profiles::apply(QStringLiteral("phone_shop"));
    EXPECT_EQ(caps_on(), (QStringList{"cap_repairs", "cap_serials"}));
    EXPECT_EQ(stored(QStringLiteral("cap_tables")), QStringLiteral("0"));
    EXPECT_EQ(arabic_names().size(), 9 + 8);

    // A capability switched on in Settings is switched off by the next profile.
    save_setting(QStringLiteral("cap_weight"), QStringLiteral("1"));
    profiles::apply(QStringLiteral("general"));
    EXPECT_TRUE(caps_on().isEmpty());
    EXPECT_EQ(arabic_names().size(), 17);
}

// The wholesale profile seeds a term_overrides row for pos.customer in both languages with a
// timestamp, and tr() returns the new wording immediately.
TEST_F(Profiles, VocabularyIsSeededOnceAndNeverOverwritesTheOwner) {
    profiles::apply(QStringLiteral("wholesale"));
    auto c = db::get_connection();
    auto row =
        c.query_one(QStringLiteral("SELECT * FROM term_overrides WHERE key = 'pos.customer'"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->text("value_ar"), QStringLiteral("حساب"));
    EXPECT_EQ(row->text("value_en"), QStringLiteral("Account"));
    EXPECT_FALSE(row->text("updated_at").isEmpty());
    // The translation cache was emptied: the new wording shows at once.
    EXPECT_EQ(i18n::tr("pos.customer"), QStringLiteral("حساب"));

    // Once the owner has edited the row, applying the profile again leaves its values and
    // timestamp untouched and adds no second row.
    c.exec(QStringLiteral("UPDATE term_overrides SET value_ar = ?, value_en = ?, updated_at = "
                          "'2020-01-01T00:00:00' WHERE key = 'pos.customer'"),
           {QStringLiteral("زبون الجملة"), QStringLiteral("Trade customer")});
    c.close();
    profiles::apply(QStringLiteral("wholesale"));
    auto c2 = db::get_connection();
    row = c2.query_one(QStringLiteral("SELECT * FROM term_overrides WHERE key = 'pos.customer'"));
    EXPECT_EQ(row->text("value_ar"), QStringLiteral("زبون الجملة"));
    EXPECT_EQ(row->text("value_en"), QStringLiteral("Trade customer"));
    EXPECT_EQ(row->text("updated_at"), QStringLiteral("2020-01-01T00:00:00"));
    EXPECT_EQ(c2.scalar(QStringLiteral("SELECT COUNT(*) FROM term_overrides")).toInt(), 1);
}

// An unknown id is stored as general, which clears every capability yet still marks the profile as
// applied.
TEST_F(Profiles, UnknownIdIsGeneralAndWithoutSeedNothingIsAdded) {
    save_setting(QStringLiteral("cap_batches"), QStringLiteral("1"));
    profiles::apply(QStringLiteral("bakery"));
    EXPECT_EQ(stored(QStringLiteral("business_type")), QStringLiteral("general"));
    EXPECT_TRUE(caps_on().isEmpty());
    EXPECT_TRUE(profiles::is_applied());

    // Passing false skips seeding: the profile id is stored, but no categories or term overrides
    // are created.
    profiles::apply(QStringLiteral("wholesale"), false);
    EXPECT_EQ(profiles::current(), QStringLiteral("wholesale"));
    EXPECT_TRUE(arabic_names().isEmpty());
    auto c = db::get_connection();
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM term_overrides")).toInt(), 0);
}

// When the existing categories cannot be read, seeding adds none rather than risk duplicates.
// Capabilities and the applied flag are still written.
TEST_F(Profiles, CategorySeedingFailuresAreSkippedNotFatal) {
    profiles::CategoryHook broken_read = catalogue();
    broken_read.list_categories = []() -> QList<std::pair<QString, QString>> {
        throw DbError(5, QStringLiteral("database is locked"));
    };
    profiles::apply(QStringLiteral("pharmacy"), true, broken_read);
    EXPECT_TRUE(arabic_names().isEmpty());  // no duplicates risked
    EXPECT_EQ(caps_on(), (QStringList{"cap_batches"}));
    EXPECT_TRUE(profiles::is_applied());

    profiles::CategoryHook flaky = catalogue();
    const auto add = flaky.add_category;
    // A refusal from add_category affects only that category; the other seven pharmacy categories
    // are still added.
    flaky.add_category = [add](const QString& name, const QString& name_ar) {
        if (name == u"Painkillers") throw AppError(QStringLiteral("refused"));
        add(name, name_ar);
    };
    profiles::apply(QStringLiteral("pharmacy"), true, flaky);
    EXPECT_EQ(arabic_names().size(), 7);
    EXPECT_FALSE(arabic_names().contains(QStringLiteral("مسكنات")));
}

// With an empty hook, apply prints "categories not seeded" to standard output and carries on with
// capabilities and the applied flag.
TEST_F(Profiles, WithoutTheCatalogueHookOnlyCategoriesAreLeftOut) {
    profiles::set_category_hook({});
    testing::internal::CaptureStdout();
    profiles::apply(QStringLiteral("restaurant"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("categories not seeded"), std::string::npos) << out;
    EXPECT_TRUE(arabic_names().isEmpty());
    EXPECT_EQ(caps_on(), (QStringList{"cap_recipes", "cap_tables"}));
    EXPECT_TRUE(profiles::is_applied());
}

// A user of `role` as the session holds it (roles are what the check reads).
void sign_in(const QString& role) {
    User u;
    u.uuid = QStringLiteral("user-") + role;
    u.username = u.full_name = u.role = role;
    session().start(u);
}

// Inserts count admin users in one transaction; the index makes each username unique.
void add_users(int count) {
    db::transaction([&](db::Conn& c) {
        for (int i = 0; i < count; ++i)
            c.exec(QStringLiteral("INSERT INTO users (uuid, username, password_hash, full_name,"
                                  " role) VALUES (?, ?, 'x', 'Owner', 'admin')"),
                   {db::new_uuid(), QStringLiteral("owner%1").arg(i)});
    });
}

// Managers and admins may always change the profile; viewers and cashiers never may. With nobody
// signed in, a change is allowed only while no profile has been applied and at most one user
// exists. A refusal throws PermissionError before anything is written.
TEST_F(Profiles, OnlyManagersChangeTheKindOfShopExceptAtTheFirstRun) {
    struct Case {
        const char* what;
        QString role;  // empty: nobody signed in
        int users;
        bool applied_before;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"viewer", "viewer", 2, true, false},
        {"cashier", "cashier", 2, true, false},
        {"manager", "manager", 2, true, true},
        {"admin", "admin", 2, true, true},
        {"first run: no user yet", "", 0, false, true},
        {"first run: the owner just created", "", 1, false, true},
        {"signed out, profile already chosen", "", 1, true, false},
        {"signed out, a shop with several users", "", 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case restores the same baseline: no session, exactly c.users users, a general
        // profile with cap_tables off, and the case's applied flag.
        session().end();
        db::get_connection().exec(QStringLiteral("DELETE FROM users"));
        add_users(c.users);
        save_setting(QStringLiteral("business_type"), QStringLiteral("general"));
        save_setting(QStringLiteral("cap_tables"), QStringLiteral("0"));
        save_setting(QStringLiteral("profile_applied"),
                     c.applied_before ? QStringLiteral("1") : QStringLiteral("0"));
        if (!c.role.isEmpty()) sign_in(c.role);

        if (c.allowed) {
            EXPECT_NO_THROW(profiles::apply(QStringLiteral("restaurant"), false));
            EXPECT_EQ(profiles::current(), QStringLiteral("restaurant"));
        } else {
            EXPECT_THROW(profiles::apply(QStringLiteral("restaurant"), false), PermissionError);
            // Refused before anything was stored.
            EXPECT_EQ(profiles::current(), QStringLiteral("general"));
            // cap_tables staying false confirms that the refused call wrote no capability.
            EXPECT_FALSE(get_settings()->cap_tables);
        }
    }
}

// Dropping term_overrides makes vocabulary seeding fail. The DbError reaches the caller, and
// profile_applied is not left at 1.
TEST_F(Profiles, VocabularyFailureReachesTheCaller) {
    auto c = db::get_connection();
    c.exec_script(QStringLiteral("DROP TABLE term_overrides"));
    c.close();
    save_setting(QStringLiteral("profile_applied"), QStringLiteral("0"));
    EXPECT_THROW(profiles::apply(QStringLiteral("wholesale")), DbError);
    EXPECT_FALSE(profiles::is_applied());
}

// The chooser lists general first and the other ids in alphabetical order. display_name falls back
// to English for an unlisted language and to Arabic when no language is given. An unknown id takes
// the general profile's name.
TEST(ProfileNames, ChooserOrderAndDisplayNames) {
    EXPECT_EQ(profiles::profile_ids(),
              (QStringList{"general", "clothing", "cosmetics", "hardware", "pharmacy", "phone_shop",
                           "restaurant", "stationery", "supermarket", "toys", "wholesale"}));
    EXPECT_EQ(profiles::display_name(QStringLiteral("pharmacy"), QStringLiteral("fr")),
              QStringLiteral("Pharmacy"));
    EXPECT_EQ(profiles::display_name(QStringLiteral("pharmacy")), QStringLiteral("صيدلية"));
    EXPECT_EQ(profiles::display_name(QStringLiteral("bakery"), QStringLiteral("en")),
              QStringLiteral("General shop"));
    // No profile switches selling by weight on; it is a Settings choice only.
    for (const profiles::Profile& p : profiles::PROFILES()) {
        EXPECT_FALSE(p.capabilities.contains(QStringLiteral("cap_weight"))) << p.id.toStdString();
        for (const QString& cap : p.capabilities) EXPECT_TRUE(profiles::CAPABILITIES.contains(cap));
    }
    EXPECT_EQ(profiles::SHIPPED, profiles::CAPABILITIES);
}

}  // namespace
