// The settings store: defaults, encodings, parsing failures and the cache.

#include "core/config.h"
#include "core/db/db.h"
#include "core/settings/settings.h"
#include "support/test_shop.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using testsupport::ShopTest;

namespace {

// Passing an empty hash runs the parser with no stored rows and no database, so every field shows
// its built-in default.
TEST(SettingsDefaults, AnEmptyTableGivesTheCatalogueDefaults) {
    const AppSettings s = settings_from_values({});
    EXPECT_EQ(s.store_name, QStringLiteral("Davo"));
    EXPECT_EQ(s.currency, QStringLiteral("د.ل"));
    EXPECT_EQ(s.language, QStringLiteral("ar"));
    EXPECT_EQ(s.theme, QStringLiteral("light"));
    EXPECT_EQ(s.receipt_footer, QStringLiteral("شكراً لزيارتكم"));
    EXPECT_TRUE(s.backup_auto_enabled);
    EXPECT_TRUE(s.kitchen_auto_print);
    EXPECT_TRUE(s.drawer_open_on_cash);
    EXPECT_FALSE(s.allow_negative_stock);
    EXPECT_DOUBLE_EQ(s.tax_rate, 0.0);
    EXPECT_DOUBLE_EQ(s.points_rate, 1.0);
    EXPECT_EQ(s.drawer_pin, 2);
    EXPECT_EQ(s.business_type, QStringLiteral("general"));
    EXPECT_EQ(s.scale_prefix, QStringLiteral("20"));
    EXPECT_EQ(s.scale_value_divisor, QStringLiteral("1000"));
    EXPECT_TRUE(s.pos_splitter_sizes.isEmpty());
}

// The stored field holds key-to-text pairs as they would sit in the settings table, and check
// asserts on the record parsed from them.
struct Case {
    const char* name;
    QHash<QString, QString> stored;
    std::function<void(const AppSettings&)> check;
};

// Empty text is handled differently by type: a flag stored empty reads off, while an empty number
// or text falls back to its default.
TEST(SettingsEncoding, StoredTextIsReadAsTheCatalogueSays) {
    const std::vector<Case> cases = {
        {"flag stored empty reads off",
         {{"backup_auto_enabled", ""}},
         [](const AppSettings& s) { EXPECT_FALSE(s.backup_auto_enabled); }},
        {"flag other than 1 reads off",
         {{"cap_tables", "true"}, {"cap_weight", "1"}},
         [](const AppSettings& s) {
             EXPECT_FALSE(s.cap_tables);
             EXPECT_TRUE(s.cap_weight);
         }},
        {"flag 0 turns a default-on flag off",
         {{"drawer_open_on_cash", "0"}},
         [](const AppSettings& s) { EXPECT_FALSE(s.drawer_open_on_cash); }},
        {"empty number takes the default",
         {{"tax_rate", ""}, {"drawer_pin", ""}},
         [](const AppSettings& s) {
             EXPECT_DOUBLE_EQ(s.tax_rate, 0.0);
             EXPECT_EQ(s.drawer_pin, 2);
         }},
        {"numbers parse",
         {{"tax_rate", "15"}, {"points_rate", "0.5"}, {"drawer_pin", "5"}},
         [](const AppSettings& s) {
             EXPECT_DOUBLE_EQ(s.tax_rate, 15.0);
             EXPECT_DOUBLE_EQ(s.points_rate, 0.5);
             EXPECT_EQ(s.drawer_pin, 5);
         }},
        // A broken value defaults that field only; the shop's other choices stand.
        {"unparsable number defaults only itself",
         {{"tax_rate", "abc"},
          {"store_name", "بقالة النور"},
          {"drawer_pin", "5"},
          {"cap_batches", "1"}},
         [](const AppSettings& s) {
             EXPECT_DOUBLE_EQ(s.tax_rate, 0.0);
             EXPECT_EQ(s.store_name, QStringLiteral("بقالة النور"));
             EXPECT_EQ(s.drawer_pin, 5);
             EXPECT_TRUE(s.cap_batches);
         }},
        {"whole number with a fraction is not a whole number",
         {{"drawer_pin", "2.5"}},
         [](const AppSettings& s) { EXPECT_EQ(s.drawer_pin, 2); }},
        {"non-finite decimal is refused",
         {{"points_rate", "nan"}},
         [](const AppSettings& s) { EXPECT_DOUBLE_EQ(s.points_rate, 1.0); }},
        {"empty text takes the default",
         {{"store_name", ""}, {"currency", ""}},
         [](const AppSettings& s) {
             EXPECT_EQ(s.store_name, QStringLiteral("Davo"));
             EXPECT_EQ(s.currency, QStringLiteral("د.ل"));
         }},
        {"integer list",
         {{"pos_splitter_sizes", "700,300"}},
         [](const AppSettings& s) {
             EXPECT_EQ(s.pos_splitter_sizes, (QList<int>{700, 300}));
         }},
        {"broken integer list gives no list",
         {{"pos_splitter_sizes", "700,x"}},
         [](const AppSettings& s) { EXPECT_TRUE(s.pos_splitter_sizes.isEmpty()); }},
    };
    // Each case is parsed on its own from only the keys it lists, so every field it does not name
    // stays at its default.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(settings_from_values(c.stored));
    }
}

// Counts the rows stored for one key. It is used to show whether a save added a row or wrote none
// at all.
int rows_of(const QString& key) {
    return db::get_connection()
        .scalar(QStringLiteral("SELECT count(*) FROM settings WHERE key = ?"), {key})
        .toInt();
}

// A second save of the same key leaves one row, with the new value, a different uuid of 32
// lowercase hex digits, and a non-empty updated_at.
TEST_F(ShopTest, SavingReplacesTheRowWithAFreshUuid) {
    save_setting(QStringLiteral("store_name"), QStringLiteral("One"));
    const QString first =
        db::get_connection()
            .scalar(QStringLiteral("SELECT uuid FROM settings WHERE key='store_name'"))
            .toString();
    save_setting(QStringLiteral("store_name"), QStringLiteral("Two"));
    auto row = db::get_connection().query_one(
        QStringLiteral("SELECT uuid, value, updated_at FROM settings WHERE key='store_name'"));
    EXPECT_EQ(rows_of(QStringLiteral("store_name")), 1);
    EXPECT_EQ(row->text("value"), QStringLiteral("Two"));
    EXPECT_NE(row->text("uuid"), first);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(row->text("uuid")).hasMatch());
    EXPECT_FALSE(row->text("updated_at").isEmpty());
}

// Until a save happens, get_settings keeps returning the same shared record.
TEST_F(ShopTest, TheCacheServesOneRecordUntilTheNextSave) {
    SettingsPtr a = get_settings();
    EXPECT_EQ(get_settings().get(), a.get());

    // A write from elsewhere (another till) is not seen until the cache clears.
    db::get_connection().exec(QStringLiteral(
        "INSERT OR REPLACE INTO settings (uuid, key, value) VALUES ('x', 'currency', 'USD')"));
    EXPECT_EQ(get_settings()->currency, QStringLiteral("د.ل"));

    // save_setting clears the cache, so the next read builds a new record. That record picks up
    // both this save and the earlier direct write.
    save_setting(QStringLiteral("tax_rate"), QStringLiteral("10"));
    SettingsPtr b = get_settings();
    EXPECT_NE(b.get(), a.get());
    EXPECT_DOUBLE_EQ(b->tax_rate, 10.0);
    EXPECT_EQ(b->currency, QStringLiteral("USD"));
    // Earlier pointers keep the record they were given, and clearing the cache does not change it.
    EXPECT_DOUBLE_EQ(a->tax_rate, 0.0);  // the old record is unchanged
}

TEST_F(ShopTest, SaveSettingsWritesOnlyANonEmptySplitterList) {
    AppSettings s;
    // A default record has an empty splitter list, so no pos_splitter_sizes row is written.
    save_settings(s);
    EXPECT_EQ(rows_of(QStringLiteral("pos_splitter_sizes")), 0);
    s.pos_splitter_sizes = {800, 400};
    s.store_name = QStringLiteral("ignored");
    save_settings(s);
    EXPECT_EQ(get_settings()->pos_splitter_sizes, (QList<int>{800, 400}));
    // The store_name set on the record passed in is not written, so reading it back still gives
    // the default.
    EXPECT_EQ(get_settings()->store_name, QStringLiteral("Davo"));
}

TEST_F(ShopTest, AnUnreadableDatabaseGivesDefaultsThatAreNotCached) {
    save_setting(QStringLiteral("store_name"), QStringLiteral("Kept"));
    // Clearing the cache forces the next get_settings to read the table, which by then has been
    // renamed away.
    clear_settings_cache();
    db::get_connection().exec_script(
        QStringLiteral("ALTER TABLE settings RENAME TO settings_away"));
    // The read fails, so defaults are returned instead of the saved "Kept".
    SettingsPtr d = get_settings();
    EXPECT_EQ(d->store_name, QStringLiteral("Davo"));
    db::get_connection().exec_script(
        QStringLiteral("ALTER TABLE settings_away RENAME TO settings"));
    // After the table is renamed back, the next read finds "Kept". This shows the defaults from
    // the failed read were not cached.
    EXPECT_EQ(get_settings()->store_name, QStringLiteral("Kept"));
}

TEST_F(ShopTest, AFailedSaveReachesTheCallerAndKeepsTheCache) {
    SettingsPtr before = get_settings();
    db::get_connection().exec_script(
        QStringLiteral("ALTER TABLE settings RENAME TO settings_away"));
    // The DbError from the failed write reaches the caller, and the cached record stays the same
    // pointer, because the cache is not cleared when a save fails.
    EXPECT_THROW(save_setting(QStringLiteral("store_name"), QStringLiteral("x")), DbError);
    EXPECT_EQ(get_settings().get(), before.get());
    // The table is renamed back so the rest of the fixture sees the usual schema.
    db::get_connection().exec_script(
        QStringLiteral("ALTER TABLE settings_away RENAME TO settings"));
}

}  // namespace
