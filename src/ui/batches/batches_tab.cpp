/*
 * Builds the lot editor for one product and the dialog that shows it alone. The constructor lays
 * out a summary line, the lots table, an entry card, the action buttons and a hidden recall table.
 * It wires the buttons to add_lot, delete_lot and show_sales_of_lot, then calls load. load refills
 * shown_ from the batches service and writes one table row per lot in the same order, which is how
 * selected maps the current row back to a lot. Every edit that goes through calls load again, so
 * the table and the summary follow the stored lots.
 */
#include "ui/batches/batches_tab.h"

#include "core/clock.h"
#include "core/i18n/i18n.h"
#include "modules/inventory/products.h"
#include "modules/inventory/stock.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"
#include "utils/format/format.h"

#include <QDate>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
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

// Upper bound of the quantity and cost boxes on the card; the lower bound is 0, so neither can be
// typed negative.
constexpr double kMaxAmount = 1'000'000;
// Shown for a lot with no number or no readable expiry, and in the confirm and recall titles for a
// lot with no number.
const QString kDash = QStringLiteral("—");

// Translates a plain Latin-1 key, so the literal keys below need no QStringLiteral around them.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// Both card boxes take 0 to kMaxAmount with two decimals; add_lot rounds what it reads to two
// decimals as well.
QDoubleSpinBox* number_box(QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, kMaxAmount);
    box->setDecimals(2);
    box->setMinimumHeight(36);
    return box;
}

// A null object_name keeps the default button style, as the dialog's close button does.
QPushButton* button(const QString& text, const char* object_name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    if (object_name) b->setObjectName(QString::fromLatin1(object_name));
    // Never below what the text needs: a tight dialog squeezes buttons to their minimum.
    b->setMinimumHeight(std::max(36, b->sizeHint().height()));
    // Not auto-default, so Enter inside the dialog does not fire whichever of add, delete or
    // recall last had focus.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

BatchesTab::BatchesTab(const QString& product_uuid, QWidget* parent)
    : QWidget(parent), product_uuid_(product_uuid) {
    setObjectName(QStringLiteral("batches_tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    summary_ = plain_label(QString(), this, QStringLiteral("font-size:14px; font-weight:bold;"));
    column->addWidget(summary_);
    QLabel* hint = plain_label(t("batch.hint"), this, QStringLiteral("color:#64748B;"));
    hint->setWordWrap(true);
    column->addWidget(hint);

    // The six columns in the order load writes them: number, expiry, days left, quantity, cost,
    // received.
    table_ = new SmartTable({t("batch.no"), t("batch.expiry"), t("batch.days_left"),
                             t("batch.quantity"), t("batch.cost"), t("batch.received")},
                            this);
    table_->setObjectName(QStringLiteral("batches_table"));
    column->addWidget(new TableToolbar(table_, t("batch.title"), true, true, this));
    column->addWidget(table_, 1);

    // The entry card.
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    auto* form = new QHBoxLayout(card);
    form->setContentsMargins(12, 10, 12, 10);
    form->setSpacing(8);
    number_ = treasury_ui::text_line(t("batch.no_hint"), card);
    number_->setObjectName(QStringLiteral("batch_no_edit"));
    // A new lot's expiry starts one year after today's local date.
    expiry_ = new QDateEdit(clock_::today_local().addYears(1), card);
    expiry_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    expiry_->setCalendarPopup(true);
    expiry_->setMinimumHeight(36);
    expiry_->setLayoutDirection(Qt::LeftToRight);  // a date reads the same in every language
    quantity_ = number_box(card);
    cost_ = number_box(card);
    // Each field is its caption stacked over its widget; a stretch of 2 gives the batch number
    // twice the width of each of the other three fields.
    const auto field = [&](const char* label, QWidget* w, int stretch) {
        auto* box = new QVBoxLayout();
        box->setSpacing(4);
        box->addWidget(plain_label(t(label) + u':', card));
        box->addWidget(w);
        form->addLayout(box, stretch);
    };
    field("batch.no", number_, 2);
    field("batch.expiry", expiry_, 1);
    field("batch.quantity", quantity_, 1);
    field("batch.cost", cost_, 1);
    column->addWidget(card);

    auto* buttons = new QHBoxLayout();
    add_ = button(t("batch.add"), "btn_primary", this);
    delete_ = button(t("batch.delete"), "btn_danger", this);
    recall_ = button(t("batch.recall"), "btn_ghost", this);
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addWidget(recall_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // The recall list, shown once asked for.
    sales_title_ = plain_label(QString(), this, QStringLiteral("font-weight:bold;"));
    // The sales that hold the selected lot, filled by show_sales_of_lot; its height is capped so
    // that, once shown, it does not crowd out the lots table.
    sales_ = new SmartTable({t("common.invoice_no"), t("common.date"), t("pos.customer"),
                             t("common.quantity"), t("common.status")},
                            this);
    sales_->setObjectName(QStringLiteral("lot_sales_table"));
    sales_->setMaximumHeight(180);
    // Both stay hidden until show_sales_of_lot has filled them.
    sales_title_->hide();
    sales_->hide();
    column->addWidget(sales_title_);
    column->addWidget(sales_);

    connect(add_, &QPushButton::clicked, this, &BatchesTab::add_lot);
    connect(delete_, &QPushButton::clicked, this, &BatchesTab::delete_lot);
    connect(recall_, &QPushButton::clicked, this, &BatchesTab::show_sales_of_lot);
    // The first read happens here, so the tab shows the lots as soon as it is built.
    load();
}

// The figures start as default Qty values. If a service call throws, the failure is shown, and the
// summary and table are still drawn from what was read before the throw, so the figures not yet
// read stay at their defaults.
void BatchesTab::load() {
    Qty total;
    Qty batched;
    Qty loose;
    // Cleared before the read, so a failed list_batches leaves no earlier lots for selected to
    // return against the refilled table.
    shown_.clear();
    try {
        shown_ = batches::list_batches(product_uuid_);
        total = inventory::get_stock(product_uuid_);
        batched = batches::batched_quantity(product_uuid_);
        loose = batches::unbatched_quantity(product_uuid_);
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    summary_->setText(i18n::tr(QStringLiteral("batch.summary"), {{"total", fmt_qty_s(total)},
                                                                 {"batched", fmt_qty_s(batched)},
                                                                 {"loose", fmt_qty_s(loose)}}));
    const QDate today = clock_::today_local();
    table_->populate_start();
    for (int row = 0; row < shown_.size(); ++row) {
        const batches::Batch& b = shown_[row];
        // Only the first ten characters are parsed, so a value with a time after the date still
        // gives the date. An unparsable value gives an invalid date, and the row keeps the dash
        // for days left and no colour.
        const QDate expiry = QDate::fromString(b.expiry_date.left(10), Qt::ISODate);
        QString days = kDash;
        QString colour;
        if (expiry.isValid()) {
            const qint64 left = today.daysTo(expiry);
            // Kept left to right, so "-9" does not read "9-" in an Arabic table.
            days = left < 0 ? QChar(0x200E) + QString::number(left) : QString::number(left);
            // The day before expiry gives 1, the expiry day 0 and the day after -1. Negative
            // counts get the expired colour, 0 to 30 the warning colour, and anything later none.
            if (left < 0)
                colour = QStringLiteral("#DC2626");
            else if (left <= 30)
                colour = QStringLiteral("#D97706");
        }
        // Rows are inserted in shown_'s order, so row i is always shown_[i]; selected depends on
        // this.
        table_->insertRow(row);
        table_->set_cell(row, 0, b.batch_no.isEmpty() ? kDash : b.batch_no, QString(), true);
        table_->set_cell(row, 1, b.expiry_date.isEmpty() ? kDash : b.expiry_date, colour, false,
                         Qt::AlignCenter);
        table_->set_cell(row, 2, days, colour, !colour.isEmpty(), Qt::AlignCenter);
        table_->set_cell(row, 3, fmt_qty_s(b.quantity), QString(), true, Qt::AlignCenter);
        table_->set_cell(row, 4, fmt_num(b.cost), QString(), false, Qt::AlignCenter);
        // Only the date part of the receipt time is shown.
        table_->set_cell(row, 5, b.received_at.left(10), QString(), false, Qt::AlignCenter);
    }
    table_->populate_end();
    table_->fit_columns();
}

// Gives a lot only when the current row is also selected: currentRow can stay set after the
// selection is cleared, and such a row yields nullptr. The pointer points into shown_ and is valid
// only until the next load.
const batches::Batch* BatchesTab::selected() const {
    const int row = table_->currentRow();
    if (row < 0 || row >= shown_.size() || !table_->selectionModel()->isRowSelected(row, {}))
        return nullptr;
    return &shown_[row];
}

// The quantity and the cost are rounded to two decimals, the batch number is trimmed and the
// expiry is written as yyyy-MM-dd before the service call.
void BatchesTab::add_lot() {
    const Qty quantity = Qty::from_double(quantity_->value()).rounded(2);
    // A box left at 0 gives zero and is refused with an alert; the box cannot go below 0.
    if (quantity <= Qty()) {
        ui::alert(this, t("batch.need_qty"), t("batch.title"));
        return;
    }
    const bool done = attempt(this, [&] {
        batches::add_batch(product_uuid_, quantity,
                           {.expiry_date = expiry_->date().toString(QStringLiteral("yyyy-MM-dd")),
                            .batch_no = number_->text().trimmed(),
                            .cost = Money::from_double(cost_->value()).rounded(2)});
    });
    // The card is cleared only after a successful add, so a failed add keeps what the user typed.
    if (!done) return;
    number_->clear();
    quantity_->setValue(0);
    cost_->setValue(0);
    load();
}

void BatchesTab::delete_lot() {
    const batches::Batch* b = selected();
    if (!b) {
        ui::info(this, t("batch.pick"));
        return;
    }
    // b points into shown_, so the uuid is copied out before the confirmation and the delete works
    // from the copy.
    const QString uuid = b->uuid;
    if (!ui::confirm(this, i18n::tr(QStringLiteral("batch.confirm_delete"),
                                    {{"no", b->batch_no.isEmpty() ? kDash : b->batch_no}})))
        return;
    // The table is reread only when the delete went through.
    if (attempt(this, [&] { batches::delete_batch(uuid); })) load();
}

// If the lookup fails, the title and the recall table keep their earlier content and visibility.
void BatchesTab::show_sales_of_lot() {
    const batches::Batch* b = selected();
    if (!b) {
        ui::info(this, t("batch.pick"));
        return;
    }
    QList<batches::LotSale> found;
    if (!attempt(this, [&] { found = batches::sales_containing(b->uuid); })) return;
    sales_title_->setText(i18n::tr(QStringLiteral("batch.recall_title"),
                                   {{"no", b->batch_no.isEmpty() ? kDash : b->batch_no}}) +
                          QStringLiteral("  —  ") + t("batch.recall_hint"));
    sales_->populate_start();
    for (int row = 0; row < found.size(); ++row) {
        const batches::LotSale& s = found[row];
        sales_->insertRow(row);
        sales_->set_cell(row, 0, s.sale_number, QString(), true);
        sales_->set_cell(row, 1, fmt_datetime(s.created_at));
        // A sale with no customer name is shown with the walk-in label.
        sales_->set_cell(row, 2, s.customer_name.isEmpty() ? t("batch.walk_in") : s.customer_name);
        sales_->set_cell(row, 3, fmt_qty_s(s.quantity), QString(), true, Qt::AlignCenter);
        // A status of "voided" shows the voided label; any other status shows completed.
        sales_->set_cell(
            row, 4,
            t(s.status == QLatin1String("voided") ? "warranty.voided" : "warranty.completed"));
    }
    sales_->populate_end();
    sales_->fit_columns();
    // Shown only after filling, so the title and the rows always belong to the same lot.
    sales_title_->show();
    sales_->show();
}

// The product name is used only for the title. A missing product or a failed read leaves it empty
// and the dialog still opens.
BatchesDialog::BatchesDialog(QWidget* parent, const QString& product_uuid) : QDialog(parent) {
    QString name;
    try {
        if (const auto p = inventory::get_product(product_uuid)) name = p->display_name();
    } catch (const std::exception&) {
    }
    setObjectName(QStringLiteral("batches_dialog"));
    setWindowTitle(i18n::tr(QStringLiteral("batch.title_for"), {{"name", name}}));
    setLayoutDirection(i18n::get_direction());
    setMinimumSize(760, 560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    tab_ = new BatchesTab(product_uuid, this);
    column->addWidget(tab_, 1);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    QPushButton* close = button(t("common.close"), nullptr, this);
    bottom->addWidget(close);
    column->addLayout(bottom);
    // Close accepts the dialog; the tab has already written every edit through the service, so
    // there is nothing left to apply.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
