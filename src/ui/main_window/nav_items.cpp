/*
 * Looks up and filters the NAV_ITEMS table. find_nav_item scans it linearly by screen key, and
 * required_level falls back to 1 for keys outside the table. nav_for_this_shop keeps table order
 * and drops each entry whose capability flag is off.
 */
#include "ui/main_window/nav_items.h"

#include "core/settings/settings.h"

#include <QLatin1String>

const NavItem* find_nav_item(const QString& screen) {
    for (const NavItem& item : NAV_ITEMS)
        if (screen == QLatin1String(item.screen)) return &item;
    return nullptr;
}

int required_level(const QString& screen) {
    const NavItem* item = find_nav_item(screen);
    return item ? item->min_level : 1;
}

namespace {
// Capabilities are matched by name, so an entry naming a capability missing from this list stays
// hidden whatever the settings hold.
bool capability_on(const AppSettings& s, const char* cap) {
    const QLatin1String name(cap);
    if (name == QLatin1String("cap_tables")) return s.cap_tables;
    if (name == QLatin1String("cap_repairs")) return s.cap_repairs;
    if (name == QLatin1String("cap_batches")) return s.cap_batches;
    if (name == QLatin1String("cap_serials")) return s.cap_serials;
    if (name == QLatin1String("cap_recipes")) return s.cap_recipes;
    if (name == QLatin1String("cap_variant_grid")) return s.cap_variant_grid;
    if (name == QLatin1String("cap_weight")) return s.cap_weight;
    return false;  // a capability nobody knows is not on
}
}  // namespace

std::vector<NavItem> nav_for_this_shop(const AppSettings& settings) {
    std::vector<NavItem> out;
    for (const NavItem& item : NAV_ITEMS)
        if (!item.capability || capability_on(settings, item.capability)) out.push_back(item);
    return out;
}
