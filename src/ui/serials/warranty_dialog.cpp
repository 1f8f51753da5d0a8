/*
 * Looks up one unit's warranty by its serial number. look_up runs on Enter or on the lookup
 * button. It first clears the previous result, then asks serials::warranty_lookup for a card. From
 * the card it shows the product and unit, a coloured line for the warranty state, and a table of
 * the sales the unit appears in. An unsold unit's state is worded with serial_status_label, shared
 * with the serials editor.
 */
#include "ui/serials/warranty_dialog.h"

#include "core/i18n/i18n.h"
#include "modules/serials/serials.h"
#include "ui/serials/serials_tab.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/smart_table.h"
#include "utils/format/format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

}  // namespace

WarrantyDialog::WarrantyDialog(QWidget* parent) : QDialog(parent) {
    QVBoxLayout* column = treasury_ui::dialog_frame(this, QStringLiteral("warranty_dialog"),
                                                    t("warranty.title"), 640);
    setMinimumHeight(460);
    column->addWidget(
        treasury_ui::plain_label(t("warranty.hint"), this, QStringLiteral("color:#64748B;")));
    auto* row = new QHBoxLayout();
    number_ = treasury_ui::text_line(t("serial.number_hint"), this);
    number_->setObjectName(QStringLiteral("warranty_number_edit"));
    lookup_ = new QPushButton(t("warranty.lookup"), this);
    lookup_->setObjectName(QStringLiteral("btn_primary"));
    lookup_->setMinimumHeight(36);
    // Enter in the number field is handled only by its returnPressed connection.
    lookup_->setAutoDefault(false);
    row->addWidget(number_, 1);
    row->addWidget(lookup_);
    column->addLayout(row);

    unit_ = treasury_ui::plain_label(QString(), this, QStringLiteral("font-size:14px;"));
    unit_->setWordWrap(true);
    state_ = treasury_ui::plain_label(QString(), this);
    state_->setObjectName(QStringLiteral("warranty_state"));
    state_->setWordWrap(true);
    column->addWidget(unit_);
    column->addWidget(state_);

    column->addWidget(
        treasury_ui::plain_label(t("warranty.sales"), this, QStringLiteral("font-weight:bold;")));
    sales_ = new SmartTable(
        {t("common.invoice_no"), t("common.date"), t("pos.customer"), t("common.status")}, this);
    sales_->setObjectName(QStringLiteral("warranty_sales_table"));
    column->addWidget(sales_, 1);

    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    auto* close = new QPushButton(t("common.close"), this);
    close->setMinimumHeight(36);
    close->setAutoDefault(false);
    bottom->addWidget(close);
    column->addLayout(bottom);

    connect(number_, &QLineEdit::returnPressed, this, &WarrantyDialog::look_up);
    connect(lookup_, &QPushButton::clicked, this, &WarrantyDialog::look_up);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    number_->setFocus();
}

void WarrantyDialog::look_up() {
    // Everything is cleared before the empty check, so an empty field just blanks the previous
    // result.
    const QString number = number_->text().trimmed();
    sales_->clear_rows();
    unit_->clear();
    state_->clear();
    if (number.isEmpty()) return;
    std::optional<serials::WarrantyCard> card;
    // When attempt reports a failure, the view is left cleared.
    if (!treasury_ui::attempt(this, [&] { card = serials::warranty_lookup(number); })) return;
    // No card means no such unit. The message quotes the number as serials::clean gives it, and
    // the field text is selected so the next scan replaces it.
    if (!card) {
        state_->setStyleSheet(QStringLiteral("color:#DC2626; font-weight:bold;"));
        state_->setText(
            i18n::tr(QStringLiteral("warranty.not_found"), {{"serial", serials::clean(number)}}));
        number_->selectAll();
        return;
    }
    // The name on a line of its own: a name in one script and the number
    // and words in another would otherwise be reordered across each other.
    unit_->setText(card->product_name + u'\n' +
                   i18n::tr(QStringLiteral("warranty.unit"),
                            {{"serial", card->unit.serial}, {"months", card->warranty_months}}));
    // Grey is kept for the none state and for units not sold.
    QString colour = QStringLiteral("#64748B");
    QString text;
    const QString until = card->unit.warranty_until;
    // Active shows green with the days left and the end date, and expired shows red with the end
    // date. Any state other than active, expired or none reads as not sold, worded with the unit's
    // own status.
    if (card->state == QLatin1String("active")) {
        colour = QStringLiteral("#059669");
        text = i18n::tr(QStringLiteral("warranty.active"),
                        {{"days", card->days_left}, {"until", until}});
    } else if (card->state == QLatin1String("expired")) {
        colour = QStringLiteral("#DC2626");
        text = i18n::tr(QStringLiteral("warranty.expired"), {{"until", until}});
    } else if (card->state == QLatin1String("none")) {
        text = t("warranty.none");
    } else {
        text = i18n::tr(QStringLiteral("warranty.not_sold"),
                        {{"status", serial_status_label(card->unit.status)}});
    }
    state_->setStyleSheet(
        QStringLiteral("color:%1; font-size:15px; font-weight:bold;").arg(colour));
    state_->setText(text);
    sales_->populate_start();
    for (int row = 0; row < card->sales.size(); ++row) {
        const serials::UnitSale& s = card->sales[row];
        sales_->insertRow(row);
        sales_->set_cell(row, 0, s.sale_number, QString(), true);
        sales_->set_cell(row, 1, fmt_datetime(s.created_at));
        // A sale with no customer name shows the walk-in label.
        sales_->set_cell(row, 2, s.customer_name.isEmpty() ? t("batch.walk_in") : s.customer_name);
        sales_->set_cell(
            row, 3,
            t(s.status == QLatin1String("voided") ? "warranty.voided" : "warranty.completed"));
    }
    sales_->populate_end();
    sales_->fit_columns();
    // The number is selected again, so a following scan replaces it.
    number_->selectAll();
}
