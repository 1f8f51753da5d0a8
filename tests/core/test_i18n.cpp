// Translation: the resolution order with the shop's overrides, damaged or
// missing locale files, placeholders, listeners and the stored language.

#include "core/caches.h"
#include "core/db/db.h"
#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "support/test_shop.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using testsupport::ShopTest;

namespace {

// Each test gets its own temporary locale directory. Managers built over it read only these three
// files, while overrides go into the test shop's term_overrides table.
class Translation : public ShopTest {
protected:
    // Arabic holds every key. English has an empty text for empty.en and lacks only.ar, and
    // Turkish has just two keys, so each fallback step has a case.
    void SetUp() override {
        ShopTest::SetUp();
        ASSERT_TRUE(locales.isValid());
        write(QStringLiteral("ar"), R"({"pos.customer": "العميل", "only.ar": "عربي فقط",
            "empty.en": "نص", "both": "ع", "pos.count": "{n} أصناف"})");
        write(QStringLiteral("en"), R"({"pos.customer": "Customer", "empty.en": "", "both": "B",
            "pos.count": "{n} items"})");
        write(QStringLiteral("tr"), R"({"pos.customer": "Müşteri", "both": "T"})");
    }

    // The file is opened with Truncate, so rewriting a code replaces it. A failed ASSERT returns
    // from this helper only, not from the test.
    void write(const QString& code, const QByteArray& content) {
        QFile f(locales.filePath(code + QStringLiteral(".json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    // The table has Arabic and English columns only, so Turkish can never get an override.
    void add_override(const QString& key, const QString& ar, const QString& en) {
        db::get_connection().exec(
            QStringLiteral("INSERT INTO term_overrides (key, value_ar, value_en) VALUES (?, ?, ?)"),
            {key, ar, en});
    }
    // Each call builds a new manager that is separate from the process-wide one reached through
    // i18n::tr.
    std::unique_ptr<i18n::I18nManager> manager() {
        return std::make_unique<i18n::I18nManager>(locales.path());
    }

    QTemporaryDir locales;
};

// The cases show the lookup order. First comes the override for the current language if it is
// non-empty, then that language's file if non-empty, then the Arabic file, and last the key
// itself.
TEST_F(Translation, OverridesThenCurrentLanguageThenArabicThenTheKey) {
    add_override(QStringLiteral("pos.customer"), QStringLiteral("الزبون"),
                 QStringLiteral("Client"));
    // A null Arabic override counts as empty, so Arabic falls through to the file's "ع".
    add_override(QStringLiteral("both"), QString(), QStringLiteral("Both!"));
    struct Case {
        const char* language;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"ar", "pos.customer", "الزبون"},   // the shop's Arabic wording
        {"en", "pos.customer", "Client"},   // the shop's English wording
        {"tr", "pos.customer", "Müşteri"},  // no override wording for Turkish
        {"ar", "both", "ع"},                // empty Arabic wording is passed over
        {"en", "both", "Both!"},
        {"tr", "both", "T"},
        {"en", "only.ar", "عربي فقط"},         // missing in English: Arabic
        {"en", "empty.en", "نص"},              // empty in English: Arabic
        {"tr", "no.such.key", "no.such.key"},  // in no file: the key
    };
    auto m = manager();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.key);
        m->set_language(QString::fromLatin1(c.language));
        EXPECT_EQ(m->tr(QString::fromLatin1(c.key)), QString::fromUtf8(c.expected));
    }
}

// Overrides are read once and held, so a row added later is not seen until reload_term_overrides.
TEST_F(Translation, OverridesAreCachedUntilReloadedOrTheCachesAreCleared) {
    auto m = manager();
    EXPECT_EQ(m->tr(QStringLiteral("pos.customer")), QStringLiteral("العميل"));
    add_override(QStringLiteral("pos.customer"), QStringLiteral("الزبون"), QString());
    EXPECT_EQ(m->tr(QStringLiteral("pos.customer")), QStringLiteral("العميل"));
    m->reload_term_overrides();
    EXPECT_EQ(m->tr(QStringLiteral("pos.customer")), QStringLiteral("الزبون"));

    // The process's manager is emptied with the other caches (a restored backup).
    i18n::set_language(QStringLiteral("ar"));
    add_override(QStringLiteral("common.save"), QStringLiteral("احفظ الآن"), QString());
    i18n::i18n_manager().reload_term_overrides();
    EXPECT_EQ(i18n::tr(QStringLiteral("common.save")), QStringLiteral("احفظ الآن"));
    // Deleting the rows leaves the cached wording in place. Only caches::clear_all drops it, and
    // the shipped "حفظ" comes back.
    db::get_connection().exec(QStringLiteral("DELETE FROM term_overrides"));
    EXPECT_EQ(i18n::tr(QStringLiteral("common.save")), QStringLiteral("احفظ الآن"));
    caches::clear_all();
    EXPECT_EQ(i18n::tr(QStringLiteral("common.save")), QStringLiteral("حفظ"));
}

// With the table gone, the first lookup prints one message and the failure is kept as "no
// overrides". The second lookup therefore prints nothing.
TEST_F(Translation, AnUnreadableOverrideTableMeansNoOverrides) {
    db::get_connection().exec(QStringLiteral("DROP TABLE term_overrides"));
    auto m = manager();
    testing::internal::CaptureStdout();
    EXPECT_EQ(m->tr(QStringLiteral("pos.customer")), QStringLiteral("العميل"));
    EXPECT_EQ(m->tr(QStringLiteral("pos.customer")), QStringLiteral("العميل"));
    const std::string out = testing::internal::GetCapturedStdout();
    // A position of 0 means the captured output begins with this message.
    EXPECT_EQ(out.find("[i18n] cannot read term_overrides"), 0u);
    EXPECT_EQ(out.find("[i18n]", 1), std::string::npos) << "read once, then cached: " << out;
}

// A missing file, broken JSON and a JSON array all still switch to fr. Lookups then fall back to
// Arabic, the direction is left to right, and fr is saved as the stored language.
TEST_F(Translation, MissingOrDamagedFilesFallBackToArabic) {
    struct Case {
        const char* name;
        const char* fr_content;  // nullptr: no file
        const char* warning;
    };
    const Case cases[] = {
        {"missing file", nullptr, "[i18n] WARNING: locale file not found: "},
        {"not JSON", "{\"pos.customer\": \"Client\",",
         "[i18n] WARNING: locale file is not valid JSON"},
        {"not an object", "[\"pos.customer\"]", "[i18n] WARNING: locale file is not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed first so an earlier case's fr.json cannot carry over.
        QFile::remove(locales.filePath(QStringLiteral("fr.json")));
        if (c.fr_content) write(QStringLiteral("fr"), c.fr_content);
        auto m = manager();
        testing::internal::CaptureStdout();
        m->set_language(QStringLiteral("fr"));
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        EXPECT_TRUE(out.startsWith(QString::fromLatin1(c.warning))) << out.toStdString();
        EXPECT_EQ(m->get_language(), QStringLiteral("fr"));
        EXPECT_EQ(m->tr(QStringLiteral("pos.customer")), QStringLiteral("العميل"));
        EXPECT_EQ(m->get_direction(), Qt::LeftToRight);
        // Clearing the settings cache forces a fresh read, which shows that set_language saved the
        // code.
        clear_settings_cache();
        EXPECT_EQ(get_settings()->language, QStringLiteral("fr"));
    }

    // A damaged Arabic file leaves no fallback: keys show, nothing breaks.
    write(QStringLiteral("ar"), "{oops");
    // Output is captured only to keep the load warnings out of the log; the text is thrown away.
    testing::internal::CaptureStdout();
    auto m = manager();
    m->set_language(QStringLiteral("tr"));
    testing::internal::GetCapturedStdout();
    // With Arabic damaged, Turkish still answers its own keys, and every other key shows as the
    // key.
    EXPECT_EQ(m->tr(QStringLiteral("pos.customer")), QStringLiteral("Müşteri"));
    EXPECT_EQ(m->tr(QStringLiteral("only.ar")), QStringLiteral("only.ar"));
}

// An unknown code prints one line and leaves the language, the stored setting and the listeners
// untouched.
TEST_F(Translation, AnUnknownLanguageChangesNothing) {
    auto m = manager();
    m->set_language(QStringLiteral("en"));
    int calls = 0;
    m->on_language_change([&](const QString&) { ++calls; });
    testing::internal::CaptureStdout();
    m->set_language(QStringLiteral("de"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[i18n] Unknown language: de\n");
    EXPECT_EQ(m->get_language(), QStringLiteral("en"));
    EXPECT_EQ(calls, 0);
    clear_settings_cache();
    EXPECT_EQ(get_settings()->language, QStringLiteral("en"));
}

// Only {word} names are filled. Doubled braces become single ones, and when any name lacks a value
// the whole text is returned as given, with nothing filled.
TEST_F(Translation, PlaceholdersAreFilledByNameOrLeftAlone) {
    struct Case {
        const char* text;
        i18n::Params params;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"{n} items", {{"n", 3}}, "3 items"},
        {"{n} items", {{"n", 3}, {"name", "x"}}, "3 items"},  // extra value ignored
        {"{name} has {n}", {{"n", 3}}, "{name} has {n}"},     // missing value
        {"{n items", {{"n", 3}}, "{n items"},                 // unclosed brace
        {"n} items", {{"n", 3}}, "n} items"},                 // stray closing brace
        {"{} and {0}", {{"n", 3}}, "{} and {0}"},             // no name
        {"{{n}} = {n}", {{"n", 3}}, "{n} = 3"},               // doubled braces
        {"{name}: {v} د.ل", {{"name", "شاي"}, {"v", "1.500"}}, "شاي: 1.500 د.ل"},
        {"{a-b}", {{"a-b", 1}}, "{a-b}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(i18n::format(QString::fromUtf8(c.text), c.params), QString::fromUtf8(c.expected));
    }
    auto m = manager();
    m->set_language(QStringLiteral("en"));
    // tr with values formats the translated text; without values, the braces stay.
    EXPECT_EQ(m->tr(QStringLiteral("pos.count"), {{"n", 3}}), QStringLiteral("3 items"));
    EXPECT_EQ(m->tr(QStringLiteral("pos.count")), QStringLiteral("{n} items"));
}

// Listeners run in the order they were added. One bound to an owner is dropped once that owner is
// destroyed, even during the same notification. A throwing listener is reported, the others still
// run, and it stays registered.
TEST_F(Translation, ListenersHearChangesUntilTheirOwnerIsGone) {
    auto m = manager();
    QStringList heard;
    auto screen = std::make_unique<QObject>();
    auto window = std::make_unique<QObject>();
    m->on_language_change(window.get(), [&](const QString& code) {
        heard << QStringLiteral("window:") + code;
        screen.reset();  // rebuilding destroys the old screen before its turn
    });
    m->on_language_change(screen.get(), [&](const QString& code) { heard << "screen:" + code; });
    m->on_language_change([](const QString&) { throw std::runtime_error("boom"); });
    const auto free_id =
        m->on_language_change([&](const QString& code) { heard << "free:" + code; });
    // There are four entries: two bound to owners and two free ones.
    EXPECT_EQ(m->listener_count(), 4);

    testing::internal::CaptureStdout();
    m->set_language(QStringLiteral("en"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[i18n] Listener error: boom\n");
    // The screen's listener never runs because the window's listener destroyed its owner first.
    EXPECT_EQ(heard, (QStringList{"window:en", "free:en"}));
    EXPECT_EQ(m->listener_count(), 3);  // the screen's entry is gone

    heard.clear();
    // Destroying the window drops its entry, and the id removes the free listener.
    window.reset();
    m->remove_listener(free_id);
    testing::internal::CaptureStdout();
    m->set_language(QStringLiteral("tr"));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(m->listener_count(), 1);  // only the failing free listener is left

    // remove_listener with an owner drops every entry bound to it, here both.
    auto owner = std::make_unique<QObject>();
    m->on_language_change(owner.get(), [&](const QString&) { heard << "owner"; });
    m->on_language_change(owner.get(), [&](const QString&) { heard << "owner again"; });
    m->remove_listener(owner.get());
    EXPECT_EQ(m->listener_count(), 1);
}

// A known stored code is used as it is. An unknown or empty one falls back to Arabic, and no
// listener hears the start-up load.
TEST_F(Translation, StartUpLoadsTheStoredLanguageQuietly) {
    struct Case {
        const char* stored;
        const char* language;
        bool rtl;
    };
    const Case cases[] = {
        {"en", "en", false}, {"tr", "tr", false}, {"xx", "ar", true}, {"", "ar", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        save_setting(QStringLiteral("language"), QString::fromLatin1(c.stored));
        auto m = manager();
        int calls = 0;
        m->on_language_change([&](const QString&) { ++calls; });
        m->load_from_settings();
        EXPECT_EQ(m->get_language(), QString::fromLatin1(c.language));
        EXPECT_EQ(m->is_rtl(), c.rtl);
        EXPECT_EQ(m->get_direction(), c.rtl ? Qt::RightToLeft : Qt::LeftToRight);
        EXPECT_EQ(calls, 0);
    }
}

// This uses the shipped locale files and the process-wide manager. It gives false after loading en
// and true after loading ar.
TEST_F(Translation, TheStartUpStepUsesTheShippedFiles) {
    save_setting(QStringLiteral("language"), QStringLiteral("en"));
    EXPECT_FALSE(i18n::load_language_at_startup());
    EXPECT_EQ(i18n::get_language(), QStringLiteral("en"));
    // The global ::tr reaches the same process-wide manager.
    EXPECT_EQ(::tr(QStringLiteral("common.save")), QStringLiteral("Save"));
    save_setting(QStringLiteral("language"), QStringLiteral("ar"));
    EXPECT_TRUE(i18n::load_language_at_startup());
    EXPECT_EQ(get_direction(), Qt::RightToLeft);
    EXPECT_EQ(::tr(QStringLiteral("common.save")), QStringLiteral("حفظ"));
}

// Inside a QObject subclass the qualified form reaches the translation
// manager; the class's own tr would hand back the key.
class LabelledThing : public QObject {
public:
    QString save_label() const { return i18n::tr(QStringLiteral("common.save")); }
    QString save_label_global() const { return ::tr(QStringLiteral("common.save")); }
    QString class_tr() const { return tr("common.save"); }
};

// The language is set back to Arabic at the end so later tests start from it.
TEST_F(Translation, QualifiedCallsWorkInsideQObjectClasses) {
    i18n::set_language(QStringLiteral("en"));
    LabelledThing thing;
    EXPECT_EQ(thing.save_label(), QStringLiteral("Save"));
    EXPECT_EQ(thing.save_label_global(), QStringLiteral("Save"));
    EXPECT_EQ(thing.class_tr(), QStringLiteral("common.save"));  // why the check below exists
    i18n::set_language(QStringLiteral("ar"));
}

}  // namespace
