/*
 * Builds the inventory stock forms and writes what they hold through the inventory and receiving
 * modules. Each dialog lays out its widgets in its constructor. It gets a Save button from
 * add_buttons and connects it to its own save(). save() calls one module function and closes with
 * accept() only when that call does not throw; a thrown error is shown in an alert and the form
 * stays open. The count and receive forms load the product's packaging units once into units_.
 * They convert every typed quantity from the chosen unit to base quantity before using it.
 * ProductPicker is shared by the adjust and transfer forms for choosing a product.
 */
#include "ui/inventory/stock_dialogs.h"

#include "core/i18n/i18n.h"
#include "modules/hr/branches.h"
#include "modules/inventory/product_search.h"
#include "modules/inventory/stock.h"
#include "modules/receiving/receiving.h"
#include "ui/pos/error_text.h"
#include "ui/widgets/message_box.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using pos_ui::error_text;

// Used with i18n::tr_key for fixed labels; texts that take arguments call i18n::tr directly with
// their values.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// Appends Save and Cancel at the foot of the form. Only Cancel is wired here, to reject. Save is
// returned unconnected so each caller links it to its own save(), which alone decides whether the
// dialog is accepted.
QPushButton* add_buttons(QDialog* dialog, QVBoxLayout* column) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* save =
        buttons->addButton(t(i18n::tr_key("common.save")), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("btn_primary"));
    QPushButton* cancel =
        buttons->addButton(t(i18n::tr_key("common.cancel")), QDialogButtonBox::RejectRole);
    for (QPushButton* b : {save, cancel}) b->setMinimumHeight(36);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    column->addWidget(buttons);
    return save;
}

// A spin box with three decimals over [low, high], starting at value; Qt clamps a starting value
// outside the range to the nearest bound.
QDoubleSpinBox* number(QWidget* parent, double low, double high, double value) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(low, high);
    box->setDecimals(3);
    box->setValue(value);
    box->setMinimumHeight(36);
    return box;
}

// Every typed quantity passes through here as Qty before any unit conversion or comparison.
Qty qty_of(const QDoubleSpinBox* box) { return Qty::from_double(box->value()); }

// The current stock as the forms show it: the breakdown per unit level, or pieces.
QString stock_line(const QList<units::ProductUnit>& units, Qty stock) {
    // With no packaging units the stock is shown as a count of pieces with no decimals.
    if (units.isEmpty())
        return i18n::tr(QStringLiteral("inv.n_pieces"), {{QStringLiteral("n"), stock.text(0)}});
    QStringList parts;
    // Otherwise each level of the breakdown is shown with one decimal and its unit name, the
    // levels joined by " | ".
    for (const units::StockLevel& level : units::stock_breakdown(units, stock))
        parts << level.qty.text(1) + QLatin1Char(' ') + level.unit;
    return parts.join(QStringLiteral(" | "));
}

// Units smallest first, or one piece entry of size 1.
void fill_units(QComboBox* box, const QList<units::ProductUnit>& units, bool sizes) {
    // A product with no units still gets one choice, whose data 1 is the level later passed to the
    // unit conversion calls.
    if (units.isEmpty()) {
        box->addItem(t(i18n::tr_key("common.piece")), 1);
        return;
    }
    for (const units::ProductUnit& u : units) {
        QString label = u.display_name();
        // size is one of this unit in base quantity. With sizes set, each level above 1 shows it
        // after its name, so a unit worth 12 base reads "Box  (=12 Piece)", the base name taken
        // from the first unit in the list.
        const Qty size = units::unit_to_base_qty(units, u.level, Qty::whole(1));
        if (sizes && u.level > 1)
            label += QStringLiteral("  (=%1 %2)").arg(size.text(0), units.first().display_name());
        // The item data is the unit level, which the dialogs read back with currentData().toInt().
        box->addItem(label, u.level);
    }
}

}  // namespace

ProductPicker::ProductPicker(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(t(i18n::tr_key("inv.search")));
    search_->setMinimumHeight(36);
    choices_ = new QComboBox(this);
    choices_->setMinimumHeight(36);
    column->addWidget(search_);
    column->addWidget(choices_);
    // Later edits of the search line rerun the query on every change of text.
    connect(search_, &QLineEdit::textChanged, this, &ProductPicker::find);
    // Filled once with an empty search, so the list holds products before anything is typed.
    find(QString());
}

void ProductPicker::find(const QString& text) {
    // The old matches are cleared first, so a failed query leaves the list empty and
    // product_uuid() returns an empty string.
    choices_->clear();
    try {
        // At most 50 matching products are listed, each shown by display name with its uuid as
        // item data.
        for (const auto& row : inventory::list_products_page({.query = text, .limit = 50}).rows)
            choices_->addItem(row.product.display_name(), row.product.uuid);
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
    }
}

QString ProductPicker::product_uuid() const { return choices_->currentData().toString(); }

StockAdjustDialog::StockAdjustDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(t(i18n::tr_key("inv.manual_adjust_title")));
    setLayoutDirection(i18n::get_direction());
    setMinimumWidth(460);
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);
    product_ = new ProductPicker(this);
    form->addRow(t(i18n::tr_key("common.product")), product_);
    // The range spans negative values because the sign of the quantity gives the direction of the
    // adjustment. A zero quantity is not stopped here.
    quantity_ = number(this, -999999, 999999, 0);
    form->addRow(t(i18n::tr_key("common.quantity")), quantity_);
    auto* hint = new QLabel(t(i18n::tr_key("inv.adjust_sign_hint")), this);
    hint->setObjectName(QStringLiteral("muted"));
    hint->setWordWrap(true);
    form->addRow(QString(), hint);
    note_ = new QLineEdit(this);
    note_->setPlaceholderText(t(i18n::tr_key("inv.adjust_reason")));
    note_->setMinimumHeight(36);
    form->addRow(t(i18n::tr_key("inv.note")), note_);
    connect(add_buttons(this, column), &QPushButton::clicked, this, &StockAdjustDialog::save);
}

void StockAdjustDialog::save() {
    const QString uuid = product_->product_uuid();
    // An empty uuid means the picker holds no match; the alert keeps the dialog open.
    if (uuid.isEmpty()) {
        ui::alert(this, t(i18n::tr_key("inv.choose_product")));
        return;
    }
    try {
        // The signed quantity is written as one adjustment with the trimmed note.
        inventory::adjust_stock(uuid, qty_of(quantity_), QString(), note_->text().trimmed());
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
        return;
    }
    accept();
}

SetQuantityDialog::SetQuantityDialog(QWidget* parent, const Product& product, Qty stock)
    : QDialog(parent), product_(product), stock_(stock) {
    setWindowTitle(i18n::tr(QStringLiteral("inv.edit_qty_for"),
                            {{QStringLiteral("name"), product.display_name()}}));
    setLayoutDirection(i18n::get_direction());
    setMinimumWidth(440);
    // A failure to read the units is shown but does not stop the form. units_ stays empty, and the
    // form then offers a single piece entry and shows stock as pieces.
    try {
        units_ = units::get_units(product.uuid);
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
    }
    auto* column = new QVBoxLayout(this);
    auto* current = new QLabel(stock_line(units_, stock), this);
    auto* hint = new QLabel(t(i18n::tr_key("inv.correct_qty_hint")), this);
    hint->setObjectName(QStringLiteral("muted"));
    hint->setWordWrap(true);
    column->addWidget(current);
    column->addWidget(hint);
    auto* form = new QFormLayout;
    column->addLayout(form);
    unit_ = new QComboBox(this);
    unit_->setMinimumHeight(36);
    fill_units(unit_, units_, false);
    form->addRow(t(i18n::tr_key("inv.unit")), unit_);
    quantity_ = number(this, 0, 9999999, stock.to_double());
    form->addRow(t(i18n::tr_key("inv.correct_qty")), quantity_);
    change_ = new QLabel(this);
    form->addRow(QString(), change_);
    // The note starts filled with the form's title text rather than a placeholder, so save() sends
    // that text unless the user edits it.
    note_ = new QLineEdit(t(i18n::tr_key("inv.correct_qty_title")), this);
    note_->setMinimumHeight(36);
    form->addRow(t(i18n::tr_key("inv.note")), note_);
    connect(unit_, &QComboBox::currentIndexChanged, this, [this] {
        // The same stock, expressed in the newly chosen unit.
        const QSignalBlocker quiet(quantity_);
        quantity_->setValue(
            units::base_to_unit_qty(units_, unit_->currentData().toInt(), stock_).to_double());
        show_change();
    });
    connect(quantity_, &QDoubleSpinBox::valueChanged, this, [this] { show_change(); });
    connect(add_buttons(this, column), &QPushButton::clicked, this, &SetQuantityDialog::save);
    show_change();
}

// The typed count converted from the chosen level to base quantity; show_change and save both
// compare it with stock_.
Qty SetQuantityDialog::new_base() const {
    return units::unit_to_base_qty(units_, unit_->currentData().toInt(), qty_of(quantity_));
}

void SetQuantityDialog::show_change() {
    // Differences smaller than Qty::from_units(Qty::SCALE / 1000) count as no change. For example,
    // stock 10 and a typed 12 in a unit of size 1 give diff 2 and an "increase by 2" line.
    const Qty diff = new_base() - stock_;
    if (diff.abs() < Qty::from_units(Qty::SCALE / 1000)) {
        change_->setText(t(i18n::tr_key("inv.no_change")));
        return;
    }
    // The sign picks the wording. A decrease is shown by its absolute value, and both are shown
    // with no decimals.
    change_->setText(
        diff > Qty()
            ? QStringLiteral("➕ ") +
                  i18n::tr(QStringLiteral("inv.increase_by"), {{QStringLiteral("n"), diff.text(0)}})
            : QStringLiteral("➖ ") + i18n::tr(QStringLiteral("inv.decrease_by"),
                                              {{QStringLiteral("n"), diff.abs().text(0)}}));
}

void SetQuantityDialog::save() {
    const Qty diff = new_base() - stock_;
    // The same test as show_change, so the label's "no change" matches a save that writes nothing.
    if (diff.abs() < Qty::from_units(Qty::SCALE / 1000)) {
        accept();  // nothing to change: no movement is written
        return;
    }
    try {
        // The signed difference, not the new count, is recorded as the adjustment; for example,
        // stock 10 counted as 7 writes -3.
        inventory::adjust_stock(product_.uuid, diff, QString(), note_->text().trimmed());
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
        return;
    }
    accept();
}

ReceiveStockDialog::ReceiveStockDialog(QWidget* parent, const Product& product, Qty stock)
    : QDialog(parent), product_(product) {
    setWindowTitle(i18n::tr(QStringLiteral("inv.add_stock_for"),
                            {{QStringLiteral("name"), product.display_name()}}));
    setLayoutDirection(i18n::get_direction());
    setMinimumWidth(460);
    try {
        units_ = units::get_units(product.uuid);
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
    }
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(stock_line(units_, stock), this));
    auto* form = new QFormLayout;
    column->addLayout(form);
    unit_ = new QComboBox(this);
    unit_->setMinimumHeight(36);
    fill_units(unit_, units_, true);
    // The last item is selected; with no units this is the single piece entry.
    unit_->setCurrentIndex(unit_->count() - 1);  // the largest unit
    form->addRow(t(i18n::tr_key("inv.unit")), unit_);
    // The minimum of 0.001 keeps a receipt of zero from being entered.
    quantity_ = number(this, 0.001, 999999, 1);
    form->addRow(t(i18n::tr_key("common.quantity")), quantity_);
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("muted"));
    form->addRow(QString(), preview_);
    note_ = new QLineEdit(this);
    note_->setPlaceholderText(t(i18n::tr_key("inv.receive_stock")));
    note_->setMinimumHeight(36);
    form->addRow(t(i18n::tr_key("inv.note")), note_);
    // Starts at the product's current cost; save() reads it back as Money.
    cost_ = number(this, 0, 9999999, product.cost.to_double());
    form->addRow(t(i18n::tr_key("common.cost")), cost_);
    // The batch, expiry and serial fields exist only when receiving asks for them; otherwise their
    // pointers stay null, and save() tests for that.
    if (receiving::wants_batch()) {
        batch_ = new QLineEdit(this);
        batch_->setMinimumHeight(36);
        form->addRow(t(i18n::tr_key("inv.batch_number")), batch_);
        expiry_ = new QDateEdit(this);
        expiry_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // The minimum date doubles as "no expiry". It is shown as the special value text and is
        // the starting date, and save() sends no expiry while it is still selected.
        expiry_->setMinimumDate(QDate(2000, 1, 1));
        expiry_->setSpecialValueText(t(i18n::tr_key("receive.no_expiry")));
        expiry_->setDate(expiry_->minimumDate());
        expiry_->setCalendarPopup(true);
        form->addRow(t(i18n::tr_key("inv.expiry_date")), expiry_);
    }
    if (receiving::wants_serials()) {
        serials_ = new QPlainTextEdit(this);
        serials_->setPlaceholderText(t(i18n::tr_key("receive.serials_hint")));
        serials_->setFixedHeight(90);
        form->addRow(t(i18n::tr_key("inv.serials")), serials_);
    }
    // Previews the quantity in base, broken down into units, on every change of unit or quantity.
    // For example, 2 of a unit of 12 previews the breakdown of 24.
    const auto show_preview = [this] {
        const Qty base =
            units::unit_to_base_qty(units_, unit_->currentData().toInt(), qty_of(quantity_));
        preview_->setText(QStringLiteral("= ") + stock_line(units_, base));
    };
    connect(unit_, &QComboBox::currentIndexChanged, this, show_preview);
    connect(quantity_, &QDoubleSpinBox::valueChanged, this, show_preview);
    show_preview();
    connect(add_buttons(this, column), &QPushButton::clicked, this, &ReceiveStockDialog::save);
}

void ReceiveStockDialog::save() {
    const Qty base =
        units::unit_to_base_qty(units_, unit_->currentData().toInt(), qty_of(quantity_));
    receiving::ReceiveOptions options;
    // A cost of zero leaves unit_cost unset in options rather than sending 0.
    const Money cost = Money::from_double(cost_->value());
    if (cost > Money()) options.unit_cost = cost;
    // An empty note is replaced by the form's receive text, so a receipt without a typed note
    // still carries one.
    options.notes = note_->text().trimmed().isEmpty() ? t(i18n::tr_key("inv.receive_stock"))
                                                      : note_->text().trimmed();
    if (batch_) options.batch_number = batch_->text().trimmed();
    if (expiry_ && expiry_->date() != expiry_->minimumDate())
        options.expiry_date = expiry_->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (serials_) options.serials = receiving::parse_serials(serials_->toPlainText());
    try {
        // Only the base quantity is sent; the chosen unit is not part of the receipt.
        receiving::receive(product_.uuid, base, options);
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
        return;
    }
    accept();
}

StockTransferDialog::StockTransferDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(t(i18n::tr_key("inv.transfer_stock")));
    setLayoutDirection(i18n::get_direction());
    setMinimumWidth(460);
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);
    from_ = new QComboBox(this);
    to_ = new QComboBox(this);
    try {
        // Both lists get every branch in the same order, each named by its Arabic name when it has
        // one.
        for (const Branch& b : hr::list_branches()) {
            const QString name = b.name_ar.isEmpty() ? b.name : b.name_ar;
            from_->addItem(name, b.uuid);
            to_->addItem(name, b.uuid);
        }
    } catch (const std::exception& e) {
        // If branches cannot be read, both lists stay empty and save() stops at the same-branch
        // check.
        ui::alert(this, error_text(e));
    }
    // Preselecting the second branch as destination starts the two lists apart whenever there are
    // at least two branches.
    if (to_->count() > 1) to_->setCurrentIndex(1);
    for (QComboBox* b : {from_, to_}) b->setMinimumHeight(36);
    form->addRow(t(i18n::tr_key("inv.from_branch")), from_);
    form->addRow(t(i18n::tr_key("inv.to_branch")), to_);
    product_ = new ProductPicker(this);
    form->addRow(t(i18n::tr_key("common.product")), product_);
    quantity_ = number(this, 0.001, 999999, 1);
    form->addRow(t(i18n::tr_key("common.quantity")), quantity_);
    connect(add_buttons(this, column), &QPushButton::clicked, this, &StockTransferDialog::save);
}

void StockTransferDialog::save() {
    const QString uuid = product_->product_uuid();
    if (uuid.isEmpty()) {
        ui::alert(this, t(i18n::tr_key("inv.choose_product")));
        return;
    }
    // Compares branch uuids. Two empty lists also compare equal, so a form with no branches stops
    // here.
    if (from_->currentData() == to_->currentData()) {
        ui::alert(this, t(i18n::tr_key("inv.same_branch")));
        return;
    }
    try {
        // The quantity is sent as typed; this form has no unit choice.
        inventory::transfer_stock(uuid, from_->currentData().toString(),
                                  to_->currentData().toString(), qty_of(quantity_));
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
        return;
    }
    accept();
}
