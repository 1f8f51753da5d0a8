/*
 * Builds three modal dialogs for the accounting screen on shared helpers: frame prepares each
 * window and its column, buttons adds the cancel and primary row, and amount_box with money_of
 * handles typed amounts. JournalEntryDialog reads one journal entry once in its constructor and
 * shows its lines, a bold total row and a green or red balance label. AccountDialog and
 * ManualEntryDialog collect input and call an accounting service from their primary button. They
 * accept only when that call returns; a thrown exception becomes an alert and the dialog stays
 * open with its input. The returned uuid is kept in created_ or posted_, for the caller to read
 * after the dialog closes.
 */
#include "ui/accounting/accounting_dialogs.h"

#include "core/clock.h"
#include "core/i18n/i18n.h"
#include "core/money/money.h"
#include "modules/accounting/chart.h"
#include "modules/accounting/journal.h"
#include "ui/accounting/accounting_text.h"
#include "ui/pos/error_text.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using acct_ui::t;

// Green marks a balanced total and red an unbalanced one, both in the entry view and in the manual
// entry's running totals.
const QString kGreen = QStringLiteral("#10B981");
const QString kRed = QStringLiteral("#EF4444");

// Names the dialog and applies the current language's layout direction and title. It returns the
// top-level column that each dialog here fills from top to bottom. The layout is parented to d, so
// the dialog owns it.
QVBoxLayout* frame(QDialog* d, const QString& object_name, const QString& title) {
    d->setObjectName(object_name);
    d->setLayoutDirection(i18n::get_direction());
    d->setWindowTitle(title);
    auto* column = new QVBoxLayout(d);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    return column;
}

// Replaces the label's whole style sheet with bold text in the given colour, so any earlier style
// on the label is dropped. It returns the same label so a new QLabel can be wrapped inline.
QLabel* coloured(QLabel* label, const QString& color) {
    label->setStyleSheet(QStringLiteral("color:%1; font-weight:bold;").arg(color));
    return label;
}

// A button row: cancel, then the dialog's own button.
QPushButton* buttons(QDialog* d, QVBoxLayout* column, const QString& text) {
    // The stretch pushes both buttons to the trailing end of the row.
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* cancel = new QPushButton(t("common.cancel"), d);
    cancel->setObjectName(QStringLiteral("btn_ghost"));
    auto* ok = new QPushButton(text, d);
    ok->setObjectName(QStringLiteral("btn_primary"));
    // Being the default button, the primary button is the one pressed by Enter, not cancel.
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    column->addLayout(row);
    // Only cancel is wired here. The caller connects the returned button to its own handler, and
    // that handler decides whether to accept.
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    return ok;
}

// A spin box for one debit or credit amount. It allows no negatives and caps values at MAX_AMOUNT.
// It has no step arrows, so amounts are typed, and it stays left-to-right so digits read the same
// in an Arabic layout.
QDoubleSpinBox* amount_box(QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(AMOUNT_DECIMALS);
    box->setRange(0.0, ManualEntryDialog::MAX_AMOUNT);
    box->setGroupSeparatorShown(true);
    box->setLayoutDirection(Qt::LeftToRight);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

// Converts the box's double to Money rounded to AMOUNT_DECIMALS, so sums built from the boxes work
// at the precision the boxes display.
Money money_of(const QDoubleSpinBox* box) {
    return Money::from_double(box->value()).rounded(AMOUNT_DECIMALS);
}

}  // namespace

// ---- JournalEntryDialog ------------------------------------------------------

JournalEntryDialog::JournalEntryDialog(const QString& entry_uuid, QWidget* parent)
    : QDialog(parent) {
    // The entry is fetched once. If none is found, the dialog still opens, with a dash for the
    // description, an empty date and no lines.
    const auto entry = accounting::get_journal_entry(entry_uuid);
    const QString description = entry ? acct_ui::or_dash(entry->description) : QStringLiteral("—");
    QVBoxLayout* column = frame(this, QStringLiteral("journal_entry_dialog"),
                                i18n::tr(QStringLiteral("acct.entry_of"), {{"d", description}}));
    setMinimumSize(550, 400);
    auto* header = new QLabel(
        i18n::tr(
            QStringLiteral("acct.entry_header"),
            {{"date", entry ? acct_ui::shown_date(entry->date) : QString()}, {"d", description}}),
        this);
    // Plain text keeps a description that contains markup characters from being rendered as rich
    // text.
    header->setTextFormat(Qt::PlainText);
    header->setObjectName(QStringLiteral("entry_header"));
    header->setStyleSheet(QStringLiteral("font-size:15px; font-weight:bold;"));
    column->addWidget(header);

    table_ = new SmartTable({t("acct.account"), t("acct.debit"), t("acct.credit")}, this);
    table_->setObjectName(QStringLiteral("entry_lines"));
    table_->stretch_col(0);
    // Both totals start at zero and add up every line, so an entry with no lines shows zero in
    // each column.
    Money debit;
    Money credit;
    table_->populate_start();
    if (entry) {
        for (const JournalLine& line : entry->lines) {
            // A zero side is left blank rather than printed as an amount, so each line shows only
            // the side it posts to.
            table_->add_row({line.account_name,
                             line.debit.is_zero() ? QString() : acct_ui::amount(line.debit),
                             line.credit.is_zero() ? QString() : acct_ui::amount(line.credit)});
            debit += line.debit;
            credit += line.credit;
        }
    }
    // The total row is added after all lines, inside the same populate block. Its index is kept so
    // the row can be restyled below.
    const int total =
        table_->add_row({t("common.total"), acct_ui::amount(debit), acct_ui::amount(credit)});
    // Re-sets each of the three total cells with its existing text, an empty colour and the flag
    // true, to set the row apart from the lines.
    for (int col = 0; col < 3; ++col)
        table_->set_cell(total, col, table_->item(total, col)->text(), QString(), true);
    table_->populate_end();
    column->addWidget(table_, 1);

    // The entry counts as balanced when debits and credits differ by less than JOURNAL_TOLERANCE;
    // for example, 100.00 against 99.00 differs by 1.00.
    const bool balanced = (debit - credit).abs() < JOURNAL_TOLERANCE;
    status_ =
        coloured(new QLabel(t(balanced ? "acct.entry_balanced" : "acct.entry_unbalanced"), this),
                 balanced ? kGreen : kRed);
    status_->setObjectName(QStringLiteral("entry_status"));
    column->addWidget(status_);
    auto* close = new QPushButton(t("common.close"), this);
    close->setObjectName(QStringLiteral("btn_ghost"));
    // AlignAbsolute keeps the button on the physical right, even in a right-to-left layout.
    column->addWidget(close, 0, Qt::AlignRight | Qt::AlignAbsolute);
    // Closing accepts rather than rejects; this dialog changes nothing either way.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// ---- AccountDialog -----------------------------------------------------------

AccountDialog::AccountDialog(QWidget* parent) : QDialog(parent) {
    QVBoxLayout* column = frame(this, QStringLiteral("account_dialog"), t("acct.new_account"));
    setMinimumWidth(360);
    auto* form = new QFormLayout();
    form->setSpacing(8);
    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("account_code"));
    // The code is typed left-to-right whatever the interface direction.
    code_->setLayoutDirection(Qt::LeftToRight);
    name_en_ = new QLineEdit(this);
    name_en_->setObjectName(QStringLiteral("account_name_en"));
    name_ar_ = new QLineEdit(this);
    name_ar_->setObjectName(QStringLiteral("account_name_ar"));
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("account_type"));
    // Each item shows the translated label and carries the raw type string as its data, which
    // save() sends to the service.
    for (const QString& type : accounting::account_types())
        type_->addItem(acct_ui::type_label(type), type);
    form->addRow(t("acct.code"), code_);
    form->addRow(t("acct.name_en"), name_en_);
    form->addRow(t("acct.name_ar"), name_ar_);
    form->addRow(t("common.type"), type_);
    column->addLayout(form);
    save_ = buttons(this, column, t("common.save"));
    // Pressing save does not close the dialog by itself; save() calls accept() only once the
    // account is created.
    connect(save_, &QPushButton::clicked, this, &AccountDialog::save);
}

// The code and the Arabic name are required after trimming. The English name is optional and falls
// back to the Arabic name, so both names sent are non-empty. After an alert, the dialog stays open
// with its input.
void AccountDialog::save() {
    const QString code = code_->text().trimmed();
    const QString name_ar = name_ar_->text().trimmed();
    if (code.isEmpty() || name_ar.isEmpty()) {
        ui::alert(this, t("acct.code_name_required"));
        return;
    }
    const QString name_en = name_en_->text().trimmed();
    try {
        // created_ is set only when add_account returns. A throw leaves it unchanged and the
        // dialog open.
        created_ = accounting::add_account(code, name_en.isEmpty() ? name_ar : name_en, name_ar,
                                           type_->currentData().toString());
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    accept();
}

// ---- ManualEntryDialog -------------------------------------------------------

ManualEntryDialog::ManualEntryDialog(QWidget* parent) : QDialog(parent) {
    QVBoxLayout* column =
        frame(this, QStringLiteral("manual_entry_dialog"), t("acct.manual_entry"));
    setMinimumSize(600, 450);
    auto* hint = new QLabel(t("acct.manual_entry_hint"), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color:#64748B;"));
    column->addWidget(hint);

    auto* head = new QFormLayout();
    // The date starts at today's local date and is shown as day/month/year.
    date_ = new QDateEdit(clock_::today_local(), this);
    date_->setObjectName(QStringLiteral("entry_date"));
    date_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    date_->setCalendarPopup(true);
    date_->setLayoutDirection(Qt::LeftToRight);
    narration_ = new QLineEdit(this);
    narration_->setObjectName(QStringLiteral("entry_narration"));
    head->addRow(t("common.date"), date_);
    head->addRow(t("acct.narration"), narration_);
    column->addLayout(head);

    // The account list is read once here, and every line's combo box is filled from this snapshot.
    // Each item shows the code and the Arabic name, or the other name when the Arabic one is
    // empty; the code is the item's data.
    for (const Account& a : accounting::list_accounts())
        accounts_.append(
            {a.code, a.code + QStringLiteral(" - ") + (a.name_ar.isEmpty() ? a.name : a.name_ar)});
    // Cells hold widgets rather than items: column 0 an account combo, columns 1 and 2 amount
    // boxes. The accessors below find these widgets by row.
    lines_ = new QTableWidget(0, 3, this);
    lines_->setObjectName(QStringLiteral("entry_lines"));
    lines_->setHorizontalHeaderLabels({t("acct.account"), t("acct.debit"), t("acct.credit")});
    lines_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lines_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    lines_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    lines_->setColumnWidth(1, 130);
    lines_->setColumnWidth(2, 130);
    lines_->verticalHeader()->setVisible(false);
    lines_->verticalHeader()->setDefaultSectionSize(40);
    lines_->setSelectionMode(QAbstractItemView::NoSelection);
    column->addWidget(lines_, 1);

    auto* row = new QHBoxLayout();
    add_line_ = new QPushButton(t("acct.add_line"), this);
    add_line_->setObjectName(QStringLiteral("btn_ghost"));
    row->addWidget(add_line_);
    totals_ = new QLabel(this);
    totals_->setObjectName(QStringLiteral("entry_totals"));
    row->addWidget(totals_, 1);
    column->addLayout(row);
    post_ = buttons(this, column, t("acct.post_entry"));
    connect(add_line_, &QPushButton::clicked, this, &ManualEntryDialog::add_line);
    connect(post_, &QPushButton::clicked, this, &ManualEntryDialog::post);

    // The form starts with two empty lines. touched_ is then reset so the totals label keeps its
    // neutral text until an amount changes or another line is added.
    add_line();
    add_line();
    touched_ = false;
    update_totals();
}

// qobject_cast yields null when the cell holds no widget of that type, for example for a row out
// of range.
QComboBox* ManualEntryDialog::account_box(int row) const {
    return qobject_cast<QComboBox*>(lines_->cellWidget(row, 0));
}
QDoubleSpinBox* ManualEntryDialog::debit_box(int row) const {
    return qobject_cast<QDoubleSpinBox*>(lines_->cellWidget(row, 1));
}
QDoubleSpinBox* ManualEntryDialog::credit_box(int row) const {
    return qobject_cast<QDoubleSpinBox*>(lines_->cellWidget(row, 2));
}

// Appends a row whose three widgets are parented to the table, then marks the form touched and
// recomputes the totals.
void ManualEntryDialog::add_line() {
    const int row = lines_->rowCount();
    lines_->insertRow(row);
    auto* account = new QComboBox(lines_);
    for (const auto& [code, text] : accounts_) account->addItem(text, code);
    auto* debit = amount_box(lines_);
    auto* credit = amount_box(lines_);
    lines_->setCellWidget(row, 0, account);
    lines_->setCellWidget(row, 1, debit);
    lines_->setCellWidget(row, 2, credit);
    // A change to either amount marks the form touched and recomputes the totals from all rows,
    // not just this one.
    const auto changed = [this] {
        touched_ = true;
        update_totals();
    };
    connect(debit, &QDoubleSpinBox::valueChanged, this, changed);
    connect(credit, &QDoubleSpinBox::valueChanged, this, changed);
    touched_ = true;
    update_totals();
}

// Sums every row's debit and credit at display precision. The totals label shows a neutral text
// until the form is touched, and while both sums are zero. Otherwise it shows both sums and their
// absolute difference; for example, debit 150.00 and credit 100.00 show a difference of 50.00.
void ManualEntryDialog::update_totals() {
    Money debit;
    Money credit;
    for (int row = 0; row < lines_->rowCount(); ++row) {
        debit += money_of(debit_box(row));
        credit += money_of(credit_box(row));
    }
    if (!touched_ || (debit.is_zero() && credit.is_zero())) {
        totals_->setText(t("acct.totals_zero"));
        // The grey style replaces any colour that coloured() set on an earlier update.
        totals_->setStyleSheet(QStringLiteral("color:#64748B;"));
        return;
    }
    const Money diff = (debit - credit).abs();
    totals_->setText(i18n::tr(QStringLiteral("acct.totals"), {{"dr", acct_ui::amount(debit)},
                                                              {"cr", acct_ui::amount(credit)},
                                                              {"diff", acct_ui::amount(diff)}}));
    // Green when the difference is under JOURNAL_TOLERANCE, red otherwise.
    coloured(totals_, diff < JOURNAL_TOLERANCE ? kGreen : kRed);
}

// Only the narration is checked here. Every row is sent as it stands, including rows with both
// amounts zero, and post_manual_entry decides whether the entry is acceptable. Its exception text
// is shown in an alert and the dialog stays open.
void ManualEntryDialog::post() {
    const QString narration = narration_->text().trimmed();
    if (narration.isEmpty()) {
        ui::alert(this, t("acct.narration_required"));
        return;
    }
    QList<accounting::EntryLine> lines;
    for (int row = 0; row < lines_->rowCount(); ++row)
        lines.append({account_box(row)->currentData().toString(), money_of(debit_box(row)),
                      money_of(credit_box(row))});
    try {
        // The date goes to the service as yyyy-MM-dd, whatever the dd/MM/yyyy display shows.
        posted_ = accounting::post_manual_entry(
            narration, date_->date().toString(QStringLiteral("yyyy-MM-dd")), lines);
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    // posted_ is set before accept(), so a caller can read posted() as soon as the dialog returns
    // Accepted.
    accept();
}
