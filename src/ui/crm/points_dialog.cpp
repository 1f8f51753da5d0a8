/*
 * Shows one customer's loyalty points: a box with the balance and its money worth, a row for
 * manual adjustments, and the latest HISTORY entries of the points log. reload() reads the
 * customer and the log and repaints the box and the table; the constructor calls it once, and
 * apply() calls it after every adjustment attempt, successful or not, so the figures follow the
 * service. Adjustments are written as they are applied, not when the dialog closes.
 */
#include "ui/crm/points_dialog.h"

#include "core/i18n/i18n.h"
#include "core/records.h"
#include "core/text/names.h"
#include "modules/crm/customers.h"
#include "modules/crm/loyalty.h"
#include "ui/debts/debt_format.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/smart_table.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using treasury_ui::plain_label;

namespace {

// Translates a key given as a Latin-1 C string, as i18n::tr_key returns it.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// The label and colour a log entry's type is shown with.
struct TypeLook {
    QString label;
    QString colour;
};

// Compares the type against four known transaction types; an adjustment reuses the common "edit"
// label, and any other type shows its own text in grey.
TypeLook type_look(const QString& type) {
    static const struct {
        const char* type;
        const char* key;
        const char* colour;
    } kLooks[] = {
        {crm::POINTS_EARN, i18n::tr_key("pts.earned"), "#059669"},
        {crm::POINTS_REDEEM, i18n::tr_key("pts.redeemed"), "#DC2626"},
        {crm::POINTS_ADJUST, i18n::tr_key("common.edit"), "#D97706"},
        {crm::POINTS_EXPIRE, i18n::tr_key("pts.expired"), "#94A3B8"},
    };
    for (const auto& l : kLooks)
        if (type == QLatin1String(l.type)) return {t(l.key), QString::fromLatin1(l.colour)};
    return {type, QStringLiteral("#64748B")};
}

// A signed figure reads left to right inside a right-to-left line: the sign
// stays in front of the number.
QString signed_points(const QString& figure) {
    // Wrapped in U+2066 and U+2069: "+15" keeps its sign before the number inside a right-to-left
    // row.
    return QChar(0x2066) + figure + QChar(0x2069);  // left-to-right isolate
}

}  // namespace

PointsDialog::PointsDialog(QWidget* parent, const QString& customer_uuid,
                           const QString& customer_name)
    : QDialog(parent), customer_(customer_uuid) {
    setObjectName(QStringLiteral("points_dialog"));
    // The name is isolated so a name in the other direction does not reorder the title around it.
    setWindowTitle(i18n::tr(QStringLiteral("pts.title_for"),
                            {{QStringLiteral("name"), text::isolate(customer_name)}}));
    setLayoutDirection(i18n::get_direction());
    setModal(true);
    setMinimumSize(560, 500);  // the reason column keeps room
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(14);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("points_balance_box"));
    box->setStyleSheet(
        QStringLiteral("QFrame#points_balance_box { background:#F5F3FF; border:1px"
                       " solid #DDD6FE; border-radius:12px; }"
                       " QLabel { border:none; }"));
    auto* box_column = new QVBoxLayout(box);
    box_column->setContentsMargins(16, 12, 16, 12);
    balance_ = plain_label(QString(), box,
                           QStringLiteral("color:#7C3AED; font-size:22px; font-weight:bold;"));
    balance_->setAlignment(Qt::AlignCenter);
    worth_ = plain_label(QString(), box, QStringLiteral("color:#6D28D9;"));
    worth_->setAlignment(Qt::AlignCenter);
    box_column->addWidget(balance_);
    box_column->addWidget(worth_);
    column->addWidget(box);

    auto* adjust = new QGroupBox(i18n::tr(QStringLiteral("pts.manual_adjust")), this);
    auto* adjust_column = new QVBoxLayout(adjust);
    auto* row = new QHBoxLayout();
    delta_ = new QSpinBox(adjust);
    delta_->setObjectName(QStringLiteral("points_delta"));
    // Negative values take points away, positive ones add them.
    delta_->setRange(-99999, 99999);
    delta_->setSuffix(i18n::tr(QStringLiteral("pts.points_suffix")));
    delta_->setMinimumHeight(36);
    reason_ = treasury_ui::text_line(i18n::tr(QStringLiteral("pts.reason")), adjust);
    reason_->setObjectName(QStringLiteral("points_reason"));
    apply_ = new QPushButton(i18n::tr(QStringLiteral("pts.apply")), adjust);
    apply_->setObjectName(QStringLiteral("btn_primary"));
    apply_->setMinimumHeight(36);
    row->addWidget(delta_);
    row->addWidget(reason_, 1);
    row->addWidget(apply_);
    adjust_column->addLayout(row);
    auto* hint =
        plain_label(i18n::tr(QStringLiteral("pts.hint")), adjust, QStringLiteral("color:#64748B;"));
    hint->setWordWrap(true);
    adjust_column->addWidget(hint);
    column->addWidget(adjust);

    column->addWidget(plain_label(i18n::tr(QStringLiteral("pts.history")), this,
                                  QStringLiteral("font-weight:bold;")));
    table_ = new SmartTable(
        {i18n::tr(QStringLiteral("common.date")), i18n::tr(QStringLiteral("common.type")),
         i18n::tr(QStringLiteral("pts.points_col")),
         i18n::tr(QStringLiteral("common.balance_after")),
         i18n::tr(QStringLiteral("pts.reason_col"))},
        this);
    table_->setObjectName(QStringLiteral("points_history_table"));
    table_->verticalHeader()->setDefaultSectionSize(32);
    const int widths[] = {100, 80, 80, 90};
    // The first four columns get fixed widths; the reason column takes what is left.
    for (int c = 0; c < 4; ++c) table_->setColumnWidth(c, widths[c]);
    table_->stretch_col(4);
    column->addWidget(table_, 1);

    close_ = new QPushButton(i18n::tr(QStringLiteral("common.close")), this);
    close_->setMinimumHeight(38);
    column->addWidget(close_);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(apply_, &QPushButton::clicked, this, &PointsDialog::apply);
    // Fills the box and the table once before the dialog is shown.
    reload();
}

void PointsDialog::reload() {
    // If the customer is unknown or a read throws, the balance stays at this default and the log
    // stays empty, while the box and the table are still drawn.
    Qty points;
    QList<QVariantMap> log;
    try {
        if (const auto c = crm::get_customer(customer_)) points = c->loyalty_points;
        log = crm::get_points_log(customer_, HISTORY);
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    balance_->setText(QStringLiteral("🎁  ") +
                      i18n::tr(QStringLiteral("pts.points"),
                               {{QStringLiteral("v"), debts_ui::points_text(points)}}));
    QString worth;
    try {
        // points_to_value may throw; the worth then shows a dash and the rest of the dialog still
        // works.
        worth = crm::points_to_value(points).text(3);
    } catch (const std::exception&) {
        worth = QStringLiteral("—");  // a points rate the shop must correct first
    }
    worth_->setText(
        i18n::tr(QStringLiteral("pts.worth"),
                 {{QStringLiteral("v"), worth}, {QStringLiteral("cur"), debts_ui::currency()}}));

    table_->populate_start();
    for (const QVariantMap& line : log) {
        const TypeLook look = type_look(line.value(QStringLiteral("txn_type")).toString());
        const Qty change = Qty::from_double(line.value(QStringLiteral("points")).toDouble());
        const QString reason = line.value(QStringLiteral("reason")).toString();
        // The date is the first ten characters of created_at; the type and points cells start
        // empty and are set next with the type's colour.
        const int r = table_->add_row(
            {line.value(QStringLiteral("created_at")).toString().left(10), QString(), QString(),
             debts_ui::points_text(
                 Qty::from_double(line.value(QStringLiteral("balance_after")).toDouble())),
             reason.isEmpty() ? QStringLiteral("—") : reason});
        table_->set_cell(r, 1, look.label, look.colour, true);
        // Signed, and kept in that order in a right-to-left line.
        table_->set_cell(
            r, 2,
            signed_points((change > Qty() ? QStringLiteral("+") : QStringLiteral("-")) +
                          debts_ui::points_text(change.abs())),
            look.colour, true);
        table_->setRowHeight(r, 32);
    }
    table_->populate_end();
}

void PointsDialog::apply() {
    const int delta = delta_->value();
    // Zero does nothing: no service call and no reload.
    if (delta == 0) return;
    const QString reason = reason_->text().trimmed();
    if (treasury_ui::attempt(this, [&] {
            // The spin box value becomes a whole Qty; an empty reason is replaced by a translated
            // default.
            crm::adjust_points(customer_, Qty::whole(delta),
                               reason.isEmpty() ? i18n::tr(QStringLiteral("pts.manual")) : reason);
        })) {
        // Cleared only on success, so a refused adjustment keeps its values for correction.
        delta_->setValue(0);
        reason_->clear();
    }
    // Read again after any attempt, so the balance and log match the service whether or not it was
    // refused.
    reload();
}
