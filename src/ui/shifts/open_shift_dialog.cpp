/*
 * Builds a modal form where the cashier enters the counted opening cash and an optional note, then
 * asks the shifts module to open a shift with them. Confirm reads the amount, calls
 * shifts::open_shift through run_or_alert and accepts only when that call returned without
 * throwing, which leaves the new shift in opened_ for the caller; Cancel just rejects.
 */
#include "ui/shifts/open_shift_dialog.h"

#include "core/i18n/i18n.h"
#include "ui/shifts/shift_ui.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

OpenShiftDialog::OpenShiftDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("open_shift_dialog"));
    setWindowTitle(i18n::tr("shift.open_title"));
    setLayoutDirection(i18n::get_direction());
    setModal(true);
    setMinimumWidth(380);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);

    auto* heading = new QLabel(i18n::tr("shift.open_heading"), this);
    heading->setObjectName(QStringLiteral("page_title"));
    column->addWidget(heading);
    auto* hint = new QLabel(i18n::tr("shift.enter_cash_now"), this);
    hint->setObjectName(QStringLiteral("label_muted"));
    hint->setWordWrap(true);
    column->addWidget(hint);

    // The box comes from shift_ui, so its 0 to 9,999,999 range and 3 decimals match the other cash
    // entries; only its font and height are changed here.
    cash_ = shift_ui::cash_box(this);
    cash_->setObjectName(QStringLiteral("opening_cash"));
    cash_->setSuffix(i18n::tr("shift.currency_suffix"));
    QFont big = cash_->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    cash_->setFont(big);
    cash_->setMinimumHeight(48);
    column->addWidget(cash_);

    note_ = new QLineEdit(this);
    note_->setObjectName(QStringLiteral("shift_note"));
    note_->setPlaceholderText(i18n::tr("shift.note_optional"));
    note_->setMinimumHeight(36);
    column->addWidget(note_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    cancel_ = new QPushButton(i18n::tr("common.cancel"), this);
    cancel_->setObjectName(QStringLiteral("btn_ghost"));
    // With autoDefault off, focus on Cancel never makes it the default button, so Enter keeps
    // going to confirm_.
    cancel_->setAutoDefault(false);
    cancel_->setMinimumHeight(40);
    confirm_ = new QPushButton(i18n::tr("shift.open_confirm"), this);
    confirm_->setObjectName(QStringLiteral("btn_success"));
    confirm_->setMinimumHeight(40);
    // As the default button, confirm_ is pressed by Enter from the amount box or the note.
    confirm_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_, 1);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &OpenShiftDialog::confirm);
    cash_->setFocus();
    // Typing replaces the 0 instead of adding to it.
    QTimer::singleShot(0, cash_, [box = cash_] { box->selectAll(); });
}

void OpenShiftDialog::confirm() {
    cash_->interpretText();  // a half-typed amount counts as typed
    // If open_shift or box_money throws, run_or_alert shows the alert and returns false, so
    // accept() is skipped, opened_ stays empty and the cashier can correct the amount and try
    // again.
    if (shift_ui::run_or_alert(this, [&] {
            opened_ = shifts::open_shift(shift_ui::box_money(cash_), note_->text().trimmed());
        }))
        accept();
}
