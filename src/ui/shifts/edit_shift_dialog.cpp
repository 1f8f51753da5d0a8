/*
 * Edits a shift's opening and closing cash, its times and its note. Times are stored as UTC text
 * in kStored's format and shown without conversion. The totals are read once and guarded, so a
 * failed read only leaves the preview blank. The preview is recomputed whenever either cash amount
 * changes, and it shows the expected cash, plus the difference for a closed shift. The closing
 * cash is editable only for a closed shift, and the closing time only when one is recorded. save
 * builds a shifts::ShiftEdit that includes only those fields, and accepts only when
 * shifts::edit_shift succeeds through run_or_alert.
 */
#include "ui/shifts/edit_shift_dialog.h"

#include "core/i18n/i18n.h"
#include "ui/shifts/shift_ui.h"

#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

#include <exception>

namespace {

// Format used both to parse stored times and to write the edited ones back; the T is a literal
// separator.
const QString kStored = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// A stored UTC time shown as it is: the editor neither converts nor shifts it.
QDateTimeEdit* time_editor(const QString& stored, QWidget* parent) {
    auto* edit = new QDateTimeEdit(parent);
    // The editor's value is UTC, so reading it back in save does not shift it.
    edit->setTimeSpec(Qt::UTC);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy  HH:mm"));
    edit->setLayoutDirection(Qt::LeftToRight);
    QDateTime t = QDateTime::fromString(stored, kStored);
    // The parsed text carries no zone; marking it UTC stops it from being taken as local time.
    t.setTimeZone(QTimeZone::utc());
    // An empty or unparsable stored time, such as the closing time of an open shift, leaves the
    // editor at its default.
    if (t.isValid()) edit->setDateTime(t);
    edit->setMinimumHeight(36);
    return edit;
}

}  // namespace

EditShiftDialog::EditShiftDialog(const shifts::Shift& shift, QWidget* parent)
    : QDialog(parent), shift_(shift) {
    setObjectName(QStringLiteral("edit_shift_dialog"));
    setWindowTitle(QStringLiteral("✏️  ") +
                   i18n::tr("shift.edit_for", {{QStringLiteral("n"), shift.shift_number}}));
    setLayoutDirection(i18n::get_direction());
    setModal(true);
    setMinimumWidth(440);

    // Any std::exception is caught so the dialog still opens for editing without totals.
    try {
        totals_ = shifts::compute_shift_totals(shift.uuid);
    } catch (const std::exception&) {
        totals_.reset();  // the preview stays empty
    }
    const bool closed = !shift.is_open();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);

    auto* heading =
        new QLabel(QStringLiteral("✏️  ") +
                       i18n::tr("shift.edit_data_for", {{QStringLiteral("n"), shift.shift_number}}),
                   this);
    heading->setObjectName(QStringLiteral("page_title"));
    column->addWidget(heading);
    auto* warning = new QLabel(i18n::tr("shift.edit_warning"), this);
    warning->setObjectName(QStringLiteral("edit_warning"));
    warning->setWordWrap(true);
    warning->setStyleSheet(
        QStringLiteral("background:#FFFBEB; color:#92400E; border-radius:8px; padding:8px;"));
    column->addWidget(warning);

    auto* form = new QFormLayout();
    form->setSpacing(8);
    opening_ = shift_ui::cash_box(this);
    opening_->setObjectName(QStringLiteral("edit_opening_cash"));
    opening_->setValue(shift.opening_cash.to_double());
    form->addRow(i18n::tr("shift.opening_cash"), opening_);
    closing_ = shift_ui::cash_box(this);
    closing_->setObjectName(QStringLiteral("edit_closing_cash"));
    closing_->setValue(shift.closing_cash.to_double());
    // The closing cash is editable only once the shift has been closed; while it is open the
    // tooltip says why.
    closing_->setEnabled(closed);
    if (!closed) closing_->setToolTip(i18n::tr("shift.still_open"));
    form->addRow(i18n::tr("shift.closing_cash"), closing_);
    opened_ = time_editor(shift.opened_at, this);
    opened_->setObjectName(QStringLiteral("edit_opened_at"));
    form->addRow(i18n::tr("shift.opening_time"), opened_);
    closed_ = time_editor(shift.closed_at, this);
    closed_->setObjectName(QStringLiteral("edit_closed_at"));
    // Decided by the stored closing time, not by is_open; save applies the same test before
    // writing closed_at.
    if (shift.closed_at.isEmpty()) {
        closed_->setEnabled(false);
        closed_->setToolTip(i18n::tr("shift.still_open"));
    }
    form->addRow(i18n::tr("shift.closing_time"), closed_);
    // Prefilled with the current notes, so saving without edits keeps them.
    note_ = new QLineEdit(shift.notes, this);
    note_->setObjectName(QStringLiteral("edit_note"));
    note_->setPlaceholderText(i18n::tr("shift.edit_reason"));
    note_->setMinimumHeight(36);
    form->addRow(i18n::tr("shift.notes"), note_);
    column->addLayout(form);

    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("edit_preview"));
    preview_->setWordWrap(true);
    preview_->setStyleSheet(QStringLiteral("color:#3B6FE8; font-weight:bold;"));
    column->addWidget(preview_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    cancel_ = new QPushButton(i18n::tr("common.cancel"), this);
    cancel_->setObjectName(QStringLiteral("btn_ghost"));
    cancel_->setAutoDefault(false);
    cancel_->setMinimumHeight(40);
    save_ = new QPushButton(i18n::tr("common.save"), this);
    save_->setObjectName(QStringLiteral("btn_warning"));
    save_->setAutoDefault(false);
    save_->setMinimumHeight(40);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_, 1);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &EditShiftDialog::save);
    // Only the cash amounts feed the preview; changing the times does not redraw it.
    connect(opening_, &QDoubleSpinBox::valueChanged, this, [this] { show_preview(); });
    connect(closing_, &QDoubleSpinBox::valueChanged, this, [this] { show_preview(); });
    show_preview();
}

void EditShiftDialog::show_preview() {
    if (!totals_) {
        preview_->clear();
        return;
    }
    try {
        // Expected cash is worked out from the opening amount in the box, not the stored one, so
        // the preview follows the edit.
        const Money expected = totals_->expected_cash(shift_ui::box_money(opening_));
        const QString cur = QLatin1Char(' ') + i18n::tr("common.currency");
        if (shift_.is_open()) {
            preview_->setText(
                i18n::tr("shift.expected_now", {{QStringLiteral("v"), expected.text(3) + cur}}));
        } else {
            // Positive when the closing cash is above the expected amount; for example, 335
            // closing against 340 expected passes -5 to signed_text.
            const Money diff = shift_ui::box_money(closing_) - expected;
            preview_->setText(i18n::tr("shift.expected_after",
                                       {{QStringLiteral("v"), expected.text(3) + cur},
                                        {QStringLiteral("diff"), shift_ui::signed_text(diff)}}));
        }
    } catch (const std::exception&) {
        preview_->clear();
    }
}

void EditShiftDialog::save() {
    // Commits half-typed text in both boxes before they are read.
    opening_->interpretText();
    closing_->interpretText();
    shifts::ShiftEdit edit;
    edit.opening_cash = shift_ui::box_money(opening_);
    edit.notes = note_->text().trimmed();
    // Written back in the stored format; since the editor holds UTC, toUTC leaves the time
    // unchanged.
    edit.opened_at = opened_->dateTime().toUTC().toString(kStored);
    // For an open shift the closing fields keep ShiftEdit's defaults; closed_at is also left unset
    // when the shift has none recorded.
    if (!shift_.is_open()) {
        edit.closing_cash = shift_ui::box_money(closing_);
        if (!shift_.closed_at.isEmpty())
            edit.closed_at = closed_->dateTime().toUTC().toString(kStored);
    }
    // saved_ is set only when edit_shift returns; on failure the dialog stays open with the edits
    // kept.
    if (shift_ui::run_or_alert(this, [&] { saved_ = shifts::edit_shift(shift_.uuid, edit); }))
        accept();
}
