#pragma once

// Recipes: what one portion of a dish is made of, for cafés and restaurants
// that stock ingredients rather than dishes. A product with at least one
// recipe line deducts its ingredients instead of itself when it is sold, and
// gets them back when it is returned; nothing else changes behaviour.
//
//   recipes::add_ingredient(sandwich, bread, Qty::whole(2));
//   recipes::add_ingredient(sandwich, chicken, Qty::parse(u"0.15").value());
//   recipes::recipe_cost(sandwich);   // 2 × bread's cost + 0.15 × chicken's
//
// An ingredient may itself be a dish with a recipe (a sauce made in the
// kitchen): the stock walk goes down to what is stocked, at most
// inventory::hooks::MAX_RECIPE_DEPTH recipe levels. A line that would make a
// product part of itself, or nest recipes deeper than that, is refused when
// it is saved, so the sale never meets a cycle.
//
// The stock side asks expand() through inventory::hooks once recipes are
// installed; a return gives back what the sale itself took (read from the
// sale's movements), so a recipe changed after the sale does not change what
// comes back. The feature is on only while the setting cap_recipes is.
// Changing a recipe needs a manager.

#include "core/db/db.h"
#include "core/money/money.h"
#include "modules/inventory/hooks.h"

#include <QList>
#include <QString>

namespace recipes {

struct RecipeLine {
    QString uuid;
    QString product_uuid;     // the dish
    QString ingredient_uuid;  // a product
    Qty quantity;             // in one portion, in the ingredient's base unit
    QString notes;
    // The ingredient's.
    QString name;
    QString name_ar;
    Money cost;  // its recipe's cost when it is a dish itself, else its own cost
    QString base_unit;

    QString display_name() const { return name_ar.isEmpty() ? name : name_ar; }
};

// The setting cap_recipes.
bool enabled();

// The dish's lines whose ingredient is not deleted, by the ingredient's
// Arabic name, then name.
QList<RecipeLine> ingredients(const QString& product_uuid);
// Whether the product has any recipe line (on the caller's connection when given).
bool has_recipe(const QString& product_uuid, db::Conn* c = nullptr);
// The lines that use the ingredient, for dishes not deleted; `name` and
// `name_ar` are the dish's.
QList<RecipeLine> used_in(const QString& ingredient_uuid);
// The cost of one portion: Σ quantity × the ingredient's cost (a dish
// ingredient counting its own recipe's cost), rounded to 4 decimals. For
// display; never written onto the dish.
Money recipe_cost(const QString& product_uuid);

// Adds the ingredient to the dish, or replaces its quantity and notes when it
// is already there; returns the line's uuid. Refused, nothing written:
// "الصنف لا يمكن أن يكون مكوّناً لنفسه / A product cannot be an ingredient of
// itself"; "أدخل كمية أكبر من صفر / Enter a quantity above zero"; an
// ingredient made (at any depth) with the dish itself; recipes nested deeper
// than the stock walk goes; an unknown dish or ingredient; without a
// manager's rights. The checks and the write run under one write lock.
QString add_ingredient(const QString& product_uuid, const QString& ingredient_uuid,
                       Qty quantity = Qty::whole(1), const QString& notes = QString());
void remove_ingredient(const QString& item_uuid);
// Removes every line of the dish: it deducts itself again from its next sale.
void clear_recipe(const QString& product_uuid);

// One (ingredient, line quantity × quantity) per recipe line in stored order,
// deleted ingredients included; empty while recipes are off or the product
// has no recipe (the caller then moves the product itself). On the caller's
// connection when given.
QList<inventory::hooks::Ingredient> expand(const QString& product_uuid, Qty quantity,
                                           db::Conn* c = nullptr);

// Registers expand() with the stock side. Once, at start-up.
void install_hooks();

}  // namespace recipes
