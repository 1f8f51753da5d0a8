#pragma once

// Weighed selling: products priced per kilogram, and the stickers of a
// label-printing scale read at the till. A sticker is an EAN-13 code made of
// a prefix that marks it as a scale label, the scale's item number, a value
// (a weight, or an amount of money on scales set to print prices) and the
// check digit:
//
//   2012345014008   prefix 20, item 12345, value 01400 / 1000 = 1.4 kg, check 8
//
//   if (const auto label = scale::parse_scale_barcode(code)) {
//       const auto product = scale::find_product(label->item_code);
//       const Qty kg = scale::quantity_for(*label, product->price);
//   }
//
// The layout (prefixes, digit counts, divisor, weight or price) comes from the
// settings scale_*; cap_weight switches weighed selling on. Nothing here
// writes except set_weighed().

#include "core/money/money.h"
#include "core/records.h"
#include "modules/pos/till_hooks.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace scale {

using ScaleLabel = pos::till::ScaleLabel;

inline constexpr int EAN13_LENGTH = 13;

// The scale settings as read, every field that is empty or unreadable at its
// default (prefix "20", weight mode, 5 item digits, 5 value digits, 1000).
struct ScaleSettings {
    QStringList prefixes;  // entries that are digits only, in their order
    bool price_mode = false;
    int item_digits = 5;             // at least 1
    int value_digits = 5;            // at least 1
    Qty divisor = Qty::whole(1000);  // never 0 (a stored 0 counts as 1)
};
ScaleSettings read_settings();

// The cap_weight setting.
bool enabled();
// The prefixes that mark a scale label, separated by "," or the Arabic comma
// "،"; Arabic-Indic digits are read as digits; other entries are ignored.
QStringList prefixes();

// Arabic-Indic and Eastern Arabic-Indic digits replaced by 0-9, so a code or
// prefix typed on an Arabic keypad reads like one from a scanner.
QString latin_digits(const QString& text);

// The label a scanned text is, or nothing: 13 digits, a known prefix (the
// first in list order that matches), a correct check digit, prefix + item +
// value digits making 12, and a value above 0.
std::optional<ScaleLabel> parse_scale_barcode(const QString& scanned);
// Same, against explicit settings (what the settings screen previews).
std::optional<ScaleLabel> parse_scale_barcode(const QString& scanned, const ScaleSettings& s);

// The product whose barcode is the item code, else the item code without its
// leading zeros; deleted products are not found.
std::optional<Product> find_product(const QString& item_code);

// The kilograms on a label, to 3 decimals. A price label is turned into
// kilograms at the product's price per kilogram, rounded up to the next gram
// when rounding would sell less than the label's amount, so the line's amount
// is never below the label's (the till carries the difference, at most one
// gram's price, as the line discount: price_label_discount()). A price label
// for a product priced 0 fails with AppError
// "الصنف بسعر صفر فلا يمكن حساب الوزن / this product has no price, so a price label cannot
// become a weight".
Qty quantity_for(const ScaleLabel& label, Money unit_price);
// For a price label: unit price × kilograms − the label's amount (0 or
// more), so that the line comes to exactly the amount printed on the label.
// Zero for a weight label.
Money price_label_discount(const ScaleLabel& label, Money unit_price, Qty kilograms);

// True when weighed selling is on and the product is flagged sell_by_weight.
bool is_weighed(const Product& product);
// Weighed: 3 decimals; a whole quantity: no decimals; otherwise the shortest form.
QString format_quantity(Qty quantity, bool weighed);

// Flags a product (not deleted) as sold by weight, or not. Refuses an unknown
// product.
void set_weighed(const QString& product_uuid, bool weighed);

// The till's scale hook answered from the above. A scanned code that is the
// exact barcode of a product, a packaging unit or a variant is read as that
// code, not as a label: in-store codes start with "200", which the default
// scale prefix "20" would otherwise take for a sticker.
std::shared_ptr<const pos::till::ScaleHook> till_hook();
// Installs till_hook() on the till; returns the hook it replaces.
std::shared_ptr<const pos::till::ScaleHook> install_till_hook();

}  // namespace scale
