#pragma once

// Business profiles: what kind of shop this is (a supermarket, a phone shop,
// a restaurant ...). A profile is only a bundle of defaults: applying it
// switches the optional features ("capabilities") on or off, adds the
// categories such a shop usually needs and seeds a few words of its
// vocabulary. What the program does is decided by the cap_* settings alone,
// never by the business type, and every capability stays switchable in
// Settings whatever the type.
//
//   profiles::apply("restaurant");         // first-run setup, Settings
//   if (get_settings()->cap_tables) ...    // everywhere else

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace profiles {

// The capability settings, in order; each is a flag, off by default.
extern const QStringList CAPABILITIES;
// The capabilities the owner may switch in Settings (all of them).
extern const QStringList SHIPPED;
inline const QString DEFAULT_PROFILE = QStringLiteral("general");

struct CategorySeed {
    QString name;
    QString name_ar;
};

struct TermSeed {
    QString key;
    QString en;
    QString ar;
};

struct Profile {
    QString id;
    QString name_en;
    QString name_ar;
    QStringList capabilities;  // the ones switched on
    std::vector<CategorySeed> categories;
    std::vector<TermSeed> terms;
};

const std::vector<Profile>& PROFILES();
// Null for an id that is not a profile.
const Profile* find_profile(const QString& id);

// "general" first, then the others by id: the order of the choosers.
QStringList profile_ids();
// The Arabic name for "ar", the English one otherwise; an unknown id names "general".
QString display_name(const QString& profile_id, const QString& language = QStringLiteral("ar"));
// The `business_type` setting, "general" when empty.
QString current();
// The `profile_applied` setting.
bool is_applied();
// Each capability setting with its current flag.
QMap<QString, bool> capabilities();

// How the profiles reach the catalogue to seed categories: the existing
// categories as (name, Arabic name), and a way to add one. The catalogue
// lives in a service above this layer, so the program installs the hook at
// start-up; without one, category seeding is skipped (and logged).
struct CategoryHook {
    std::function<QList<std::pair<QString, QString>>()> list_categories;
    std::function<void(const QString& name, const QString& name_ar)> add_category;
};
void set_category_hook(CategoryHook hook);

// Sets the shop up as that profile (an unknown id counts as "general"):
// stores the type and exactly the profile's capabilities and, with `seed`,
// adds its missing categories and its vocabulary terms that have no row yet.
// Adding data only: nothing is deleted or renamed, and applying the same
// profile again adds nothing. A category that cannot be added is skipped and
// unreadable categories skip category seeding; failures to store a setting
// or the vocabulary reach the caller.
//
// Needs a manager (PermissionError), except during the first-run setup:
// nobody signed in, and the shop has no user yet, or only its first one and
// no profile applied so far.
void apply(const QString& profile_id, bool seed = true);
// The same with the catalogue reached through `catalog` instead of the
// installed hook.
void apply(const QString& profile_id, bool seed, const CategoryHook& catalog);

}  // namespace profiles
