/*
 * Reads the weight or price stickers of a label-printing scale and turns them into till
 * quantities. The layout is read from the settings into a ScaleSettings, with unreadable fields
 * taken from the defaults, and parse_scale_barcode checks a scanned code against it: normalised
 * digits, 13 of them, a listed prefix, the EAN-13 check digit, and digit counts that fill the 12
 * data digits. quantity_for and price_label_discount then work as a pair on a parsed label.
 * ShopScale adapts these functions to the till's hook, and set_weighed is the only function that
 * writes.
 */
#include "modules/scale/scale.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "core/settings/settings.h"
#include "modules/inventory/products.h"

namespace scale {
namespace {

// Default-constructed settings, the source of each fallback value read_settings uses.
const ScaleSettings kDefaults;

// A digit count stored as text: a whole number of at least 1, else `fallback`.
int digit_count(const QString& text, int fallback) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= EAN13_LENGTH ? n : fallback;
}

// Only ASCII 0-9 pass; an empty text fails, which also drops empty list entries.
bool all_ascii_digits(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar ch : text)
        if (ch < u'0' || ch > u'9') return false;
    return true;
}

// Digits and the Arabic comma are normalised before splitting, so either separator works; entries
// with any non-digit are dropped and the order is kept, e.g. "21, 2a,22" gives ["21", "22"].
QStringList split_prefixes(const QString& stored) {
    QString list = latin_digits(stored);
    list.replace(QChar(0x060C), u',');  // the Arabic comma
    QStringList out;
    for (const QString& entry : list.split(u',')) {
        const QString p = entry.trimmed();
        if (all_ascii_digits(p)) out.append(p);
    }
    return out;
}

}  // namespace

// Maps U+0660-0669 and U+06F0-06F9 to '0'-'9' by offset, so U+0663 becomes '3'; every other
// character passes unchanged.
QString latin_digits(const QString& text) {
    QString out = text;
    for (QChar& ch : out) {
        const char16_t u = ch.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            ch = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            ch = QChar(u'0' + (u - 0x06F0));
    }
    return out;
}

ScaleSettings read_settings() {
    const SettingsPtr stored = get_settings();
    ScaleSettings s;
    // An empty prefix setting falls back to "20"; a non-empty one with no valid entry gives an
    // empty list, and then no code parses as a label.
    s.prefixes = split_prefixes(stored->scale_prefix.trimmed().isEmpty() ? QStringLiteral("20")
                                                                         : stored->scale_prefix);
    // Any mode other than "price" (after trimming) is weight mode.
    s.price_mode = stored->scale_mode.trimmed() == u"price";
    s.item_digits = digit_count(stored->scale_item_digits, kDefaults.item_digits);
    s.value_digits = digit_count(stored->scale_value_digits, kDefaults.value_digits);
    // An unreadable divisor takes the default 1000 and a stored 0 becomes 1; a negative divisor is
    // kept, and parsing then refuses every label.
    const auto divisor = Qty::parse(stored->scale_value_divisor.trimmed());
    if (!divisor)
        s.divisor = kDefaults.divisor;
    else if (divisor->is_zero())
        s.divisor = Qty::whole(1);
    else
        s.divisor = *divisor;
    return s;
}

bool enabled() { return get_settings()->cap_weight; }

QStringList prefixes() { return read_settings().prefixes; }

std::optional<ScaleLabel> parse_scale_barcode(const QString& scanned) {
    return parse_scale_barcode(scanned, read_settings());
}

std::optional<ScaleLabel> parse_scale_barcode(const QString& scanned, const ScaleSettings& s) {
    const QString code = latin_digits(scanned.trimmed());
    // Digits are normalised before the length and digit checks, so a 13-digit entry from an Arabic
    // keypad passes.
    if (code.size() != EAN13_LENGTH || !all_ascii_digits(code)) return std::nullopt;
    QString prefix;
    // The first prefix in list order wins: with "2" listed before "20", a code starting "20" is
    // read with prefix "2", and the digit counts must then fit that length.
    for (const QString& p : s.prefixes) {
        if (code.startsWith(p)) {
            prefix = p;
            break;
        }
    }
    if (prefix.isEmpty()) return std::nullopt;
    // The 13th digit must equal the check digit computed over the first 12.
    if (code.at(12).digitValue() != inventory::ean13_check_digit(code.left(12)))
        return std::nullopt;
    // Prefix, item and value digits must fill the 12 data digits exactly: prefix "20" with 5 + 5
    // fits, while "2" with 5 + 5 yields nothing.
    if (s.item_digits < 1 || s.value_digits < 1 ||
        prefix.size() + s.item_digits + s.value_digits != EAN13_LENGTH - 1)
        return std::nullopt;
    const QString item = code.mid(prefix.size(), s.item_digits);
    // For 2012345014008 with the defaults: item "12345", raw 1400.
    const qint64 raw = code.mid(prefix.size() + s.item_digits, s.value_digits).toLongLong();
    if (raw <= 0 || s.divisor <= Qty()) return std::nullopt;
    // value = raw ÷ divisor, kept to four decimals
    const Qty value = Qty::whole(raw).mul_div(Qty::whole(1), s.divisor);
    if (value <= Qty()) return std::nullopt;
    ScaleLabel label;
    label.item_code = item;
    label.price_mode = s.price_mode;
    // In price mode the value's fixed-point units are carried over unchanged as Money units.
    if (s.price_mode)
        label.amount = Money::from_units(value.units());
    else
        label.weight = value;
    return label;
}

// Tries the item code as a barcode, then once more without its leading zeros ("00123" becomes
// "123"). A code with no leading zero, or of zeros only, gets just the first try.
std::optional<Product> find_product(const QString& item_code) {
    const QString code = item_code.trimmed();
    if (code.isEmpty()) return std::nullopt;
    if (auto p = inventory::get_product_by_barcode(code)) return p;
    qsizetype zeros = 0;
    while (zeros < code.size() && code.at(zeros) == u'0') ++zeros;
    if (zeros == 0 || zeros == code.size()) return std::nullopt;
    return inventory::get_product_by_barcode(code.mid(zeros));
}

Qty quantity_for(const ScaleLabel& label, Money unit_price) {
    // A weight label only rounds to grams; the price does not enter.
    if (!label.price_mode) return label.weight.rounded(3);
    if (unit_price <= Money())
        throw AppError(
            QStringLiteral("الصنف بسعر صفر فلا يمكن حساب الوزن / this product has no price, so a"
                           " price label cannot become a weight"));
    // Amount ÷ unit price, to 3 decimals: a 1.000 label on a product at 3.000 a kilogram gives
    // 0.333.
    Qty kilograms = Qty::whole(1).mul_div(label.amount, unit_price, 3);
    // Never sell less than the label says: the line is then at most one gram
    // dearer than the label, and that is carried as its discount.
    if (unit_price * kilograms < label.amount) kilograms += Qty::from_units(Qty::SCALE / 1000);
    return kilograms;
}

Money price_label_discount(const ScaleLabel& label, Money unit_price, Qty kilograms) {
    if (!label.price_mode) return Money();
    // Continuing: 3.000 × 0.334 − 1.000 = 0.002. The result is clamped at 0, so a line that
    // already matches carries no discount.
    return std::max(Money(), unit_price * kilograms - label.amount);
}

// Needs both the product's flag and the cap_weight setting, which is read on each call.
bool is_weighed(const Product& product) { return product.sell_by_weight && enabled(); }

QString format_quantity(Qty quantity, bool weighed) {
    return pos::till::format_quantity_text(quantity, weighed);
}

void set_weighed(const QString& product_uuid, bool weighed) {
    // Only rows not deleted are touched; changes() != 1 covers an unknown or deleted uuid, and the
    // throw leaves the transaction uncommitted.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE products SET sell_by_weight = ?, updated_at = ?,"
                              " sync_status = 'pending' WHERE uuid = ? AND is_deleted = 0"),
               {weighed ? 1 : 0, db::now_iso(), product_uuid});
        if (c.changes() != 1)
            throw AppError(QStringLiteral("الصنف غير موجود / The product does not exist"));
    });
}

namespace {

// Each hook call goes through the free functions, which re-read the settings, so a changed setting
// applies without reinstalling the hook.
class ShopScale : public pos::till::ScaleHook {
public:
    bool enabled() const override { return scale::enabled(); }
    std::optional<ScaleLabel> parse_scale_barcode(const QString& code) const override {
        auto label = scale::parse_scale_barcode(code);
        if (!label) return label;
        // An exact code on record wins over reading it as a sticker.
        db::Conn c = db::get_connection();
        // Checked on a fresh connection against the same trimmed, digit-normalised code the parser
        // saw, and only after the code has parsed as a label.
        if (inventory::barcode_holder(c, latin_digits(code.trimmed()))) return std::nullopt;
        return label;
    }
    std::optional<Product> find_product(const QString& item_code) const override {
        return scale::find_product(item_code);
    }
    Qty quantity_for(const ScaleLabel& label, Money unit_price) const override {
        return scale::quantity_for(label, unit_price);
    }
    bool is_weighed(const Product& product) const override { return scale::is_weighed(product); }
};

}  // namespace

// A new, stateless hook object on each call.
std::shared_ptr<const pos::till::ScaleHook> till_hook() { return std::make_shared<ShopScale>(); }

std::shared_ptr<const pos::till::ScaleHook> install_till_hook() {
    return pos::till::set_scale_hook(till_hook());
}

}  // namespace scale
