#pragma once

// The sidebar's entries: which screens exist, in which order, for whom.

#include "core/i18n/i18n.h"

#include <QString>

#include <array>
#include <vector>

struct AppSettings;

struct NavItem {
    const char* label_key;   // translation key of the entry
    const char* icon;        // an emoji
    const char* screen;      // screen key
    int min_level;           // lowest role level that may open it
    const char* capability;  // cap_* setting that must be on, or null
};

// Level 2 has no role of its own: it means manager or above, like level 3.
inline constexpr std::array<NavItem, 15> NAV_ITEMS{{
    {i18n::tr_key("nav.home"), "🏠", "home", 1, nullptr},
    {i18n::tr_key("nav.pos"), "🛒", "pos", 1, nullptr},
    {i18n::tr_key("nav.shifts"), "🧾", "shifts", 1, nullptr},
    {i18n::tr_key("nav.inventory"), "📦", "inventory", 2, nullptr},
    {i18n::tr_key("nav.crm"), "👥", "crm", 2, nullptr},
    {i18n::tr_key("nav.debts"), "💳", "debts", 2, nullptr},
    {i18n::tr_key("nav.treasury"), "💰", "treasury", 2, nullptr},
    {i18n::tr_key("nav.vaults"), "🏦", "vaults", 2, nullptr},
    {i18n::tr_key("nav.accounting"), "📊", "accounting", 3, nullptr},
    {i18n::tr_key("nav.tables"), "🍽️", "tables", 1, "cap_tables"},
    {i18n::tr_key("nav.repairs"), "🔧", "repairs", 2, "cap_repairs"},
    {i18n::tr_key("nav.reports"), "📈", "reports", 2, nullptr},
    {i18n::tr_key("nav.hr"), "👤", "hr", 3, nullptr},
    {i18n::tr_key("nav.audit"), "📋", "audit", 3, nullptr},
    {i18n::tr_key("nav.settings"), "⚙️", "settings", 3, nullptr},
}};

// The entry of a screen key, or null.
const NavItem* find_nav_item(const QString& screen);
// The level a screen needs: its entry's, else 1 (screens opened from other
// screens, such as "unit_types").
int required_level(const QString& screen);
// The entries this shop has, in table order: those without a capability and
// those whose capability is on in `settings`.
std::vector<NavItem> nav_for_this_shop(const AppSettings& settings);
