/*
 * Builds the near-expiry list. A days box and an include-expired check feed batches::near_expiry,
 * and the lots it returns fill the table and set the alert line. Finishing an edit of the days or
 * toggling the check calls load again. While filling rows, load counts the expired lots, so the
 * alert can split the total into expired and soon.
 */
#include "ui/batches/expiry_list.h"

#include "core/i18n/i18n.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"
#include "utils/format/format.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Translates a plain Latin-1 key, so the literal keys below need no QStringLiteral around them.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// The days after which a lot is no longer urgent.
constexpr int kUrgentDays = 30;

}  // namespace

ExpiryList::ExpiryList(int days, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("expiry_list"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* top = new QHBoxLayout();
    top->addWidget(treasury_ui::plain_label(t("expiry.within"), this));
    days_ = new QSpinBox(this);
    // At least one day, so the window is never empty.
    days_->setRange(1, 3650);
    days_->setValue(days);
    days_->setMinimumHeight(34);
    top->addWidget(days_);
    expired_ = new QCheckBox(t("expiry.include_expired"), this);
    // Expired lots are included by default.
    expired_->setChecked(true);
    top->addWidget(expired_);
    top->addStretch(1);
    column->addLayout(top);

    alert_ = treasury_ui::plain_label(QString(), this, QStringLiteral("font-weight:bold;"));
    alert_->setObjectName(QStringLiteral("expiry_alert"));
    column->addWidget(alert_);

    table_ = new SmartTable({t("common.product"), t("batch.no"), t("batch.expiry"),
                             t("batch.days_left"), t("batch.quantity")},
                            this);
    table_->setObjectName(QStringLiteral("expiry_table"));
    // The product column takes the spare width.
    table_->stretch_col(0);
    column->addWidget(new TableToolbar(table_, t("expiry.title"), true, true, this));
    column->addWidget(table_, 1);

    // editingFinished rather than valueChanged, so the list is read once the user finishes typing
    // and not at each keystroke.
    connect(days_, &QSpinBox::editingFinished, this, &ExpiryList::load);
    connect(expired_, &QCheckBox::toggled, this, &ExpiryList::load);
    load();
}

// The days box loses its focus while the children are destroyed, and its
// "editing finished" must not reach a list that is half gone.
ExpiryList::~ExpiryList() { days_->disconnect(this); }

// A failed read leaves shown_ empty, so the table is emptied and the alert shows the "none" text.
void ExpiryList::load() {
    shown_.clear();
    treasury_ui::attempt(this, [&] {
        shown_ = batches::near_expiry(days_->value(), QString(), expired_->isChecked());
    });
    int expired = 0;
    table_->populate_start();
    for (int row = 0; row < shown_.size(); ++row) {
        const batches::ExpiringLot& e = shown_[row];
        QString colour;
        QString days = QString::number(e.days_left);
        // A negative days_left counts as expired, and its number is replaced by the expired word.
        // Example: lots at -2, 0 and 45 days give expired = 1, and only the -2 row and the 0 row
        // are coloured.
        if (e.days_left < 0) {
            ++expired;
            colour = QStringLiteral("#DC2626");
            days = t("expiry.expired");
        } else if (e.days_left <= kUrgentDays) {
            colour = QStringLiteral("#D97706");
        }
        table_->insertRow(row);
        table_->set_cell(row, 0, e.display_name(), QString(), true);
        table_->set_cell(row, 1,
                         e.batch.batch_no.isEmpty() ? QStringLiteral("—") : e.batch.batch_no,
                         QString(), false, Qt::AlignCenter);
        table_->set_cell(row, 2, e.batch.expiry_date, colour, false, Qt::AlignCenter);
        table_->set_cell(row, 3, days, colour, true, Qt::AlignCenter);
        table_->set_cell(row, 4, fmt_qty_s(e.batch.quantity), QString(), false, Qt::AlignCenter);
    }
    table_->populate_end();
    table_->fit_columns();
    // Soon counts every lot that has not expired, not only the urgent ones; in the example above
    // soon = 3 - 1 = 2.
    const int soon = static_cast<int>(shown_.size()) - expired;
    if (shown_.isEmpty()) {
        alert_->setStyleSheet(QStringLiteral("color:#059669; font-weight:bold;"));
        alert_->setText(t("expiry.none"));
    } else {
        alert_->setStyleSheet(QStringLiteral("color:#B45309; font-weight:bold;"));
        alert_->setText(i18n::tr(QStringLiteral("expiry.alert"),
                                 {{"expired", expired}, {"soon", soon}, {"days", days_->value()}}));
    }
}
