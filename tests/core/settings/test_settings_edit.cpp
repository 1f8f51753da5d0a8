// Changing settings as a person does: who may, which values are refused (and
// then nothing of the save is kept), and the scale layout checked against
// what is already stored.

#include "core/settings/settings_edit.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "core/profiles/profiles.h"
#include "core/settings/settings.h"
#include "modules/backup/backup.h"
#include "modules/payments/payment_methods.h"
#include "modules/printing/printers.h"
#include "support/people.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

using testsupport::login_as;

class SettingsEdit : public testsupport::PeopleTest {
protected:
    void TearDown() override {
        i18n::set_language(QStringLiteral("ar"));
        PeopleTest::TearDown();
    }
    static QString stored(const char* key) {
        return db::get_connection()
            .scalar(QStringLiteral("SELECT value FROM settings WHERE key = ?"),
                    {QString::fromLatin1(key)})
            .toString();
    }
    static bool has_row(const char* key) {
        return db::get_connection()
                   .scalar(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key = ?"),
                           {QString::fromLatin1(key)})
                   .toInt() == 1;
    }
};

// Every change the settings screen makes, by role: the services themselves
// refuse a cashier (and a viewer), whatever the screen shows.
TEST_F(SettingsEdit, RoleTableOfTheSettingsActions) {
    struct Action {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Action> actions{
        {"store values",
         [] {
             settings_edit::save_values({{"store_name", "Corner"}});
         }},
        {"language", [] { settings_edit::switch_language(QStringLiteral("en")); }},
        {"theme", [] { settings_edit::store_theme(QStringLiteral("light")); }},
        {"profile", [] { profiles::apply(QStringLiteral("general"), false); }},
        {"payment method", [] { payments::add_method(QStringLiteral("Wallet")); }},
        {"printer", [] { printers::add_printer("Till", "EPSON", "receipt"); }},
        {"delete backup", [] { backup::delete_backup(QStringLiteral("/nowhere/backup_x.zip")); }},
    };
    struct Case {
        const char* role;
        bool allowed;
    };
    for (const Case& c : {Case{"viewer", false}, Case{"cashier", false}, Case{"manager", true},
                          Case{"admin", true}}) {
        login_as(QString::fromLatin1(c.role));
        for (const Action& a : actions) {
            SCOPED_TRACE(std::string(c.role) + " / " + a.name);
            if (c.allowed)
                EXPECT_NO_THROW(a.run());
            else
                EXPECT_THROW(a.run(), PermissionError);
        }
    }
    // Nothing a refused role tried reached the table: the manager's writes are the ones kept.
    EXPECT_EQ(get_settings()->store_name, "Corner");
}

TEST_F(SettingsEdit, AcceptedValuesAreStoredTogether) {
    login_as(QStringLiteral("manager"));
    settings_edit::save_values({{"store_name", "Corner"},
                                {"tax_rate", "15.0"},
                                {"points_rate", "0"},
                                {"currency", "LYD"},
                                {"allow_negative_stock", "1"},
                                {"drawer_pin", "5"},
                                {"backup_cloud_folder", ""}});
    const auto s = get_settings();
    EXPECT_EQ(s->store_name, "Corner");
    EXPECT_EQ(stored("tax_rate"), "15.0");
    EXPECT_DOUBLE_EQ(s->tax_rate, 15.0);
    EXPECT_DOUBLE_EQ(s->points_rate, 0.0);
    EXPECT_EQ(s->currency, "LYD");
    EXPECT_TRUE(s->allow_negative_stock);
    EXPECT_EQ(s->drawer_pin, 5);
    // Saving again replaces the row rather than adding one.
    settings_edit::save_values({{"store_name", "Corner 2"}});
    EXPECT_EQ(db::get_connection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key='store_name'"))
                  .toInt(),
              1);
    EXPECT_EQ(get_settings()->store_name, "Corner 2");
}

// A refused value refuses the whole save: the good values beside it are not
// written either, and the message names the field in both languages.
TEST_F(SettingsEdit, RefusedValuesSaveNothing) {
    login_as(QStringLiteral("admin"));
    QTemporaryDir dir;
    struct Case {
        const char* key;
        QString value;
        const char* message_part;
    };
    const std::vector<Case> cases{
        {"tax_rate", "50.01", "tax rate: a number from 0 to 50"},
        {"tax_rate", "-1", "نسبة الضريبة"},
        {"tax_rate", "abc", "a number from 0 to 50"},
        {"tax_rate", "nan", "a number from 0 to 50"},
        {"points_rate", "101", "points rate: a number from 0 to 100"},
        {"currency", "  ", "currency: required"},
        {"currency", "DINARS-LONG", "longer than 10"},
        {"allow_negative_stock", "yes", "must be 0 or 1"},
        {"drawer_pin", "3", "2 or 5"},
        {"language", "de", "language: not available"},
        {"theme", "neon", "no such theme"},
        {"backup_cloud_folder", dir.path() + "/missing", "the folder does not exist"},
        {"backup_cloud_folder", "relative/folder", "the folder does not exist"},
        {"scale_prefix", "2a", "digits separated by commas"},
        {"scale_item_digits", "0", "a whole number from 1 to 10"},
        {"scale_value_divisor", "0", "divisor: a whole number from 1"},
        {"scale_mode", "volume", "weight or price"},
        {"store_phone", QString(41, u'9'), "longer than 40"},
        {"password_hash", "x", "Unknown setting: password_hash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.toStdString());
        try {
            settings_edit::save_values(
                {{QStringLiteral("store_name"), QStringLiteral("Should not stay")},
                 {QString::fromLatin1(c.key), c.value}});
            ADD_FAILURE() << "accepted";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message_part)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral(" / "))) << "bilingual";
        }
        EXPECT_FALSE(has_row("store_name"));
    }
    EXPECT_EQ(get_settings()->store_name, "Davo");
    EXPECT_TRUE(
        settings_edit::check_value(QStringLiteral("backup_cloud_folder"), dir.path()).isEmpty());
}

// The scale's digits must make 12 with each prefix, also when only some of
// them change: the others are taken from what is stored.
TEST_F(SettingsEdit, ScaleLayoutCheckedAgainstStoredValues) {
    login_as(QStringLiteral("manager"));
    // 20 + 5 + 5 = 12 by default; one prefix digit short is refused.
    EXPECT_THROW(settings_edit::save_values({{"scale_prefix", "2"}}), AppError);
    EXPECT_EQ(get_settings()->scale_prefix, "20");
    // A second prefix of another length is refused too.
    try {
        settings_edit::save_values({{"scale_prefix", "20،211"}});
        ADD_FAILURE() << "accepted";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains("211 + 5 + 5")) << e.message().toStdString();
    }
    // Moving a digit from the item to the value together is accepted ...
    settings_edit::save_values({{"scale_item_digits", "4"}, {"scale_value_digits", "6"}});
    EXPECT_EQ(get_settings()->scale_item_digits, "4");
    // ... and from then on a lone change is measured against 4 and 6.
    EXPECT_THROW(settings_edit::save_values({{"scale_item_digits", "5"}}), AppError);
    settings_edit::save_values({{"scale_prefix", "21,22"}, {"scale_mode", "price"}});
    EXPECT_EQ(get_settings()->scale_prefix, "21,22");
    EXPECT_EQ(get_settings()->scale_mode, "price");
}

TEST_F(SettingsEdit, LanguageSwitchesAndStoresOnlyKnownLanguages) {
    login_as(QStringLiteral("manager"));
    EXPECT_THROW(settings_edit::switch_language(QStringLiteral("xx")), AppError);
    EXPECT_EQ(i18n::get_language(), "ar");
    settings_edit::switch_language(QStringLiteral("fr"));
    EXPECT_EQ(i18n::get_language(), "fr");
    EXPECT_EQ(stored("language"), "fr");
}

}  // namespace
