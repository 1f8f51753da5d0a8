/*
 * Holds the fixed table of shop profiles and applies one to the settings, the catalogue and the
 * vocabulary. PROFILES() builds the table once on first use. find_profile, profile_ids and
 * display_name only read it, and an unknown id falls back to the default profile. apply() first
 * checks that the caller may change the shop type, then stores business_type and writes every
 * capability flag as 1 or 0. With seeding on, it adds categories through a CategoryHook and
 * vocabulary terms through the database, and it sets profile_applied last. The category hook is a
 * process-wide value guarded by a mutex and copied out before use, so seeding runs without the
 * lock held.
 */
#include "core/profiles/profiles.h"

#include "core/db/db.h"
#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "core/settings/settings.h"

#include <QSet>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace profiles {

// These are the keys apply() loops over, each saved as "1" or "0", so a capability left out of
// this list is never touched by applying a profile; capabilities() spells the same seven keys out
// by hand and must be kept in step.
const QStringList CAPABILITIES = {
    QStringLiteral("cap_batches"), QStringLiteral("cap_serials"),
    QStringLiteral("cap_repairs"), QStringLiteral("cap_tables"),
    QStringLiteral("cap_recipes"), QStringLiteral("cap_variant_grid"),
    QStringLiteral("cap_weight"),
};

// A plain copy of the full list, so every capability is offered for switching.
const QStringList SHIPPED = CAPABILITIES;

namespace {

// Serialises set_category_hook and installed_category_hook so a hook is never read while it is
// being replaced.
std::mutex g_hook_mutex;
// Empty until set_category_hook runs; with an empty hook, seed_categories logs and seeds nothing.
CategoryHook g_category_hook;

// Returns a copy taken under the lock, so the caller can call the hook's functions without holding
// the mutex.
CategoryHook installed_category_hook() {
    std::lock_guard lock(g_hook_mutex);
    return g_category_hook;
}

QString s(const char16_t* text) { return QString::fromUtf16(text); }

// Builds one Profile from literals. Categories arrive as (English, Arabic) pairs, and terms
// default to none, so only a profile that passes terms seeds any vocabulary.
Profile make(const char16_t* id, const char16_t* en, const char16_t* ar, QStringList caps,
             std::initializer_list<std::pair<const char16_t*, const char16_t*>> cats,
             std::vector<TermSeed> terms = {}) {
    // Brace order follows Profile's fields: id, name_en, name_ar, capabilities, then categories
    // left empty for the loop below, then terms.
    Profile p{s(id), s(en), s(ar), std::move(caps), {}, std::move(terms)};
    for (const auto& [name, name_ar] : cats) p.categories.push_back({s(name), s(name_ar)});
    return p;
}

// The ids here must be unique, because find_profile returns the first match; profile_ids re-sorts
// them, so their order here does not reach the choosers.
std::vector<Profile> build_profiles() {
    std::vector<Profile> p;
    // The default profile has no capabilities and no categories, so applying it switches every
    // capability off and adds nothing to the catalogue.
    p.push_back(make(u"general", u"General shop", u"متجر عام", {}, {}));
    p.push_back(make(u"supermarket", u"Supermarket / grocery", u"سوبر ماركت / بقالة", {},
                     {{u"Dairy & eggs", u"ألبان وبيض"},
                      {u"Bread & bakery", u"خبز ومخبوزات"},
                      {u"Fruit & vegetables", u"خضار وفواكه"},
                      {u"Meat & poultry", u"لحوم ودواجن"},
                      {u"Drinks", u"مشروبات"},
                      {u"Tinned & dry goods", u"معلبات ومواد جافة"},
                      {u"Cleaning", u"منظفات"},
                      {u"Sweets & snacks", u"حلويات وسناكس"}}));
    p.push_back(make(u"phone_shop", u"Phone shop", u"محل هواتف",
                     {QStringLiteral("cap_serials"), QStringLiteral("cap_repairs")},
                     {{u"Phones", u"هواتف"},
                      {u"Tablets", u"أجهزة لوحية"},
                      {u"Chargers & cables", u"شواحن وكابلات"},
                      {u"Cases & covers", u"أغطية وحافظات"},
                      {u"Screen protectors", u"واقيات شاشة"},
                      {u"Headphones", u"سماعات"},
                      {u"Memory & storage", u"ذاكرة وتخزين"},
                      {u"Accessories", u"إكسسوارات"}}));
    p.push_back(make(u"restaurant", u"Restaurant / cafe", u"مطعم / مقهى",
                     {QStringLiteral("cap_tables"), QStringLiteral("cap_recipes")},
                     {{u"Hot drinks", u"مشروبات ساخنة"},
                      {u"Cold drinks", u"مشروبات باردة"},
                      {u"Breakfast", u"فطور"},
                      {u"Sandwiches", u"سندويشات"},
                      {u"Main dishes", u"أطباق رئيسية"},
                      {u"Grills", u"مشاوي"},
                      {u"Sides", u"مقبلات"},
                      {u"Desserts", u"حلويات"},
                      {u"Shisha", u"شيشة"}}));
    p.push_back(make(u"pharmacy", u"Pharmacy", u"صيدلية", {QStringLiteral("cap_batches")},
                     {{u"Antibiotics", u"مضادات حيوية"},
                      {u"Painkillers", u"مسكنات"},
                      {u"Cold & flu", u"أدوية البرد والإنفلونزا"},
                      {u"Digestive", u"أدوية الجهاز الهضمي"},
                      {u"Vitamins & supplements", u"فيتامينات ومكمّلات"},
                      {u"Baby care", u"مستلزمات الأطفال"},
                      {u"Skin care", u"العناية بالبشرة"},
                      {u"Medical supplies", u"مستلزمات طبية"}}));
    p.push_back(make(u"stationery", u"Stationery / bookshop", u"مكتبة وقرطاسية", {},
                     {{u"Notebooks & paper", u"دفاتر وأوراق"},
                      {u"Pens & pencils", u"أقلام"},
                      {u"School supplies", u"مستلزمات مدرسية"},
                      {u"Office supplies", u"مستلزمات مكتبية"},
                      {u"Art supplies", u"أدوات رسم"},
                      {u"Printing & copying", u"طباعة وتصوير"},
                      {u"Books", u"كتب"}}));
    // The only profile with a term seed: key pos.customer, with English then Arabic wording,
    // inserted only when no override row exists for it.
    p.push_back(make(u"wholesale", u"Wholesale / distribution", u"بيع بالجملة وتوزيع", {},
                     {{u"Food & provisions", u"مواد غذائية"},
                      {u"Drinks", u"مشروبات"},
                      {u"Cleaning", u"منظفات"},
                      {u"Disposables", u"مستهلكات"}},
                     {{QStringLiteral("pos.customer"), QStringLiteral("Account"), s(u"حساب")}}));
    p.push_back(make(u"hardware", u"Hardware & building", u"خردوات ومواد بناء", {},
                     {{u"Tools", u"عدد وأدوات"},
                      {u"Paint", u"دهانات"},
                      {u"Plumbing", u"سباكة"},
                      {u"Electrical", u"كهرباء"},
                      {u"Fixings", u"مسامير ولوازم تثبيت"},
                      {u"Timber & boards", u"أخشاب وألواح"}}));
    p.push_back(make(u"clothing", u"Clothing & shoes", u"ملابس وأحذية",
                     {QStringLiteral("cap_variant_grid")},
                     {{u"Men", u"رجالي"},
                      {u"Women", u"نسائي"},
                      {u"Children", u"أطفال"},
                      {u"Shoes", u"أحذية"},
                      {u"Bags", u"حقائب"},
                      {u"Accessories", u"إكسسوارات"}}));
    p.push_back(make(u"cosmetics", u"Perfume & cosmetics", u"عطور ومستحضرات تجميل", {},
                     {{u"Perfume", u"عطور"},
                      {u"Skin care", u"العناية بالبشرة"},
                      {u"Hair care", u"العناية بالشعر"},
                      {u"Make-up", u"مكياج"},
                      {u"Accessories", u"إكسسوارات"}}));
    p.push_back(make(u"toys", u"Toys & gifts", u"ألعاب وهدايا", {},
                     {{u"Toys", u"ألعاب"},
                      {u"Games & puzzles", u"ألعاب ذهنية"},
                      {u"Gifts", u"هدايا"},
                      {u"Party supplies", u"مستلزمات حفلات"},
                      {u"Stationery", u"قرطاسية"}}));
    return p;
}

// An unknown id falls back to DEFAULT_PROFILE; for example, display_name("bakery") returns the
// general shop's name. The dereference relies on the table holding the default id.
const Profile& profile_or_general(const QString& id) {
    if (const Profile* p = find_profile(id)) return *p;
    return *find_profile(DEFAULT_PROFILE);
}

// The line is flushed at once, so it shows up even if the process ends soon after.
void say(const QString& line) {
    std::fprintf(stdout, "[profiles] %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Adds the profile's categories whose Arabic name is not shown yet. Seeding is
// a convenience: a category that cannot be added is left out, and when the
// existing ones cannot be read nothing is added (better than duplicates).
void seed_categories(const Profile& profile, const CategoryHook& catalog) {
    // With no categories to add, the catalogue is not read at all.
    if (profile.categories.empty()) return;
    // Holds one key per existing category: its trimmed Arabic name, or its trimmed name when the
    // Arabic one is blank. Seeds are matched on their trimmed Arabic name only.
    QSet<QString> shown;
    try {
        // A missing function is treated as an unreadable catalogue, so it takes the same
        // log-and-return path as a list call that throws.
        if (!catalog.list_categories || !catalog.add_category)
            throw std::runtime_error("no catalogue hook installed");
        for (const auto& [name, name_ar] : catalog.list_categories())
            shown.insert(name_ar.trimmed().isEmpty() ? name.trimmed() : name_ar.trimmed());
    } catch (const std::exception& e) {
        say(QStringLiteral("categories not seeded, the catalogue cannot be read: ") +
            QString::fromUtf8(e.what()));
        return;
    } catch (...) {
        say(QStringLiteral("categories not seeded, the catalogue cannot be read"));
        return;
    }
    // Each add is tried on its own: a failure is logged and the loop goes on. Recording the key
    // only after a successful add also keeps a repeated seed within one profile from being added
    // twice.
    for (const CategorySeed& cat : profile.categories) {
        const QString key = cat.name_ar.trimmed();
        if (shown.contains(key)) continue;
        try {
            catalog.add_category(cat.name, cat.name_ar);
            shown.insert(key);
        } catch (const std::exception& e) {
            say(QStringLiteral("category %1 not added: %2")
                    .arg(cat.name, QString::fromUtf8(e.what())));
        } catch (...) {
            say(QStringLiteral("category %1 not added").arg(cat.name));
        }
    }
}

// The owner's own wording is never replaced: keys that have a row keep it.
void seed_terms(const Profile& profile) {
    if (profile.terms.empty()) return;
    // Every row is written in one transaction and carries the same now_iso() timestamp.
    db::transaction([&](db::Conn& c) {
        const QString now = db::now_iso();
        // INSERT OR IGNORE skips a row that conflicts with one already stored, so existing wording
        // stays and a second apply adds nothing new.
        for (const TermSeed& t : profile.terms)
            c.exec(QStringLiteral("INSERT OR IGNORE INTO term_overrides (key, value_ar, value_en, "
                                  "updated_at) VALUES (?, ?, ?, ?)"),
                   {t.key, t.ar, t.en, now});
    });
    // The reload runs after the transaction, so the i18n layer picks up the rows just written.
    i18n::i18n_manager().reload_term_overrides();
}

// The kind of shop is a manager's choice. The first-run setup runs before
// anybody can sign in: it creates the owner's account, then applies the
// chosen profile, so "no user yet, or only that first one while no profile
// has been applied" is the first run.
void check_may_apply() {
    // A signed-in user always needs the manager role, even while no profile has been applied.
    if (session().is_logged_in()) {
        session().require_role(QStringLiteral("manager"));
        return;
    }
    // coalesce counts a NULL is_deleted as a live user.
    db::Conn c = db::get_connection();
    const qint64 users =
        c.scalar(QStringLiteral("SELECT count(*) FROM users WHERE coalesce(is_deleted, 0) = 0"))
            .toLongLong();
    // The connection is closed before the settings are read.
    c.close();
    const bool applied = get_settings()->profile_applied;
    // Worked cases: 0 users passes; 1 user with profile_applied false passes; 1 user after a
    // profile was applied, or 2 users, falls through to the role check.
    if (users == 0 || (users == 1 && !applied)) return;
    session().require_role(QStringLiteral("manager"));  // throws: nobody is signed in
}

}  // namespace

// A function-local static, built on the first call; pointers and references into it stay valid for
// the rest of the program.
const std::vector<Profile>& PROFILES() {
    static const std::vector<Profile> profiles = build_profiles();
    return profiles;
}

// Linear scan that returns a pointer into the static table, or null when no id matches.
const Profile* find_profile(const QString& id) {
    for (const Profile& p : PROFILES())
        if (p.id == id) return &p;
    return nullptr;
}

// Example: the default id "general" comes first, then clothing, cosmetics, hardware, pharmacy,
// phone_shop, restaurant, stationery, supermarket, toys and wholesale, in QString sort order.
QStringList profile_ids() {
    QStringList others;
    for (const Profile& p : PROFILES())
        if (p.id != DEFAULT_PROFILE) others << p.id;
    std::sort(others.begin(), others.end());
    return QStringList{DEFAULT_PROFILE} + others;
}

QString display_name(const QString& profile_id, const QString& language) {
    const Profile& p = profile_or_general(profile_id);
    // Any language other than exactly "ar" gets the English name.
    return language == u"ar" ? p.name_ar : p.name_en;
}

QString current() {
    const QString type = get_settings()->business_type;
    // Only an empty stored type reads as the default; a non-empty id that is not in the table is
    // returned as stored.
    return type.isEmpty() ? DEFAULT_PROFILE : type;
}

bool is_applied() { return get_settings()->profile_applied; }

// The keys are written out here rather than taken from CAPABILITIES, so a new capability must be
// added in both places.
QMap<QString, bool> capabilities() {
    const SettingsPtr st = get_settings();
    return {
        {QStringLiteral("cap_batches"), st->cap_batches},
        {QStringLiteral("cap_serials"), st->cap_serials},
        {QStringLiteral("cap_repairs"), st->cap_repairs},
        {QStringLiteral("cap_tables"), st->cap_tables},
        {QStringLiteral("cap_recipes"), st->cap_recipes},
        {QStringLiteral("cap_variant_grid"), st->cap_variant_grid},
        {QStringLiteral("cap_weight"), st->cap_weight},
    };
}

void set_category_hook(CategoryHook hook) {
    std::lock_guard lock(g_hook_mutex);
    g_category_hook = std::move(hook);
}

// The installed hook is copied at call time, so a later set_category_hook does not affect an apply
// already running.
void apply(const QString& profile_id, bool seed) {
    apply(profile_id, seed, installed_category_hook());
}

void apply(const QString& profile_id, bool seed, const CategoryHook& catalog) {
    // The permission check runs before any write, so a refused caller changes nothing.
    check_may_apply();
    const Profile& profile = profile_or_general(profile_id);
    // Stores profile.id rather than the argument, so an unknown id is saved as the default id.
    save_setting(QStringLiteral("business_type"), profile.id);
    // Exactly the profile's set: whatever it does not list is switched off.
    for (const QString& cap : CAPABILITIES)
        save_setting(
            cap, profile.capabilities.contains(cap) ? QStringLiteral("1") : QStringLiteral("0"));
    // With seed false, only the settings change.
    if (seed) {
        seed_categories(profile, catalog);
        seed_terms(profile);
    }
    // Set last: if a setting or the term seed throws first, profile_applied keeps its old value,
    // so a first run with one user may call apply again.
    save_setting(QStringLiteral("profile_applied"), QStringLiteral("1"));
}

}  // namespace profiles
