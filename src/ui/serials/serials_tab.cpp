/*
 * Edits the serial-numbered units of one product. SerialsTab shows a summary of the stock, a table
 * of the units, and a form that records a new unit from its number and cost; buttons mark a unit
 * faulty or sound and delete one. Every change goes through a serials:: call and then load(),
 * which rebuilds the summary and the table from the store. shown_ holds the units in the same
 * order as the table rows, which is how selected() maps a row back to a unit. SerialsDialog puts
 * one tab in its own window, and serial_status_label is also used by the warranty dialog.
 */
#include "ui/serials/serials_tab.h"

#include "core/i18n/i18n.h"
#include "modules/inventory/products.h"
#include "modules/inventory/stock.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"
#include "utils/format/format.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using treasury_ui::attempt;
using treasury_ui::plain_label;

// Shown in the warranty column when a unit has no warranty date.
const QString kDash = QStringLiteral("—");

QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// Never the default button: Enter in the number field records the unit and
// must not press anything else.
QPushButton* button(const QString& text, const char* object_name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    if (object_name) b->setObjectName(QString::fromLatin1(object_name));
    // Never below what the text needs: a tight dialog squeezes buttons to their minimum.
    b->setMinimumHeight(std::max(36, b->sizeHint().height()));
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// Sold is blue and faulty is red. Every other state, unknown ones included, is green, which
// matches serial_status_label reading them as in stock.
QString status_colour(const QString& status) {
    if (status == QLatin1String(serials::SOLD)) return QStringLiteral("#3B6FE8");
    if (status == QLatin1String(serials::FAULTY)) return QStringLiteral("#DC2626");
    return QStringLiteral("#059669");
}

}  // namespace

QString serial_status_label(const QString& status) {
    if (status == QLatin1String(serials::SOLD)) return t("serial.status_sold");
    if (status == QLatin1String(serials::FAULTY)) return t("serial.status_faulty");
    return t("serial.status_in_stock");
}

SerialsTab::SerialsTab(const QString& product_uuid, QWidget* parent)
    : QWidget(parent), product_uuid_(product_uuid) {
    setObjectName(QStringLiteral("serials_tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    summary_ = plain_label(QString(), this, QStringLiteral("font-size:14px; font-weight:bold;"));
    column->addWidget(summary_);
    QLabel* hint = plain_label(t("serial.hint"), this, QStringLiteral("color:#64748B;"));
    hint->setWordWrap(true);
    column->addWidget(hint);

    table_ = new SmartTable({t("serial.number"), t("serial.status"), t("batch.cost"),
                             t("serial.warranty"), t("serial.added")},
                            this);
    table_->setObjectName(QStringLiteral("serials_table"));
    column->addWidget(new TableToolbar(table_, t("serial.title"), true, true, this));
    column->addWidget(table_, 1);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    auto* form = new QHBoxLayout(card);
    form->setContentsMargins(12, 10, 12, 10);
    form->setSpacing(8);
    number_ = treasury_ui::text_line(t("serial.number_hint"), card);
    number_->setObjectName(QStringLiteral("serial_number_edit"));
    cost_ = new QDoubleSpinBox(card);
    // The cost cannot be negative and has at most two decimals, in the range 0 to 10,000,000.
    cost_->setRange(0, 10'000'000);
    cost_->setDecimals(2);
    cost_->setMinimumHeight(36);
    // Each field gets a label above its widget in its own column. The stretches of 3 and 1 give
    // the number field three times the spare width of the cost field.
    const auto field = [&](const char* label, QWidget* w, int stretch) {
        auto* box = new QVBoxLayout();
        box->setSpacing(4);
        box->addWidget(plain_label(t(label) + u':', card));
        box->addWidget(w);
        form->addLayout(box, stretch);
    };
    field("serial.number", number_, 3);
    field("batch.cost", cost_, 1);
    column->addWidget(card);

    auto* buttons = new QHBoxLayout();
    add_ = button(t("serial.add"), "btn_primary", this);
    faulty_ = button(t("serial.mark_faulty"), "btn_warning", this);
    delete_ = button(t("serial.delete"), "btn_danger", this);
    buttons->addWidget(add_);
    buttons->addWidget(faulty_);
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Enter in the number field and the Add button take the same path, so a scanner's trailing
    // Enter records the unit.
    connect(number_, &QLineEdit::returnPressed, this, &SerialsTab::add_unit);
    connect(add_, &QPushButton::clicked, this, &SerialsTab::add_unit);
    connect(faulty_, &QPushButton::clicked, this, &SerialsTab::toggle_faulty);
    connect(delete_, &QPushButton::clicked, this, &SerialsTab::delete_unit);
    load();
}

void SerialsTab::load() {
    // These start at their initial values, and shown_ is cleared first. If a query throws, a
    // failure is shown, and the summary and table still render with whatever was fetched before
    // the throw. If list_serials itself fails, the table is empty instead of showing stale rows.
    Qty total;
    qint64 recorded = 0;
    Qty loose;
    shown_.clear();
    try {
        shown_ = serials::list_serials(product_uuid_);
        total = inventory::get_stock(product_uuid_);
        recorded = serials::in_stock_count(product_uuid_);
        loose = serials::unserialised_quantity(product_uuid_);
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    summary_->setText(
        i18n::tr(QStringLiteral("serial.summary"), {{"total", fmt_qty_s(total)},
                                                    {"recorded", QString::number(recorded)},
                                                    {"loose", fmt_qty_s(loose)}}));
    table_->populate_start();
    // Row i is shown_[i]; selected() depends on this order.
    for (int row = 0; row < shown_.size(); ++row) {
        const serials::Unit& u = shown_[row];
        table_->insertRow(row);
        table_->set_cell(row, 0, u.serial, QString(), true);
        table_->set_cell(row, 1, serial_status_label(u.status), status_colour(u.status), true,
                         Qt::AlignCenter);
        table_->set_cell(row, 2, fmt_num(u.cost), QString(), false, Qt::AlignCenter);
        table_->set_cell(row, 3, u.warranty_until.isEmpty() ? kDash : u.warranty_until, QString(),
                         false, Qt::AlignCenter);
        // Only the first ten characters of the creation time are shown.
        table_->set_cell(row, 4, u.created_at.left(10), QString(), false, Qt::AlignCenter);
    }
    table_->populate_end();
    table_->fit_columns();
    // Focus goes back to the number field, so the next scan lands there.
    number_->setFocus();
}

// A unit counts as picked only when the current row is within shown_ and is actually selected; a
// current row without a selection gives null. The pointer points into shown_ and is invalid after
// the next load().
const serials::Unit* SerialsTab::selected() const {
    const int row = table_->currentRow();
    if (row < 0 || row >= shown_.size() || !table_->selectionModel()->isRowSelected(row, {}))
        return nullptr;
    return &shown_[row];
}

void SerialsTab::add_unit() {
    const QString number = number_->text().trimmed();
    if (number.isEmpty()) {
        ui::alert(this, t("serial.need_number"), t("serial.title"));
        return;
    }
    try {
        // The cost is taken from the spin box and rounded to two decimals as Money.
        serials::add_serial(product_uuid_, number,
                            {.cost = Money::from_double(cost_->value()).rounded(2)});
    } catch (const AppError& e) {
        ui::alert(this, e.message(), t("serial.title"));
        return;
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
        return;
    }
    // The field is cleared only after a unit was recorded, then the whole view reloads.
    number_->clear();
    load();
}

void SerialsTab::toggle_faulty() {
    const serials::Unit* u = selected();
    if (!u) {
        ui::info(this, t("serial.pick"));
        return;
    }
    // A sold unit's state cannot be changed from here.
    if (u->status == QLatin1String(serials::SOLD)) {
        ui::alert(this, t("serial.sold_cannot_change"), t("serial.title"));
        return;
    }
    // The uuid is copied because load() replaces shown_, which would leave u dangling.
    const QString uuid = u->uuid;
    // This is a toggle: faulty becomes in stock, and any other unsold state becomes faulty.
    const QString to = QString::fromLatin1(
        u->status == QLatin1String(serials::FAULTY) ? serials::IN_STOCK : serials::FAULTY);
    // The view reloads only when attempt reports that set_status succeeded.
    if (attempt(this, [&] { serials::set_status(uuid, to); })) load();
}

void SerialsTab::delete_unit() {
    const serials::Unit* u = selected();
    if (!u) {
        ui::info(this, t("serial.pick"));
        return;
    }
    // The uuid is copied before the confirmation, for the same reason as in toggle_faulty.
    const QString uuid = u->uuid;
    if (!ui::confirm(this,
                     i18n::tr(QStringLiteral("serial.confirm_delete"), {{"serial", u->serial}})))
        return;
    if (attempt(this, [&] { serials::delete_serial(uuid); })) load();
}

// Any failure while fetching the product is swallowed, so the title is then built with an empty
// name.
SerialsDialog::SerialsDialog(QWidget* parent, const QString& product_uuid) : QDialog(parent) {
    QString name;
    try {
        if (const auto p = inventory::get_product(product_uuid)) name = p->display_name();
    } catch (const std::exception&) {
    }
    setObjectName(QStringLiteral("serials_dialog"));
    setWindowTitle(i18n::tr(QStringLiteral("serial.title_for"), {{"name", name}}));
    setLayoutDirection(i18n::get_direction());
    setMinimumSize(780, 580);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    tab_ = new SerialsTab(product_uuid, this);
    column->addWidget(tab_, 1);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    // The Close button gets no object name, so it keeps the default button style.
    QPushButton* close = button(t("common.close"), nullptr, this);
    bottom->addWidget(close);
    column->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
