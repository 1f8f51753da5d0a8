/*
 * Holds the three debt dialogs, all built on the treasury_ui frame and form helpers. AddDebtDialog
 * collects a new debt and passes it to debts::create_debt. PayDebtDialog records one payment
 * against a given debt through debts::pay_debt. PaymentHistoryDialog loads one debt's payments,
 * lists them with the debt's totals and hands both to print_statement. Each service call runs
 * inside treasury_ui::attempt, and a dialog calls accept() only when attempt returns true.
 * Otherwise it stays open with its inputs intact. Every input widget gets an object name so it can
 * be found by objectName.
 */
#include "ui/debts/debt_dialogs.h"

#include "core/clock.h"
#include "core/i18n/i18n.h"
#include "core/text/names.h"
#include "ui/checkout/cash_dialog.h"
#include "ui/debts/debt_format.h"
#include "ui/debts/debt_printing.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using treasury_ui::attempt;
using treasury_ui::plain_label;

namespace {

// Upper bound shared by every amount box in these dialogs.
constexpr double kMaxAmount = 9999999;

// Translates a key given as a Latin-1 C string, which is the form the i18n::tr_key tables hold.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// Applied to every value placed into a rich-text label, so a name containing < or & shows
// literally instead of being read as markup.
QString esc(const QString& text) { return text.toHtmlEscaped(); }

// Forces rich text and word wrap. The caller must escape any data inside the HTML it passes.
QLabel* rich_label(const QString& html, QWidget* parent) {
    auto* l = new QLabel(html, parent);
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    return l;
}

QLineEdit* line(const QString& placeholder, QWidget* parent) {
    return treasury_ui::text_line(placeholder, parent);
}

// An empty object name leaves the button unnamed and so unstyled by name. Every button gets the
// same 40 px minimum height.
QPushButton* button(const QString& text, const QString& object_name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    if (!object_name.isEmpty()) b->setObjectName(object_name);
    b->setMinimumHeight(40);
    return b;
}

}  // namespace

// --- a new debt -------------------------------------------------------------

AddDebtDialog::AddDebtDialog(QWidget* parent, const QString& debt_type)
    : QDialog(parent), debt_type_(debt_type) {
    // Any type other than debts::RECEIVABLE takes the supplier wording in the title and the name
    // label.
    const bool customer = debt_type == QLatin1String(debts::RECEIVABLE);
    QVBoxLayout* column = treasury_ui::dialog_frame(
        this, QStringLiteral("add_debt_dialog"),
        i18n::tr(
            QStringLiteral("debts.add_of"),
            {{QStringLiteral("label"), t(customer ? i18n::tr_key("debts.new_customer_debt")
                                                  : i18n::tr_key("debts.new_supplier_debt"))}}),
        420);

    auto* form = new QFormLayout();
    form->setSpacing(8);
    name_ = line(i18n::tr(QStringLiteral("debts.full_name")), this);
    name_->setObjectName(QStringLiteral("debt_name"));
    form->addRow(
        t(customer ? i18n::tr_key("debts.customer_name") : i18n::tr_key("debts.supplier_name")),
        name_);
    phone_ = line(QStringLiteral("09xxxxxxxx"), this);
    phone_->setObjectName(QStringLiteral("debt_phone"));
    form->addRow(i18n::tr(QStringLiteral("debts.phone")), phone_);
    // The minimum of 0.001 keeps the box off zero. submit still rejects a non-positive amount.
    amount_ = checkout_ui::amount_box(0.001, kMaxAmount, this);
    amount_->setObjectName(QStringLiteral("debt_amount"));
    amount_->setSuffix(i18n::tr(QStringLiteral("debts.currency_suffix")));
    form->addRow(i18n::tr(QStringLiteral("debts.total_amount")), amount_);
    // Zero is allowed here and means nothing is paid when the debt is recorded.
    paid_ = checkout_ui::amount_box(0, kMaxAmount, this);
    paid_->setObjectName(QStringLiteral("debt_paid_now"));
    paid_->setSuffix(i18n::tr(QStringLiteral("debts.currency_suffix")));
    form->addRow(i18n::tr(QStringLiteral("debts.paid_now")), paid_);
    // The due date defaults to 30 days after today's local date.
    due_ = new QDateEdit(clock_::today_local().addDays(30), this);
    due_->setObjectName(QStringLiteral("debt_due"));
    due_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    due_->setCalendarPopup(true);
    due_->setMinimumHeight(36);
    form->addRow(i18n::tr(QStringLiteral("debts.due_date")), due_);
    notes_ = new QPlainTextEdit(this);
    notes_->setObjectName(QStringLiteral("debt_notes"));
    notes_->setPlaceholderText(i18n::tr(QStringLiteral("debts.optional_notes")));
    notes_->setMaximumHeight(70);
    form->addRow(i18n::tr(QStringLiteral("debts.notes")), notes_);
    column->addLayout(form);

    // dialog_buttons adds the button row and returns the save button, which is then wired to
    // submit.
    save_ = treasury_ui::dialog_buttons(this, column, i18n::tr(QStringLiteral("common.save_icon")),
                                        QStringLiteral("btn_success"));
    connect(save_, &QPushButton::clicked, this, &AddDebtDialog::submit);
}

// Checks run in order (name, then amount, then paid against amount), and the first failure alerts
// and returns with the dialog still open. For example, a total of 100 with 150 paid now stops at
// paid_exceeds_total. Only when create_debt succeeds inside attempt is created_ set and the dialog
// accepted.
void AddDebtDialog::submit() {
    const QString name = name_->text().trimmed();
    const Money amount = checkout_ui::box_amount(amount_);
    const Money paid = checkout_ui::box_amount(paid_);
    if (name.isEmpty()) return ui::alert(this, i18n::tr(QStringLiteral("debts.name_required")));
    if (amount <= Money())
        return ui::alert(this, i18n::tr(QStringLiteral("debts.amount_required")));
    if (paid > amount) return ui::alert(this, i18n::tr(QStringLiteral("debts.paid_exceeds_total")));
    if (attempt(this, [&] {
            // The due date goes in ISO form (yyyy-MM-dd); the phone and notes go in trimmed.
            created_ = debts::create_debt({.party_name = name,
                                           .amount = amount,
                                           .debt_type = debt_type_,
                                           .party_phone = phone_->text().trimmed(),
                                           .due_date = due_->date().toString(Qt::ISODate),
                                           .notes = notes_->toPlainText().trimmed(),
                                           .paid_now = paid});
        }))
        accept();
}

// --- a payment --------------------------------------------------------------

PayDebtDialog::PayDebtDialog(const debts::Debt& debt, QWidget* parent)
    : QDialog(parent), debt_(debt) {
    QVBoxLayout* column =
        treasury_ui::dialog_frame(this, QStringLiteral("pay_debt_dialog"),
                                  i18n::tr(QStringLiteral("debts.record_payment")), 360);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("pay_debt_card"));
    card->setStyleSheet(
        QStringLiteral("QFrame#pay_debt_card { background:#ECFDF5; border:1px solid #A7F3D0;"
                       " border-radius:10px; } QLabel { border:none; color:#065F46; }"));
    auto* card_column = new QVBoxLayout(card);
    card_column->setContentsMargins(14, 10, 14, 10);
    card_column->addWidget(
        plain_label(debt.party_name, card, QStringLiteral("font-weight:bold; font-size:15px;")));
    remaining_ =
        rich_label(i18n::tr(QStringLiteral("debts.remaining_html"),
                            {{QStringLiteral("v"), esc(debts_ui::num(debt.remaining_amount))},
                             {QStringLiteral("cur"), esc(debts_ui::currency())}}),
                   card);
    card_column->addWidget(remaining_);
    column->addWidget(card);

    auto* form = new QFormLayout();
    form->setSpacing(8);
    // The debt's remaining amount is rounded to AMOUNT_DECIMALS and becomes both the box's ceiling
    // and its starting value. The ceiling is held at 0.001 or more so the range never inverts. For
    // example, a remaining 0 gives a range of 0.001 to 0.001.
    const double owed = debt.remaining_amount.rounded(AMOUNT_DECIMALS).to_double();
    amount_ = checkout_ui::amount_box(0.001, std::max(owed, 0.001), this);
    amount_->setObjectName(QStringLiteral("debt_pay_amount"));
    amount_->setValue(owed);
    form->addRow(i18n::tr(QStringLiteral("debts.amount_paid")), amount_);
    // The visible text is translated, and each item's data is the method code that submit passes
    // to pay_debt.
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("debt_pay_method"));
    method_->setMinimumHeight(36);
    method_->addItem(i18n::tr(QStringLiteral("debts.cash")),
                     QString::fromLatin1(debts::METHOD_CASH));
    method_->addItem(i18n::tr(QStringLiteral("debts.bank_transfer")),
                     QString::fromLatin1(debts::METHOD_BANK));
    method_->addItem(i18n::tr(QStringLiteral("debts.cheque")),
                     QString::fromLatin1(debts::METHOD_CHEQUE));
    form->addRow(i18n::tr(QStringLiteral("debts.method")), method_);
    note_ = line(i18n::tr(QStringLiteral("common.optional_note")), this);
    note_->setObjectName(QStringLiteral("debt_pay_note"));
    // A row with no label, so the note field spans the whole form.
    form->addRow(note_);
    column->addLayout(form);

    auto* row = new QHBoxLayout();
    full_ =
        button(i18n::tr(QStringLiteral("debts.pay_in_full")), QStringLiteral("btn_primary"), this);
    save_ =
        button(i18n::tr(QStringLiteral("debts.save_payment")), QStringLiteral("btn_success"), this);
    // Makes Enter trigger the save button rather than the pay-in-full button.
    save_->setDefault(true);
    row->addWidget(full_);
    row->addWidget(save_, 1);
    column->addLayout(row);
    connect(full_, &QPushButton::clicked, this, &PayDebtDialog::pay_in_full);
    connect(save_, &QPushButton::clicked, this, &PayDebtDialog::submit);
}

// Nothing is checked here beyond the box's own range (0.001 up to the owed amount). The service
// judges the rest, and attempt shows any refusal while the dialog stays open.
void PayDebtDialog::submit() {
    const Money amount = checkout_ui::box_amount(amount_);
    if (attempt(this, [&] {
            debts::pay_debt(debt_.uuid, amount, method_->currentData().toString(),
                            note_->text().trimmed());
        }))
        accept();
}

// The box's maximum is the owed amount set in the constructor, so this pays the whole balance in
// one click. For example, a remaining 1250.5 sets 1250.5 and submits it with the chosen method and
// note.
void PayDebtDialog::pay_in_full() {
    amount_->setValue(amount_->maximum());
    submit();
}

// --- payments of one debt ---------------------------------------------------

QString PaymentHistoryDialog::method_label(const QString& method) {
    // Maps stored method codes to translation keys. The static table is built once, and its keys
    // are translated on each lookup.
    static const std::pair<const char*, const char*> kLabels[] = {
        {"cash", i18n::tr_key("debts.cash")},     {"card", i18n::tr_key("debts.card")},
        {"credit", i18n::tr_key("debts.credit")}, {"points", i18n::tr_key("debts.points")},
        {"bank", i18n::tr_key("debts.bank")},     {"cheque", i18n::tr_key("debts.cheque")},
    };
    for (const auto& [code, key] : kLabels)
        if (method == QLatin1String(code)) return t(key);
    // An unknown code is shown as its raw text.
    return method;
}

PaymentHistoryDialog::PaymentHistoryDialog(const debts::Debt& debt, QWidget* parent)
    : QDialog(parent), debt_(debt) {
    QVBoxLayout* column = treasury_ui::dialog_frame(
        this, QStringLiteral("debt_payments_dialog"),
        i18n::tr(QStringLiteral("debts.payments_for"),
                 {{QStringLiteral("name"), text::isolate(debt.party_name)}}),
        560);
    // If loading fails, the failure is shown and the dialog is still built with no payments, so
    // the empty-list label appears.
    try {
        payments_ = debts::get_debt_payments(debt.uuid);
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }

    const debts_ui::StatusLook look = debts_ui::status_look(debt.status);
    // Names, numbers and dates keep their own order inside the sentence.
    const auto part = [](const QString& s) { return esc(text::isolate(s)); };
    header_ = rich_label(
        i18n::tr(QStringLiteral("debts.party_html"),
                 {{QStringLiteral("name"), part(debt.party_name)},
                  {QStringLiteral("kind"),
                   esc(t(debt.is_receivable() ? i18n::tr_key("debts.customer_debt")
                                              : i18n::tr_key("debts.supplier_debt")))},
                  {QStringLiteral("phone"), debt.party_phone.isEmpty()
                                                ? QString()
                                                : QStringLiteral(" · ") + part(debt.party_phone)},
                  {QStringLiteral("due"),
                   part(debt.due_date.isEmpty() ? QStringLiteral("—") : debt.due_date)},
                  {QStringLiteral("colour"), look.colour},
                  {QStringLiteral("status"), esc(look.label)}}),
        this);
    header_->setObjectName(QStringLiteral("debt_party_header"));
    column->addWidget(header_);

    table_ = new SmartTable(
        {i18n::tr(QStringLiteral("common.date")), i18n::tr(QStringLiteral("debts.method")),
         i18n::tr(QStringLiteral("common.amount")), i18n::tr(QStringLiteral("debts.notes"))},
        this);
    table_->setObjectName(QStringLiteral("debt_payments_table"));
    table_->setMinimumHeight(180);
    table_->verticalHeader()->setDefaultSectionSize(34);
    table_->stretch_col(3);
    // The rows are added between populate_start and populate_end.
    table_->populate_start();
    for (const debts::DebtPayment& p : payments_) {
        // The date column keeps the first ten characters of created_at. The amount column is left
        // empty here and filled by set_cell with its colour. Each row is keyed by the payment's
        // uuid.
        const int row = table_->add_row({p.created_at.left(10), method_label(p.method), QString(),
                                         p.notes.isEmpty() ? QStringLiteral("—") : p.notes},
                                        p.uuid);
        table_->set_cell(row, 2, debts_ui::num(p.amount) + u' ' + debts_ui::currency(),
                         QStringLiteral("#059669"), true);
        table_->setRowHeight(row, 34);
    }
    table_->populate_end();
    column->addWidget(table_, 1);
    // empty_ is created only when there are no payments, which is why empty_label() is null
    // otherwise.
    if (payments_.isEmpty()) {
        empty_ = plain_label(i18n::tr(QStringLiteral("debts.no_payments")), this,
                             QStringLiteral("color:#94A3B8;"));
        empty_->setAlignment(Qt::AlignCenter);
        column->addWidget(empty_);
    }

    // The totals come from the debt record the dialog was given, not from summing the loaded
    // payments.
    totals_ =
        rich_label(i18n::tr(QStringLiteral("debts.amounts_html"),
                            {{QStringLiteral("total"), esc(debts_ui::num(debt.original_amount))},
                             {QStringLiteral("paid"), esc(debts_ui::num(debt.paid_amount))},
                             {QStringLiteral("rem"), esc(debts_ui::num(debt.remaining_amount))},
                             {QStringLiteral("cur"), esc(debts_ui::currency())}}),
                   this);
    totals_->setObjectName(QStringLiteral("debt_totals"));
    column->addWidget(totals_);

    auto* row = new QHBoxLayout();
    auto* close = button(i18n::tr(QStringLiteral("common.close")), QString(), this);
    print_ = button(i18n::tr(QStringLiteral("debts.print_statement")),
                    QStringLiteral("btn_primary"), this);
    row->addWidget(close);
    row->addWidget(print_, 1);
    column->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Prints the debt and the payments as loaded when the dialog was built; nothing is reloaded.
    connect(print_, &QPushButton::clicked, this,
            [this] { debts_ui::print_statement(this, debt_, payments_); });
}
