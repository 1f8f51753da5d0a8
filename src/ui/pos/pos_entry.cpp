// The till's product entry: reading a code, adding products, variants and
// serialised units to the cart, the numeric pad and drawing the cart.

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "modules/inventory/products.h"
#include "modules/inventory/stock.h"
#include "modules/pos/till_queries.h"
#include "modules/pos/totals.h"
#include "ui/pos/error_text.h"
#include "ui/pos/numpad.h"
#include "ui/pos/pos_hooks.h"
#include "ui/pos/pos_screen.h"
#include "ui/pos/unit_picker_dialog.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"

#include <QDoubleSpinBox>
#include <QLineEdit>

namespace {

// kGrey colours the "pick a line" prompt and kAmber the whole-invoice discount prompt in the pad's
// target label.
const QString kGrey = QStringLiteral("#94A3B8");
const QString kAmber = QStringLiteral("#F59E0B");

// redraw_cart compares each line's unit name against this word and against "piece" to decide
// whether a pack suffix is shown.
QString piece_word() { return i18n::tr("common.piece"); }

// The pad's number: whole when whole, else 3 decimals.
QString pad_number(Qty value) { return value.is_whole() ? value.text(0) : value.text(3); }

}  // namespace

// ---- reading a code -------------------------------------------------------------

void POSScreen::scan_barcode() {
    // Trimming makes a code of only spaces count as empty, and stray spaces around a scan do not
    // break the lookups.
    const QString code = code_->text().trimmed();
    if (code.isEmpty()) return;
    try {
        // 1. A serialised unit of this branch; a known number that cannot be
        // sold here stops the scan.
        const pos::till::SerialHook& serials = pos::till::serials();
        // The serial check comes first, so a code that is both a unit's serial and a product
        // barcode is sold as that unit.
        if (serials.enabled()) {
            if (const auto unit = serials.find_for_sale(code)) {
                // If the unit's product cannot be loaded, the scan falls through to the later
                // steps and the code stays in the field.
                if (const auto product = product_by_uuid(unit->product_uuid)) {
                    code_->clear();
                    add_serial_to_cart(*product, *unit);
                    return;
                }
            } else if (serials.find(code)) {
                code_->clear();
                ui::alert(this, i18n::tr("serial.not_sellable", {{"serial", code}}));
                return;
            }
        }

        // 2. A scale label: the item and its weight.
        const pos::till::ScaleHook& scale = pos::till::scale();
        if (scale.enabled()) {
            if (const auto label = scale.parse_scale_barcode(code)) {
                // The field is cleared before the item checks, so a label for an unknown or
                // unweighed item also empties it.
                code_->clear();
                const auto product = scale.find_product(label->item_code);
                if (!product) {
                    ui::alert(this, i18n::tr("weight.unknown_item", {{"code", label->item_code}}));
                    return;
                }
                // A sticker's weight sold as pieces would charge the wrong amount.
                if (!scale.is_weighed(*product)) {
                    ui::alert(this,
                              i18n::tr("weight.not_weighed", {{"name", product->display_name()}}));
                    return;
                }
                const Qty kilograms = scale.quantity_for(*label, product->price);
                // When the label is not in price mode, an empty amount is passed, and
                // add_scale_label then leaves the discount alone.
                add_scale_label(*product, kilograms, label->price_mode ? label->amount : Money());
                return;
            }
        }

        // 3. A product's own barcode.
        if (const auto product = inventory::get_product_by_barcode(code)) {
            code_->clear();
            add_to_cart(*product);
            return;
        }

        // 4. A variant's barcode.
        if (const auto variant = pos::till::variants().get_variant_by_barcode(code)) {
            if (const auto product = product_by_uuid(variant->product_uuid)) {
                code_->clear();
                add_variant_to_cart(*product, *variant);
                return;
            }
        }

        // 5. A packaging unit's barcode.
        if (const auto unit = pos::till::units().get_unit_by_barcode(code)) {
            if (const auto product = product_by_uuid(unit->product_uuid)) {
                code_->clear();
                add_to_cart(*product, unit->level, unit->name);
                return;
            }
        }

        // 6. A search: one product is added, several open the picker.
        const pos::till::ProductPage found = pos::till::product_page({.query = code, .limit = 1});
        // With limit 1, exactly one match with no more gives a direct add. Several matches set
        // more and open the category picker with the code as its query. No match gives the alert.
        if (found.products.size() == 1 && !found.more) {
            code_->clear();
            add_to_cart(found.products.first());
            return;
        }
        if (found.more) {
            code_->clear();
            open_categories(code);
            return;
        }
        ui::alert(this, i18n::tr("pos.not_found_code", {{"code", code}}));
    } catch (const std::exception& e) {
        // Any exception from the lookups becomes an alert. The code stays in the field unless an
        // earlier step already cleared it.
        ui::alert(this, pos_ui::error_text(e));
    }
}

// Every exception becomes nullopt, so callers treat a product that fails to load the same as one
// that does not exist.
std::optional<Product> POSScreen::product_by_uuid(const QString& uuid) {
    try {
        return inventory::get_product(uuid);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// ---- adding ----------------------------------------------------------------------

void POSScreen::add_scale_label(const Product& product, Qty kilograms, Money label_amount) {
    // The "_1" key is the one add_to_cart builds for level 1, so a label joins the same line as a
    // plain scan of the product.
    const QString key = product.uuid + QStringLiteral("_1");
    const auto line_of = [&]() -> int {
        for (qsizetype i = 0; i < cart_.size(); ++i)
            if (cart_[i].cart_key == key) return static_cast<int>(i);
        return -1;
    };
    // The quantity before the add lets the code tell whether add_to_cart actually grew or created
    // the line.
    const int before = line_of();
    const Qty had = before >= 0 ? cart_[before].quantity : Qty();
    add_to_cart(product, 1, QString(), kilograms);
    if (label_amount <= Money()) return;
    const int at = line_of();
    // add_to_cart can stop without adding, for example when stock is out, the unit picker is
    // cancelled or the line is refused. Example: 0.5 kg on the line and a 0.25 kg label must give
    // exactly 0.75 kg, or no discount is applied.
    if (at < 0 || cart_[at].quantity != had + kilograms) return;  // not added
    // A price sticker: the line comes to the amount printed on it; the weight's
    // rounding to whole grams is carried as the line discount.
    pos::CartLine line = cart_[at];
    // Example: 10 per kg at 0.333 kg gives 3.33; a label printed 3.30 adds 0.03 of discount.
    // std::max keeps the discount from going negative when the label costs more than the computed
    // price.
    line.discount += std::max(Money(), product.price * kilograms - label_amount);
    if (replace_line(at, line)) redraw_cart();
}

bool POSScreen::stock_allows(const Product& product) {
    // The checks run from cheapest to most specific: the setting, then the stock level, and only
    // at zero or below the lookup of whether the product sells from its own stock.
    if (get_settings()->allow_negative_stock) return true;
    if (inventory::get_stock(product.uuid) > Qty()) return true;
    // A service or a dish made from a recipe has no shelf stock of its own;
    // the sale checks the ingredients.
    if (!pos::till::sells_from_own_stock(product.uuid)) return true;
    ui::alert(this, i18n::tr("pos.out_of_stock") + QStringLiteral(": ") + product.display_name());
    return false;
}

// When the check fails, cart_ is unchanged and false is returned, so callers skip the redraw.
bool POSScreen::replace_line(int index, const pos::CartLine& edited) {
    // A line the sale would refuse (a quantity beyond any sale, a slip of the
    // pad) never reaches the cart: the cashier reads why and the line stays.
    try {
        pos::check_line(edited);
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return false;
    }
    cart_[index] = edited;
    return true;
}

// The discount is computed from base_unit_price, not unit_price, so calling this again after each
// growth does not stack discounts.
void POSScreen::apply_quantity_discount(pos::CartLine& line) {
    try {
        const pos::till::QuantityDiscount d = pos::till::quantity_discounts().apply_discount(
            line.base_unit_price, line.product, line.quantity);
        line.unit_price = d.unit_price;
        line.discount_pct = d.percentage;
        line.discount_rule = d.rule;
    } catch (const std::exception&) {
        // The line keeps its price.
    }
}

void POSScreen::add_to_cart(const Product& product, int unit_level, const QString& unit_name,
                            std::optional<Qty> quantity) {
    try {
        // 1. A product with active variants: the cashier picks one.
        const pos::till::VariantHook& variants = pos::till::variants();
        // If the product has variants but none is active, the product is handled as a plain one
        // below.
        if (variants.product_has_variants(product)) {
            const QList<pos::till::TillVariant> active = variants.list_variants(product);
            if (!active.isEmpty()) {
                // A cancelled variant picker adds nothing and still returns.
                if (const auto chosen = pos_ui::pick_variant(this, product, active))
                    add_variant_to_cart(product, *chosen);
                return;
            }
        }

        // 2. Several packaging units and none named: the cashier picks one.
        const pos::till::UnitHook& units = pos::till::units();
        const QList<pos::till::SellingUnit> product_units = units.get_units(product);
        int level = unit_level;
        QString name = unit_name;
        // The picker only opens for a call with level 1 and no name; a packaging-unit barcode
        // passes its own level and name and skips it.
        if (product_units.size() > 1 && level == 1 && name.isEmpty()) {
            UnitPickerDialog picker(this, product, inventory::get_stock(product.uuid));
            if (picker.exec() != QDialog::Accepted || !picker.chosen()) return;
            level = picker.chosen()->level;
            name = picker.chosen()->name;
        }

        // 3. The line is kept in base units at the price of one base unit.
        Qty per_unit = Qty::whole(1);
        Money selling_price = product.price;
        if (!product_units.isEmpty()) {
            per_unit = units.unit_to_base_qty(product, level, Qty::whole(1));
            // A conversion of zero or less falls back to 1, so a bad unit setup cannot create an
            // empty line.
            if (per_unit <= Qty()) per_unit = Qty::whole(1);
            selling_price = units.get_unit_price(product, level, product.price);
        }
        const Money price = pos::CartLine::per_base(selling_price, per_unit);
        // Picking one unit adds its size in base units; for example one 12-piece box adds 12.
        Qty added = per_unit;

        // 4. A weighed product comes by the weight given (1 kg without a label).
        const bool weighed = pos::till::scale().is_weighed(product);
        if (weighed) {
            if (quantity) added = *quantity;
            if (name.isEmpty()) name = i18n::tr("weight.kg");
        }

        // 5. Nothing on the shelf.
        if (!stock_allows(product)) return;

        // 6. The same product in the same unit grows its line.
        const QString key = product.uuid + u'_' + QString::number(level);
        for (qsizetype i = 0; i < cart_.size(); ++i) {
            if (cart_[i].cart_key != key) continue;
            pos::CartLine grown = cart_[i];
            grown.quantity += added;
            // The quantity discount is worked out again for the larger quantity.
            apply_quantity_discount(grown);
            // A refused growth leaves the line, target_ and the table untouched.
            if (!replace_line(static_cast<int>(i), grown)) return;
            target_ = static_cast<int>(i);
            redraw_cart();
            return;
        }

        // 7. A new line.
        pos::CartLine line = pos::CartLine::of(product, added, price);
        line.cart_key = key;
        line.unit_level = level;
        line.unit_name = name.isEmpty() ? piece_word() : name;
        line.qty_in_base = per_unit;
        line.weighed = weighed;
        // A box's price rarely divides by its pieces: the line keeps the box
        // price so that n boxes cost exactly n × that price.
        if (per_unit > Qty::whole(1) && !weighed) line.selling_unit_price = selling_price;
        apply_quantity_discount(line);
        cart_.append(line);
        // The new line becomes the pad's target once the cart is redrawn.
        target_ = static_cast<int>(cart_.size() - 1);
        redraw_cart();
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
    }
}

void POSScreen::add_variant_to_cart(const Product& product, const pos::till::TillVariant& variant) {
    try {
        // Stock is only checked when negative stock is not allowed. A failing stock lookup stops
        // the add.
        if (!get_settings()->allow_negative_stock &&
            pos::till::variants().get_variant_stock(variant) <= Qty()) {
            ui::alert(this, i18n::tr("pos.out_of_stock") + QStringLiteral(": ") +
                                product.display_name() + QStringLiteral(" (") + variant.name +
                                u')');
            return;
        }
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    // The key is per variant, so a variant never merges with the product's plain "uuid_1" line or
    // with another variant.
    const QString key = product.uuid + QStringLiteral("_var_") + variant.uuid;
    for (qsizetype i = 0; i < cart_.size(); ++i) {
        if (cart_[i].cart_key != key) continue;
        pos::CartLine grown = cart_[i];
        // Unlike add_to_cart, a variant line grows by one without recomputing a quantity discount.
        grown.quantity += Qty::whole(1);
        if (!replace_line(static_cast<int>(i), grown)) return;
        target_ = static_cast<int>(i);
        redraw_cart();
        return;
    }
    pos::CartLine line = pos::CartLine::of(product, Qty::whole(1), variant.price);
    line.cart_key = key;
    line.variant_uuid = variant.uuid;
    line.variant_name = variant.name;
    cart_.append(line);
    target_ = static_cast<int>(cart_.size() - 1);
    redraw_cart();
}

void POSScreen::add_serial_to_cart(const Product& product, const pos::till::SerialUnit& unit) {
    // Each serialised unit can be in the cart only once; a second scan of it only shows an alert.
    for (const pos::CartLine& l : std::as_const(cart_)) {
        if (l.serial_uuid == unit.uuid) {
            ui::alert(this, i18n::tr("serial.already_in_cart", {{"serial", unit.serial}}));
            return;
        }
    }
    pos::CartLine line = pos::CartLine::of(product, Qty::whole(1), product.price);
    // Each unit gets its own key and line with quantity 1, so two units of one product never
    // merge.
    line.cart_key = product.uuid + QStringLiteral("_serial_") + unit.uuid;
    line.unit_name = piece_word();
    line.serial_uuid = unit.uuid;
    line.serial = unit.serial;
    cart_.append(line);
    target_ = static_cast<int>(cart_.size() - 1);
    redraw_cart();
}

void POSScreen::remove_selected() {
    const int row = table_->currentRow();
    if (row < 0 || !table_->item(row, 0)) return;
    // The cart index comes from the data redraw_cart stores in column 0, not from the row number
    // itself.
    const int index = table_->get_data(row).toInt();
    if (index < 0 || index >= cart_.size()) return;
    cart_.removeAt(index);
    // Indexes after the removed line shift down by one, so the pad target is cleared instead of
    // kept.
    target_ = -1;
    redraw_cart();
}

// ---- drawing ----------------------------------------------------------------------

void POSScreen::redraw_cart() {
    const pos::till::ScaleHook& scale = pos::till::scale();
    const QString piece = piece_word();
    const QString kg = i18n::tr("weight.kg");
    // Table signals stay blocked for the whole rebuild, including the selectRow and clearSelection
    // below.
    const QSignalBlocker quiet(table_);
    table_->populate_start();
    table_->setRowCount(static_cast<int>(cart_.size()));
    for (int i = 0; i < cart_.size(); ++i) {
        const pos::CartLine& l = cart_[i];
        QString name = l.product.display_name();
        if (!l.variant_uuid.isEmpty()) {
            name += QStringLiteral("  •  ") + l.variant_name;
        } else if (l.unit_name != piece && l.unit_name != QLatin1String("piece") &&
                   l.qty_in_base > Qty::whole(1)) {
            name += QStringLiteral("  [") + l.unit_name + QStringLiteral(" × ") +
                    (l.qty_in_base.is_whole() ? l.qty_in_base.text(0) : l.qty_in_base.text(1)) +
                    u']';
        }
        QString quantity = scale.format_quantity(l.quantity, l.weighed);
        if (l.weighed) quantity += u' ' + kg;
        QString price = l.unit_price.text(3);
        if (!l.discount_pct.is_zero())
            price +=
                QStringLiteral(" (-") + l.discount_pct.rounded(0).text(0) + QStringLiteral("%)");
        const Qt::Alignment centre = Qt::AlignCenter;
        QTableWidgetItem* item = table_->set_cell(
            i, 0, name, QString(), false, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        // remove_selected reads this index back to find the cart line.
        item->setData(Qt::UserRole, i);
        table_->set_cell(i, 1, quantity, QString(), false, centre);
        table_->set_cell(i, 2, price, QString(), false, centre);
        table_->set_cell(i, 3, l.subtotal().text(3), QString(), true, centre);
        table_->setRowHeight(i, CART_ROW_HEIGHT);
    }
    table_->populate_end();
    // A target that no longer exists after the rebuild is reset to -1 and the selection cleared.
    if (target_ >= 0 && target_ < cart_.size()) {
        table_->selectRow(target_);
        table_->scrollToItem(table_->item(target_, 0));
    } else {
        target_ = -1;
        table_->clearSelection();
    }
    refresh_target();
    update_totals();
}

// ---- the numeric pad ------------------------------------------------------------------

void POSScreen::set_numpad_mode(const QString& mode) {
    if (pad_->mode() != mode) {
        // Returning here keeps the work below from running twice.
        pad_->set_mode(mode);  // announces the change, which comes back here
        return;
    }
    // In discount mode the label and display belong to the invoice discount, and refresh_target
    // would return at once anyway.
    if (mode == NumPad::DISC) {
        pad_->set_target_text(i18n::tr("pos.discount_whole_invoice"), kAmber);
        pad_->set_display(QStringLiteral("0"));
        return;
    }
    refresh_target();
}

void POSScreen::set_target(int index) {
    // Any index outside the cart turns into -1, meaning that no line is targeted.
    target_ = index >= 0 && index < cart_.size() ? index : -1;
    {
        const QSignalBlocker quiet(table_);
        if (target_ >= 0)
            table_->selectRow(target_);
        else
            table_->clearSelection();
    }
    refresh_target();
}

void POSScreen::refresh_target() {
    // In discount mode the label is set by set_numpad_mode, so nothing is overwritten here.
    if (pad_->mode() == NumPad::DISC) return;
    if (target_ < 0 || target_ >= cart_.size()) {
        pad_->set_target_text(i18n::tr("pos.pick_from_invoice"), kGrey);
        return;
    }
    const pos::CartLine& line = cart_[target_];
    const bool qty = pad_->mode() == NumPad::QTY;
    pad_->set_target_text(QStringLiteral("✏️  ") +
                              i18n::tr("pos.editing", {{"mode", qty ? i18n::tr("pos.qty_mode")
                                                                    : i18n::tr("pos.price_mode")},
                                                       {"name", line.product.display_name()}}),
                          QStringLiteral("#3B82F6"));
    // The display starts at the line's value and digits are appended to it: a quantity of 2
    // followed by the key 5 reads "25" unless C is pressed first.
    pad_->set_display(qty ? pad_number(line.quantity) : line.unit_price.text(3));
}

void POSScreen::numpad_apply() {
    const auto value = Money::parse(pad_->display());
    // A display that Money::parse rejects does nothing.
    if (!value) return;
    if (pad_->mode() == NumPad::DISC) {
        // The invoice discount goes into the discount field, and the display resets ready for the
        // next entry.
        discount_->setValue(value->to_double());
        pad_->set_display(QStringLiteral("0"));
        return;
    }
    if (target_ < 0 || target_ >= cart_.size()) return;
    pos::CartLine line = cart_[target_];
    if (pad_->mode() == NumPad::QTY) {
        // A quantity of zero or less is refused; a price of zero is allowed, but a negative one is
        // not.
        if (*value <= Money()) return;
        line.quantity = Qty::from_units(value->units());
    } else {
        if (*value < Money()) return;
        // A price typed by the cashier is the line's price from now on, also
        // when a later scan of the same product merges into it.
        line.unit_price = *value;
        line.base_unit_price = *value;
    }
    if (replace_line(target_, line)) redraw_cart();
}

void POSScreen::numpad_step(int delta) {
    // Steps change the line only when a line is targeted and the pad is not in discount mode;
    // otherwise they change only the displayed number.
    const bool on_line = target_ >= 0 && target_ < cart_.size() && pad_->mode() != NumPad::DISC;
    if (on_line) {
        pos::CartLine line = cart_[target_];
        if (pad_->mode() == NumPad::QTY) {
            const Qty next = line.quantity + Qty::whole(delta);
            // A step never takes a quantity below 1: 1 with −1 gives 0 and is refused.
            if (next < Qty::whole(1)) return;
            line.quantity = next;
        } else {
            const Money next = line.unit_price + Money::whole(delta);
            // Example: a price of 0.50 with −1 would give −0.50 and is refused.
            if (next < Money()) return;
            line.unit_price = next;
            line.base_unit_price = next;
        }
        if (replace_line(target_, line)) redraw_cart();
        return;
    }
    const Qty shown = Qty::parse(pad_->display()).value_or(Qty());
    // Unparseable text counts as 0 and the result never goes below 0: "2.5" with +1 shows "3.5",
    // and "0" with −1 stays "0".
    pad_->set_display(pad_number(std::max(Qty(), shown + Qty::whole(delta))));
}

void POSScreen::numpad_move(int delta) {
    // Moving does nothing in discount mode or with an empty cart.
    if (pad_->mode() == NumPad::DISC || cart_.isEmpty()) return;
    const int last = static_cast<int>(cart_.size() - 1);
    // With no target, ▼ starts at the first line and ▲ at the last; otherwise the move is clamped,
    // so ▼ on the last line stays there.
    if (target_ < 0 || target_ > last)
        target_ = delta > 0 ? 0 : last;
    else
        target_ = std::clamp(target_ + delta, 0, last);
    table_->selectRow(target_);
    refresh_target();
}
