/*
 * Reads the shift's totals once, when the dialog opens, and derives the expected cash from the
 * opening cash. It shows these on a summary card and puts that expected amount in the count box as
 * the starting value. Each change to the count reruns show_difference, which colours a banner as
 * balanced, over or short against BANNER_TOLERANCE. save commits the typed text, calls
 * shifts::close_shift through shift_ui::run_or_alert and accepts the dialog only when that
 * succeeds, leaving the closed shift in closed_. On failure the dialog stays open with the count
 * and the note kept.
 */
#include "ui/shifts/close_shift_dialog.h"

#include "core/i18n/i18n.h"
#include "ui/shifts/shift_ui.h"
#include "ui/widgets/simple_widgets.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One row of the summary: its label at the reading start, the amount at the
// end, both in `colour`.
QLabel* summary_row(QGridLayout* grid, int row, const QString& label, Money amount,
                    const QString& colour, bool bold, QWidget* parent) {
    // Bold rows also get a larger font; other rows carry only the colour.
    const QString style =
        QStringLiteral("color:%1;%2")
            .arg(colour, bold ? QStringLiteral(" font-weight:bold; font-size:15px;") : QString());
    auto* name = new QLabel(label, parent);
    name->setStyleSheet(style);
    auto* value = new QLabel(shift_ui::money_text(amount), parent);
    value->setStyleSheet(style);
    // The amount is laid out left to right whatever the dialog's direction, so its digits and sign
    // keep their order.
    value->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute makes AlignRight mean the physical right edge even in a right-to-left dialog.
    value->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    grid->addWidget(name, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

}  // namespace

CloseShiftDialog::CloseShiftDialog(const shifts::Shift& shift, QWidget* parent)
    : QDialog(parent), shift_(shift) {
    setObjectName(QStringLiteral("close_shift_dialog"));
    setWindowTitle(i18n::tr("shift.close_for", {{QStringLiteral("n"), shift.shift_number}}));
    setLayoutDirection(i18n::get_direction());
    setModal(true);
    setMinimumWidth(440);

    // Not read again: the summary and expected_ stay as they were when the dialog opened.
    const shifts::ShiftTotals totals = shifts::compute_shift_totals(shift.uuid);
    // Kept for show_difference and for the count box's starting value.
    expected_ = totals.expected_cash(shift.opening_cash);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);

    auto* summary = new QFrame(this);
    summary->setObjectName(QStringLiteral("card"));
    auto* grid = new QGridLayout(summary);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    summary_row(grid, 0, i18n::tr("shift.opening_cash"), shift.opening_cash,
                QStringLiteral("#3B82F6"), false, summary);
    // The sales, returns and expected labels are kept so they can be read through the accessors.
    cash_sales_label_ = summary_row(grid, 1, i18n::tr("shift.plus_cash_sales"), totals.total_cash,
                                    QString::fromLatin1(shift_ui::GREEN), false, summary);
    cash_returns_label_ =
        summary_row(grid, 2, i18n::tr("shift.minus_cash_returns"), totals.cash_returns,
                    QString::fromLatin1(shift_ui::RED), false, summary);
    grid->addWidget(new Divider(summary), 3, 0, 1, 2);
    expected_label_ = summary_row(grid, 4, i18n::tr("shift.expected_cash"), expected_,
                                  QStringLiteral("#3B6FE8"), true, summary);
    // The label column takes the spare width, which pushes the amounts to the card's edge.
    grid->setColumnStretch(0, 1);
    column->addWidget(summary);

    column->addWidget(new QLabel(i18n::tr("shift.counted_cash"), this));
    counted_ = shift_ui::cash_box(this);
    counted_->setObjectName(QStringLiteral("counted_cash"));
    // Starting at the expected amount means the cashier only edits when the count differs.
    counted_->setValue(expected_.to_double());
    QFont big = counted_->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    counted_->setFont(big);
    counted_->setMinimumHeight(44);
    column->addWidget(counted_);

    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("difference_banner"));
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setMinimumHeight(36);
    banner_->setWordWrap(true);
    column->addWidget(banner_);

    note_ = new QLineEdit(this);
    note_->setObjectName(QStringLiteral("shift_note"));
    note_->setPlaceholderText(i18n::tr("shift.difference_note"));
    note_->setMinimumHeight(36);
    column->addWidget(note_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    cancel_ = new QPushButton(i18n::tr("common.cancel"), this);
    cancel_->setObjectName(QStringLiteral("btn_ghost"));
    // With no auto-default buttons, pressing Enter in the count box cannot close the shift by
    // accident.
    cancel_->setAutoDefault(false);
    cancel_->setMinimumHeight(40);
    save_ = new QPushButton(i18n::tr("shift.close_and_save"), this);
    save_->setObjectName(QStringLiteral("btn_danger"));
    save_->setMinimumHeight(40);
    save_->setAutoDefault(false);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_, 1);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &CloseShiftDialog::save);
    // The banner follows each change to the box's value.
    connect(counted_, &QDoubleSpinBox::valueChanged, this, [this] { show_difference(); });
    show_difference();
    counted_->setFocus();
    // Deferred until the dialog is running so that the selection holds; typing then replaces the
    // prefilled amount, and the counted_ context drops the call if the box is gone.
    QTimer::singleShot(0, counted_, [box = counted_] { box->selectAll(); });
}

void CloseShiftDialog::show_difference() {
    // Positive means more cash was counted than expected. For example, 130 counted against 125.5
    // expected gives +4.5.
    const Money difference = shift_ui::box_money(counted_) - expected_;
    // The banner text takes the absolute size of the difference; the arrow and the message key
    // carry the direction.
    const QVariantMap amount{{QStringLiteral("v"), difference.abs().text(3)},
                             {QStringLiteral("cur"), i18n::tr("common.currency")}};
    QString text;
    QString background;
    QString colour;
    // The test is strict: a difference of exactly BANNER_TOLERANCE already counts as over or
    // short.
    if (difference.abs() < BANNER_TOLERANCE) {
        text = i18n::tr("shift.balanced");
        background = QStringLiteral("#D1FAE5");
        colour = QStringLiteral("#065F46");
    } else if (difference > Money()) {
        text = QStringLiteral("⬆️  ") + i18n::tr("shift.over_by", amount);
        background = QStringLiteral("#FEF3C7");
        colour = QStringLiteral("#92400E");
    } else {
        text = QStringLiteral("⬇️  ") + i18n::tr("shift.short_by", amount);
        background = QStringLiteral("#FEE2E2");
        colour = QStringLiteral("#991B1B");
    }
    banner_->setText(text);
    banner_->setStyleSheet(QStringLiteral("background:%1; color:%2; border-radius:8px; padding:8px;"
                                          " font-weight:bold;")
                               .arg(background, colour));
}

void CloseShiftDialog::save() {
    // Commits text typed but not yet parsed, so the value saved is the one on screen.
    counted_->interpretText();
    // closed_ is set only if close_shift returns; a failure is reported by run_or_alert and the
    // dialog stays open.
    if (shift_ui::run_or_alert(this, [&] {
            closed_ = shifts::close_shift(shift_.uuid, shift_ui::box_money(counted_),
                                          note_->text().trimmed());
        }))
        accept();
}
