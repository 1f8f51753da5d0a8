/*
 * Implements the cash dialog and the amount helpers it shares with other checkout dialogs. The
 * constructor presets the amount box to the bill total, with that total as the box's minimum.
 * Every value change redraws the change line through show_change. tendered reads the box as Money
 * and raises it to the total, and change subtracts the total from that, so both agree with the
 * label. Confirm first commits any half-typed text, then accepts.
 */
#include "ui/checkout/cash_dialog.h"

#include "core/i18n/i18n.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace checkout_ui {

// The C locale without a group separator keeps the text digits and a point in every language, for
// example 1234.5 is shown as 1234.500.
QDoubleSpinBox* amount_box(double minimum, double maximum, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    QLocale latin = QLocale::c();
    latin.setNumberOptions(QLocale::OmitGroupSeparator);
    box->setLocale(latin);
    box->setDecimals(3);
    // A maximum below the minimum collapses the range to the minimum, so a bill above the cap
    // still fits: a total of 12000000 gives the range 12000000 to 12000000.
    box->setRange(minimum, std::max(minimum, maximum));
    box->setLayoutDirection(Qt::LeftToRight);
    box->setAlignment(Qt::AlignCenter);
    box->setMinimumHeight(36);
    return box;
}

// Going through three-decimal text turns the double into exact Money. Text that does not parse
// gives zero, which tendered then raises to the total.
Money box_amount(const QDoubleSpinBox* box) {
    // The box keeps its value to 3 decimals; its text is that value exactly.
    return Money::parse(QString::number(box->value(), 'f', 3)).value_or(Money());
}

QString amount_with_currency(Money amount) {
    return amount.text(3) + QLatin1Char(' ') + i18n::tr(QStringLiteral("common.currency"));
}

}  // namespace checkout_ui

namespace {

// The largest amount the box takes, unless the bill itself is larger.
constexpr double kMaxTendered = 9999999;

}  // namespace

// Confirm is the default button and cancel is not auto-default, so Enter in the amount box
// confirms.
CashDialog::CashDialog(Money total, QWidget* parent) : QDialog(parent), total_(total) {
    setObjectName(QStringLiteral("cash_dialog"));
    setWindowTitle(i18n::tr(QStringLiteral("payment.cash")));
    setLayoutDirection(i18n::get_direction());
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    total_label_ = new QLabel(i18n::tr(QStringLiteral("pos.total")) + QStringLiteral(": ") +
                                  checkout_ui::amount_with_currency(total_),
                              this);
    total_label_->setObjectName(QStringLiteral("cash_total"));
    total_label_->setStyleSheet(QStringLiteral("font-size:16px; font-weight:bold;"));
    column->addWidget(total_label_);

    column->addWidget(
        new QLabel(i18n::tr(QStringLiteral("pos.cash_received")) + QLatin1Char(':'), this));
    // The box cannot go below the bill; its top is kMaxTendered unless the total is larger.
    amount_ = checkout_ui::amount_box(total_.to_double(), kMaxTendered, this);
    amount_->setObjectName(QStringLiteral("cash_amount"));
    amount_->setValue(total_.to_double());
    column->addWidget(amount_);

    change_label_ = new QLabel(this);
    change_label_->setObjectName(QStringLiteral("cash_change"));
    column->addWidget(change_label_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    cancel_ = new QPushButton(i18n::tr(QStringLiteral("common.cancel")), this);
    cancel_->setObjectName(QStringLiteral("btn_ghost"));
    cancel_->setAutoDefault(false);
    cancel_->setMinimumHeight(40);
    confirm_ = new QPushButton(i18n::tr(QStringLiteral("pos.confirm_checkout")), this);
    confirm_->setObjectName(QStringLiteral("btn_success"));
    confirm_->setMinimumHeight(40);
    confirm_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_, 1);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, [this] {
        // A half-typed amount counts as typed.
        amount_->interpretText();
        accept();
    });
    // Fires as the value changes, so the change line follows typing.
    connect(amount_, &QDoubleSpinBox::valueChanged, this, [this] { show_change(); });
    show_change();

    // Fixed as the till's small cash window, but never smaller than what it holds.
    const QSize hint = sizeHint();
    // Width at least 320 and height at least 220, and more if the translated texts need it.
    setFixedSize(std::max(320, hint.width()), std::max(220, hint.height()));
    amount_->setFocus();
    // Typing replaces the preset total instead of adding to it.
    QTimer::singleShot(0, amount_, [box = amount_] { box->selectAll(); });
}

// Raised to the total, so a parse failure never gives less than the bill: a total of 10.000 with
// 25.500 typed gives 25.500, and with zero read gives 10.000.
Money CashDialog::tendered() const { return std::max(checkout_ui::box_amount(amount_), total_); }

// Clamped at zero; for the example above, 25.500 - 10.000 = 15.500.
Money CashDialog::change() const { return std::max(Money(), tendered() - total_); }

void CashDialog::show_change() {
    change_label_->setText(i18n::tr(QStringLiteral("pos.change")) + QStringLiteral(": ") +
                           checkout_ui::amount_with_currency(change()));
}
