/*
 * Lets a cashier cover one total with several payment lines. The total is rounded once in the
 * constructor. Each action (even split, add, remove) edits lines_ and then calls refresh, which
 * rebuilds the table from lines_, shows what is still owed or the change due, fills the amount box
 * with what remains and enables confirm only when split::is_settled accepts the lines. Confirm
 * validates once more before accepting, and callers read lines() afterwards. Table rows mirror
 * lines_ one to one, in the same order, and remove_selected relies on that to map a selected row
 * to its line.
 */
#include "ui/checkout/split_payment_dialog.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "modules/payments/payment_methods.h"
#include "modules/payments/split.h"
#include "ui/checkout/cash_dialog.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace checkout_ui {

// Codes that are not built-ins are shown exactly as they are; a built-in is translated under
// "payment." followed by its code, so "cash" is looked up as "payment.cash".
QString builtin_label(const QString& code) {
    if (!payments::is_builtin_code(code)) return code;
    return i18n::tr(QStringLiteral("payment.") + code);
}

}  // namespace checkout_ui

namespace {

// The highest amount the box accepts for a single line.
constexpr double kMaxLine = 1000000;
const QString kOwingColour = QStringLiteral("#DC2626");
const QString kSettledColour = QStringLiteral("#059669");

}  // namespace

SplitPaymentDialog::SplitPaymentDialog(Money total, QWidget* parent)
    : QDialog(parent), total_(split::round_amount(total)) {
    setObjectName(QStringLiteral("split_payment_dialog"));
    setWindowTitle(i18n::tr(QStringLiteral("split.title")));
    setLayoutDirection(i18n::get_direction());
    setModal(true);
    setMinimumSize(560, 520);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    header_ = new QLabel(i18n::tr(QStringLiteral("split.total"),
                                  {{QStringLiteral("total"), split::amount_text(total_)}}),
                         this);
    header_->setObjectName(QStringLiteral("split_header"));
    header_->setStyleSheet(QStringLiteral("font-size:16px; font-weight:bold;"));
    column->addWidget(header_);

    auto* even_row = new QHBoxLayout();
    even_row->setSpacing(8);
    even_row->addWidget(new QLabel(i18n::tr(QStringLiteral("split.evenly")), this));
    ways_ = new QSpinBox(this);
    ways_->setObjectName(QStringLiteral("split_ways"));
    ways_->setRange(MIN_WAYS, MAX_WAYS);
    ways_->setValue(MIN_WAYS);
    ways_->setMinimumHeight(34);
    // The C locale keeps the count of ways in Western digits and its format whatever the interface
    // language is.
    ways_->setLocale(QLocale::c());
    even_row->addWidget(ways_);
    evenly_ = new QPushButton(i18n::tr(QStringLiteral("split.evenly_do")), this);
    evenly_->setObjectName(QStringLiteral("btn_primary"));
    evenly_->setMinimumHeight(34);
    evenly_->setAutoDefault(false);
    even_row->addWidget(evenly_);
    even_row->addStretch(1);
    column->addLayout(even_row);

    table_ = new SmartTable(
        {i18n::tr(QStringLiteral("split.method")), i18n::tr(QStringLiteral("split.amount"))}, this);
    table_->setObjectName(QStringLiteral("split_table"));
    table_->stretch_col(0);
    column->addWidget(table_, 1);

    auto* add_row = new QHBoxLayout();
    add_row->setSpacing(8);
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("split_method"));
    method_->setMinimumHeight(34);
    // Only the built-in methods are offered here. Each item's data holds the code that goes into
    // the payment line, and its text is the label for display.
    for (QStringView code : payments::BUILTIN_CODES)
        method_->addItem(checkout_ui::builtin_label(code.toString()), code.toString());
    add_row->addWidget(method_, 1);
    amount_ = checkout_ui::amount_box(0, kMaxLine, this);
    amount_->setObjectName(QStringLiteral("split_amount"));
    amount_->setMinimumHeight(34);
    add_row->addWidget(amount_, 1);
    add_ = new QPushButton(i18n::tr(QStringLiteral("split.add")), this);
    add_->setObjectName(QStringLiteral("btn_success"));
    add_->setMinimumHeight(34);
    add_->setAutoDefault(false);
    add_row->addWidget(add_);
    remove_ = new QPushButton(i18n::tr(QStringLiteral("split.remove")), this);
    remove_->setObjectName(QStringLiteral("btn_danger"));
    remove_->setMinimumHeight(34);
    remove_->setAutoDefault(false);
    add_row->addWidget(remove_);
    column->addLayout(add_row);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("split_status"));
    status_->setAlignment(Qt::AlignCenter);
    column->addWidget(status_);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    cancel_ = new QPushButton(i18n::tr(QStringLiteral("common.cancel")), this);
    cancel_->setObjectName(QStringLiteral("btn_ghost"));
    cancel_->setMinimumHeight(40);
    cancel_->setAutoDefault(false);
    confirm_ = new QPushButton(i18n::tr(QStringLiteral("split.confirm")), this);
    confirm_->setObjectName(QStringLiteral("btn_success"));
    confirm_->setMinimumHeight(40);
    confirm_->setAutoDefault(false);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_, 1);
    column->addLayout(buttons);

    connect(evenly_, &QPushButton::clicked, this, &SplitPaymentDialog::split_evenly);
    connect(add_, &QPushButton::clicked, this, &SplitPaymentDialog::add_line);
    connect(remove_, &QPushButton::clicked, this, &SplitPaymentDialog::remove_selected);
    connect(confirm_, &QPushButton::clicked, this, &SplitPaymentDialog::confirm);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the amount box adds the line, as the add button does.
    connect(amount_->findChild<QLineEdit*>(), &QLineEdit::returnPressed, this, &SplitPaymentDialog::add_line);

    refresh();
}

void SplitPaymentDialog::split_evenly() {
    // An even split replaces every line already entered rather than adding to them.
    lines_.clear();
    // Every share is booked to the first built-in code; to pay a share another way, the cashier
    // removes that line and adds a new one.
    const QString cash = payments::BUILTIN_CODES[0].toString();
    for (const Money& share : split::even_shares(total_, ways_->value()))
        lines_.append({cash, share});
    refresh();
}

void SplitPaymentDialog::add_line() {
    // interpretText commits text typed but not yet parsed, such as a value entered just before
    // Enter is pressed, so the line takes the typed value rather than the box's previous one.
    amount_->interpretText();
    const Money amount = split::round_amount(checkout_ui::box_amount(amount_));
    // Amounts of zero or less are ignored without a message; no line is added and no refresh runs.
    if (amount <= Money()) return;
    lines_.append({method_->currentData().toString(), amount});
    refresh();
}

void SplitPaymentDialog::remove_selected() {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    // A selected row past the end of lines_ is treated like no selection. When several rows are
    // selected, only the first one is removed.
    if (rows.isEmpty() || rows.first().row() >= lines_.size()) {
        ui::alert(this, i18n::tr(QStringLiteral("split.pick")));
        return;
    }
    lines_.removeAt(rows.first().row());
    refresh();
}

void SplitPaymentDialog::confirm() {
    try {
        // The lines are checked again even though confirm is enabled only when settled; a refusal
        // shows its message and keeps the dialog open.
        split::validate(total_, lines_);
    } catch (const AppError& e) {
        ui::alert(this, e.message());
        return;
    }
    accept();
}

void SplitPaymentDialog::refresh() {
    table_->populate_start();
    for (const PaymentLine& line : lines_)
        table_->add_row({checkout_ui::builtin_label(line.method), split::amount_text(line.amount)});
    table_->populate_end();

    // A positive shortfall is still owed and is shown in red. A negative one is change due, shown
    // as its positive amount: with a total of 10 and lines paying 12, the shortfall is -2 and the
    // label shows change of 2.
    const Money owing = split::shortfall(total_, lines_);
    QString text;
    QString colour = kSettledColour;
    if (owing > Money()) {
        text = i18n::tr(QStringLiteral("split.owing"),
                        {{QStringLiteral("amount"), split::amount_text(owing)}});
        colour = kOwingColour;
    } else if (owing < Money()) {
        text = i18n::tr(QStringLiteral("split.change"),
                        {{QStringLiteral("amount"), split::amount_text(-owing)}});
    } else {
        text = i18n::tr(QStringLiteral("split.settled"));
    }
    status_->setText(text);
    status_->setStyleSheet(
        QStringLiteral("font-size:14px; font-weight:bold; color:%1;").arg(colour));
    // The box is filled with the remaining shortfall, or 0 once nothing is owed, so the next add
    // covers the rest by default: with a total of 10.000 and one line of 4.000, the box shows 6.
    amount_->setValue(std::max(Money(), owing).to_double());
    // Whether an overpaid set of lines can be confirmed is decided by split::is_settled, not here.
    confirm_->setEnabled(split::is_settled(total_, lines_));
}
