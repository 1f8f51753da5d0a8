/*
 * Implements the product's variant list and the single-variant editor it opens.
 * VariantsDialog::load reads the variants, inactive ones included, together with a uuid-to-stock
 * map, keeps them in shown_ so that table row i is shown_[i], and fills the table from them.
 * Double click, the context menu and the add button lead to edit_variant, set_quantity or
 * delete_variant, and each of these reloads the table only after its change succeeded.
 * VariantEditDialog decides in its constructor whether it edits (editing_ loaded) or creates, and
 * submit sends the form to update_variant or add_variant, closing only when that call succeeds.
 */
#include "ui/variants/variants_dialog.h"

#include "core/i18n/i18n.h"
#include "modules/inventory/products.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

using treasury_ui::attempt;
using treasury_ui::plain_label;

// Fixed height given to every table row in load.
constexpr int kRowHeight = 38;

QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// Returns an empty string when the product is missing or the lookup throws; the name is only used
// in the title and heading, so a failure leaves them without a name rather than stopping the
// dialog.
QString product_name(const QString& product_uuid) {
    try {
        if (const auto p = inventory::get_product(product_uuid)) return p->display_name();
    } catch (const std::exception&) {
    }
    return QString();
}

// The range starts at zero, so negative prices, costs or opening stock cannot be typed.
QDoubleSpinBox* decimal_box(double maximum, int decimals, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, maximum);
    box->setDecimals(decimals);
    box->setMinimumHeight(36);
    return box;
}

}  // namespace

// ---- one variant -----------------------------------------------------------------

VariantEditDialog::VariantEditDialog(QWidget* parent, const QString& product_uuid,
                                     const QString& variant_uuid)
    : QDialog(parent), product_uuid_(product_uuid) {
    // An empty uuid means a new variant. If the lookup throws, the failure is shown and editing_
    // stays empty, so the dialog continues as a new-variant form for the same product.
    if (!variant_uuid.isEmpty()) {
        try {
            editing_ = variants::get_variant(variant_uuid);
        } catch (const std::exception& e) {
            treasury_ui::show_failure(this, e);
        }
    }
    QVBoxLayout* column =
        treasury_ui::dialog_frame(this, QStringLiteral("variant_edit_dialog"),
                                  t(editing_ ? "var.edit_title" : "var.new_title"), 420);
    QLabel* help = plain_label(t("var.name_help"), this, QStringLiteral("color:#64748B;"));
    help->setWordWrap(true);
    column->addWidget(help);
    // Adds a translated caption and then its widget below it, in the order the calls are made.
    const auto field = [&](const char* label, QWidget* w) {
        column->addWidget(plain_label(t(label), this));
        column->addWidget(w);
    };
    name_ = treasury_ui::text_line(t("var.name_example"), this);
    field("var.name_label", name_);
    price_ = decimal_box(999999, 3, this);
    field("var.sell_price", price_);
    cost_ = decimal_box(999999, 3, this);
    field("var.cost_price", cost_);
    auto* code_row = new QHBoxLayout();
    barcode_ = treasury_ui::text_line(t("var.barcode_hint"), this);
    generate_ = new QPushButton(t("var.generate"), this);
    generate_->setObjectName(QStringLiteral("btn_ghost"));
    generate_->setMinimumHeight(36);
    code_row->addWidget(barcode_, 1);
    code_row->addWidget(generate_);
    column->addWidget(plain_label(t("var.barcode_label"), this));
    column->addLayout(code_row);
    alert_ = new QSpinBox(this);
    alert_->setRange(0, 99999);
    // Preset for a new variant; when editing, the stored alert overwrites it below.
    alert_->setValue(variants::DEFAULT_LOW_STOCK_ALERT);
    alert_->setMinimumHeight(36);
    field("var.low_stock", alert_);
    if (editing_) {
        // Without it an inactive variant could never come back, nor one be
        // put aside; an edit keeps the state it finds.
        active_ = new QCheckBox(t("var.active"), this);
        active_->setChecked(editing_->is_active);
        column->addWidget(active_);
        name_->setText(editing_->display_name());
        price_->setValue(editing_->price.to_double());
        cost_->setValue(editing_->cost.to_double());
        barcode_->setText(editing_->barcode);
        alert_->setValue(editing_->low_stock_alert);
    } else {
        // The opening-stock box exists only for a new variant and the active check only for an
        // existing one; the other pointer stays null, and submit reads each only in its own
        // branch.
        opening_ = decimal_box(999999, 2, this);
        field("var.opening_stock", opening_);
        // A new variant starts at the product's own price and cost; a missing product or a throw
        // leaves both boxes at zero.
        try {
            if (const auto p = inventory::get_product(product_uuid_)) {
                price_->setValue(p->price.to_double());
                cost_->setValue(p->cost.to_double());
            }
        } catch (const std::exception&) {
        }
    }
    // The generated barcode only fills the field; nothing is stored until submit, and a throw from
    // new_barcode is handled by attempt.
    connect(generate_, &QPushButton::clicked, this,
            [this] { attempt(this, [&] { barcode_->setText(variants::new_barcode()); }); });
    save_ = treasury_ui::dialog_buttons(this, column, t("common.save_icon"));
    connect(save_, &QPushButton::clicked, this, &VariantEditDialog::submit);
}

void VariantEditDialog::submit() {
    // The name is the only required field; a blank or whitespace-only name stops here before the
    // service is called.
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        ui::alert(this, t("var.name_required"));
        return;
    }
    // The boxes hold doubles; rounding to three places matches the three decimals they display,
    // e.g. 2.5 becomes a Money of 2.500.
    const Money price = Money::from_double(price_->value()).rounded(3);
    const Money cost = Money::from_double(cost_->value()).rounded(3);
    const QString barcode = barcode_->text().trimmed();
    // attempt's result decides whether the dialog closes; on a refusal the dialog stays open with
    // the input intact so it can be corrected.
    const bool done = attempt(this, [&] {
        if (editing_) {
            variants::update_variant(editing_->uuid, {.name_ar = name,
                                                      .price = price,
                                                      .cost = cost,
                                                      .barcode = barcode,
                                                      .low_stock_alert = alert_->value(),
                                                      .is_active = active_->isChecked()});
        } else {
            // Opening stock is rounded to two places, the precision its box offers.
            variants::add_variant(
                product_uuid_, {.name_ar = name,
                                .price = price,
                                .cost = cost,
                                .barcode = barcode,
                                .low_stock_alert = alert_->value(),
                                .initial_stock = Qty::from_double(opening_->value()).rounded(2)});
        }
    });
    if (done) accept();
}

// ---- the list ------------------------------------------------------------------------

VariantsDialog::VariantsDialog(QWidget* parent, const QString& product_uuid)
    : QDialog(parent), product_uuid_(product_uuid) {
    // Read once; the window title and heading both use it, and load does not refresh them.
    const QString name = product_name(product_uuid);
    setObjectName(QStringLiteral("variants_dialog"));
    setWindowTitle(i18n::tr("var.title_for", {{"name", name}}));
    setLayoutDirection(i18n::get_direction());
    setMinimumSize(720, 560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    column->addWidget(
        plain_label(QStringLiteral("🏷️  ") + i18n::tr("var.for_product", {{"name", name}}),
                    this, QStringLiteral("font-size:16px; font-weight:bold;")));
    QLabel* intro = plain_label(t("var.intro"), this, QStringLiteral("color:#64748B;"));
    intro->setWordWrap(true);
    column->addWidget(intro);
    auto* top = new QHBoxLayout();
    add_ = new QPushButton(QStringLiteral("➕  ") + t("var.add"), this);
    add_->setObjectName(QStringLiteral("btn_primary"));
    add_->setMinimumHeight(36);
    top->addWidget(add_);
    top->addStretch(1);
    column->addLayout(top);

    table_ = new SmartTable(
        {t("var.name"), t("common.price"), t("common.cost"), t("common.barcode"), t("var.stock")},
        this);
    table_->setObjectName(QStringLiteral("variants_table"));
    table_->stretch_col(0);
    // Column 0 stretches, so its width entry is never used; the loop sizes only columns 1 to 4.
    const int widths[] = {0, 90, 90, 130, 90};
    for (int c = 1; c < 5; ++c) table_->horizontalHeader()->resizeSection(c, widths[c]);
    // This policy makes the table emit customContextMenuRequested, which is handled below.
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(table_, 1);

    QLabel* hint = plain_label(t("var.hint"), this, QStringLiteral("color:#64748B;"));
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    auto* close = new QPushButton(t("common.close"), this);
    close->setMinimumHeight(36);
    bottom->addWidget(close);
    column->addLayout(bottom);

    connect(add_, &QPushButton::clicked, this, [this] { edit_variant(QString()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // variant_at checks the row, so a double click on a row outside shown_ does nothing.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (const auto v = variant_at(row)) edit_variant(v->uuid);
    });
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // rowAt gives -1 below the last row, where no menu opens; the point arrives in viewport
        // coordinates, hence the mapping through viewport().
        const int row = table_->rowAt(at.y());
        if (row >= 0) open_menu(row, table_->viewport()->mapToGlobal(at));
    });
    // Runs last, once the table it fills has been created.
    load();
}

void VariantsDialog::load() {
    // Stays empty when a read throws, so every row shown then gets the default Qty as its stock.
    QHash<QString, Qty> stock;
    // Cleared first so that a throw from list_variants leaves an empty table rather than rows from
    // the previous load; a throw from variant_stock_map alone still lists the variants.
    shown_.clear();
    try {
        shown_ = variants::list_variants(product_uuid_, true);
        stock = variants::variant_stock_map(product_uuid_);
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    // Rows are inserted at the same index as in shown_, which variant_at relies on to map a table
    // row back to its variant.
    table_->populate_start();
    for (int row = 0; row < shown_.size(); ++row) {
        const variants::Variant& v = shown_[row];
        const Qty here = stock.value(v.uuid);
        table_->insertRow(row);
        QString name = v.display_name();
        if (!v.is_active) name += u' ' + t("var.inactive");
        table_->set_cell(row, 0, name, QString(), true);
        table_->set_cell(row, 1, v.price.text(3), QStringLiteral("#059669"), false,
                         Qt::AlignCenter);
        table_->set_cell(row, 2, v.cost.text(3), QStringLiteral("#D97706"), false, Qt::AlignCenter);
        table_->set_cell(row, 3, v.barcode.isEmpty() ? QStringLiteral("—") : v.barcode, QString(),
                         false, Qt::AlignCenter);
        // At or below the alert counts as low, e.g. an alert of 5 with stock 5 turns the cell red.
        const bool low = here <= Qty::whole(v.low_stock_alert);
        table_->set_cell(row, 4, here.text(1),
                         low ? QStringLiteral("#DC2626") : QStringLiteral("#1E293B"), true,
                         Qt::AlignCenter);
        table_->setRowHeight(row, kRowHeight);
    }
    table_->populate_end();
}

// Returns a copy, so the caller keeps the variant even after a later load replaces shown_.
std::optional<variants::Variant> VariantsDialog::variant_at(int row) const {
    if (row < 0 || row >= shown_.size()) return std::nullopt;
    return shown_[row];
}

// The variant is copied before the menu opens; menu.exec blocks until an item is picked or the
// menu is dismissed, and a dismissal returns null, which matches none of the three actions.
void VariantsDialog::open_menu(int row, const QPoint& global_pos) {
    const auto v = variant_at(row);
    if (!v) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("variant_menu"));
    menu.setLayoutDirection(i18n::get_direction());
    QAction* edit = menu.addAction(t("var.edit_ctx"));
    QAction* qty = menu.addAction(t("var.edit_qty_ctx"));
    menu.addSeparator();
    QAction* remove = menu.addAction(t("var.delete_ctx"));
    QAction* picked = menu.exec(global_pos);
    if (picked == edit) edit_variant(v->uuid);
    if (picked == qty) set_quantity(*v);
    if (picked == remove) delete_variant(*v);
}

// An empty uuid opens the editor for a new variant; the table is reread only when the editor was
// accepted.
void VariantsDialog::edit_variant(const QString& variant_uuid) {
    VariantEditDialog editor(this, product_uuid_, variant_uuid);
    if (editor.exec() == QDialog::Accepted) load();
}

// The current stock is read first to serve as the input's starting value; if that read fails, the
// input is never shown.
void VariantsDialog::set_quantity(const variants::Variant& v) {
    Qty current;
    try {
        current = variants::get_variant_stock(v.uuid);
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
        return;
    }
    bool ok = false;
    // Range 0 to 999999 with two decimals. The value entered is the new absolute stock, not a
    // change, and it is sent with the translated manual-adjust text.
    const double value =
        QInputDialog::getDouble(this, i18n::tr("var.edit_qty_of", {{"name", v.display_name()}}),
                                t("var.actual_qty"), current.to_double(), 0, 999999, 2, &ok);
    if (!ok) return;
    if (attempt(this, [&] {
            variants::set_variant_stock(v.uuid, Qty::from_double(value).rounded(2),
                                        t("var.manual_adjust"));
        }))
        load();
}

void VariantsDialog::delete_variant(const variants::Variant& v) {
    // Nothing happens unless the user confirms; the table reloads only when the deletion
    // succeeded.
    if (!ui::confirm(this, i18n::tr("var.delete_q", {{"name", v.display_name()}}))) return;
    if (attempt(this, [&] { variants::delete_variant(v.uuid); })) load();
}
