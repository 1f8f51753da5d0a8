/*
 * Builds three dialogs on top of the crm service. The first is a details form that adds a customer
 * when it has no uuid and updates one otherwise. The second shows a grid of figures and the latest
 * sales, where a double-click on a sale opens it in a ViewSaleDialog. The third records a payment
 * toward an account. Each form's save button calls submit(), which runs the service call through
 * attempt(); the dialog is accepted only when attempt reports success, so a refusal leaves it open
 * with what was typed.
 */
#include "ui/crm/crm_dialogs.h"

#include "core/i18n/i18n.h"
#include "modules/crm/customers.h"
#include "ui/checkout/cash_dialog.h"
#include "ui/debts/debt_format.h"
#include "ui/sale_docs/view_sale_dialog.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"
#include "utils/format/format.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using treasury_ui::attempt;
using treasury_ui::plain_label;

namespace {

// Upper bound shared by the credit limit box and the payment amount box.
constexpr double kMaxAmount = 9999999;

// Translates a key given as a Latin-1 C string, the form i18n::tr_key yields, so tables of const
// char* keys can be translated where they are shown.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

QString with_currency(Money value) {
    // Rounded to AMOUNT_DECIMALS first, then printed with 3 decimals, a space and the currency;
    // used for the total spent and the balance.
    return value.rounded(AMOUNT_DECIMALS).text(3) + u' ' + debts_ui::currency();
}

}  // namespace

// --- details ----------------------------------------------------------------

CustomerDialog::CustomerDialog(QWidget* parent, const QString& uuid)
    : QDialog(parent), uuid_(uuid) {
    // The title key is chosen by whether a uuid was given: none means a new customer, any other
    // value means editing that one.
    QVBoxLayout* column = treasury_ui::dialog_frame(
        this, QStringLiteral("customer_dialog"),
        t(uuid.isEmpty() ? i18n::tr_key("crm.new_customer") : i18n::tr_key("crm.edit_customer")),
        360);
    auto* form = new QFormLayout();
    form->setSpacing(8);
    // Each call makes an empty line edit, names it, and adds it as the next form row under its
    // translated label; the rows appear in call order and the edit is returned so the caller keeps
    // the pointer.
    const auto field = [&](const char* label, const char* object_name) {
        QLineEdit* e = treasury_ui::text_line(QString(), this);
        e->setObjectName(QString::fromLatin1(object_name));
        form->addRow(t(label), e);
        return e;
    };
    name_ = field(i18n::tr_key("crm.name_label"), "customer_name");
    phone_ = field(i18n::tr_key("common.phone_label"), "customer_phone");
    email_ = field(i18n::tr_key("crm.email_label"), "customer_email");
    address_ = field(i18n::tr_key("hr.address_label"), "customer_address");
    // The range starts at 0, so a negative credit limit cannot be typed.
    limit_ = checkout_ui::amount_box(0, kMaxAmount, this);
    limit_->setObjectName(QStringLiteral("customer_credit_limit"));
    form->addRow(i18n::tr(QStringLiteral("crm.credit_limit_label")), limit_);
    column->addLayout(form);
    save_ = treasury_ui::dialog_buttons(this, column, i18n::tr(QStringLiteral("common.save")));
    connect(save_, &QPushButton::clicked, this, &CustomerDialog::submit);

    // A new customer stops here and opens with empty fields.
    if (uuid.isEmpty()) return;
    // A failed read shows the error but the dialog still opens, with empty fields; an unknown uuid
    // gives no value and leaves the fields empty without a message.
    try {
        if (const auto c = crm::get_customer(uuid)) {
            name_->setText(c->name);
            phone_->setText(c->phone);
            email_->setText(c->email);
            address_->setText(c->address);
            limit_->setValue(c->credit_limit.to_double());
        }
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
}

void CustomerDialog::submit() {
    // Only the name is trimmed and required; an empty name alerts and returns without calling the
    // service, and the other fields are sent as typed.
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) return ui::alert(this, i18n::tr(QStringLiteral("crm.name_required")));
    const Money limit = checkout_ui::box_amount(limit_);
    // For a new customer, uuid_ takes the uuid add_customer returns, so saved_uuid() reports it
    // after accept; if add_customer throws, uuid_ stays empty and a second try adds again instead
    // of updating.
    if (attempt(this, [&] {
            if (uuid_.isEmpty())
                uuid_ = crm::add_customer({.name = name,
                                           .phone = phone_->text(),
                                           .email = email_->text(),
                                           .address = address_->text(),
                                           .credit_limit = limit});
            else
                crm::update_customer(uuid_, name, phone_->text(), email_->text(), address_->text(),
                                     limit, true);
        }))
        accept();
}

// --- history ----------------------------------------------------------------

CustomerHistoryDialog::CustomerHistoryDialog(QWidget* parent, const QString& uuid)
    : QDialog(parent) {
    QVBoxLayout* column =
        treasury_ui::dialog_frame(this, QStringLiteral("customer_history_dialog"),
                                  i18n::tr(QStringLiteral("crm.customer_history")), 600);
    setMinimumHeight(500);
    // These start empty: if the reads throw, the failure is shown and the dialog is still built,
    // with no figures and an empty sales table.
    std::optional<Customer> customer;
    crm::CustomerStats stats;
    QList<QVariantMap> sales;
    try {
        customer = crm::get_customer(uuid);
        // Stats and sales are read only for a known customer; an unknown uuid leaves figures_
        // empty and the table without rows.
        if (customer) {
            stats = crm::get_customer_stats(uuid);
            sales = crm::get_customer_history(uuid, SALES);
        }
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }

    if (customer) {
        // Three figures to a line: a long name or a large sum never pushes
        // the others out of sight.
        auto* figures = new QGridLayout();
        figures->setHorizontalSpacing(8);
        figures->setVerticalSpacing(4);
        // Six label and value pairs in display order; an empty phone shows a dash and points are
        // rounded to a whole number.
        const std::pair<const char*, QString> pairs[] = {
            {i18n::tr_key("crm.name_label"), customer->name},
            {i18n::tr_key("common.phone_label"),
             customer->phone.isEmpty() ? QStringLiteral("—") : customer->phone},
            {i18n::tr_key("crm.total_spent"), with_currency(stats.total_spent)},
            {i18n::tr_key("crm.visits"), QString::number(stats.total_visits)},
            {i18n::tr_key("crm.balance_label"), with_currency(customer->balance)},
            {i18n::tr_key("crm.points_label"), customer->loyalty_points.rounded(0).text(0)},
        };
        int at = 0;
        for (const auto& [label, value] : pairs) {
            // Three pairs to a grid row, each taking a label and a value column: the fifth pair
            // (at = 4, balance) lands on row 1, its label in column 2 and its value in column 3.
            const int row = at / 3;
            const int col = (at % 3) * 2;
            figures->addWidget(plain_label(t(label), this, QStringLiteral("font-weight:bold;")),
                               row, col);
            QLabel* v = plain_label(value, this);
            // Only the value labels are kept, in pairs order, so figure_labels()[0] is the name
            // and [5] the points.
            figures_.append(v);
            figures->addWidget(v, row, col + 1);
            // Value columns share the extra width; label columns keep their natural width.
            figures->setColumnStretch(col + 1, 1);
            ++at;
        }
        column->addLayout(figures);
    }

    table_ = new SmartTable(
        {i18n::tr(QStringLiteral("common.invoice_no")), i18n::tr(QStringLiteral("common.total")),
         i18n::tr(QStringLiteral("common.status")), i18n::tr(QStringLiteral("common.date"))},
        this);
    table_->setObjectName(QStringLiteral("customer_sales_table"));
    table_->stretch_col(0);
    table_->populate_start();
    // One row per sale: number, total rounded and shown with 3 decimals, status, formatted date;
    // the sale's uuid goes with the row and open_sale reads it back through get_data(row, 0).
    for (const QVariantMap& s : sales)
        table_->add_row({s.value(QStringLiteral("sale_number")).toString(),
                         Money::from_double(s.value(QStringLiteral("total_amount")).toDouble())
                             .rounded(AMOUNT_DECIMALS)
                             .text(3),
                         s.value(QStringLiteral("status")).toString(),
                         fmt_datetime(s.value(QStringLiteral("created_at")).toString())},
                        s.value(QStringLiteral("uuid")));
    table_->populate_end();
    column->addWidget(table_, 1);
    column->addWidget(plain_label(i18n::tr(QStringLiteral("crm.open_sale_hint")), this,
                                  QStringLiteral("color:#64748B;")));
    // A double-click on any column of a row opens that row's sale.
    connect(table_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { open_sale(row); });

    auto* close = new QPushButton(i18n::tr(QStringLiteral("common.close")), this);
    close->setMinimumHeight(38);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(close);
}

void CustomerHistoryDialog::open_sale(int row) {
    // Rows outside the table, such as -1, are ignored.
    if (row < 0 || row >= table_->rowCount()) return;
    // Runs modally; the history is not read again when it closes.
    ViewSaleDialog view(this, table_->get_data(row, 0).toString());
    view.exec();
}

// --- account payment --------------------------------------------------------

PaymentDialog::PaymentDialog(QWidget* parent, const QString& uuid) : QDialog(parent), uuid_(uuid) {
    QVBoxLayout* column =
        treasury_ui::dialog_frame(this, QStringLiteral("account_payment_dialog"),
                                  i18n::tr(QStringLiteral("crm.record_payment")), 300);
    setMinimumHeight(160);
    auto* form = new QFormLayout();
    form->setSpacing(8);
    // The lowest amount is 0.001, so zero or a negative payment cannot be entered.
    amount_ = checkout_ui::amount_box(0.001, kMaxAmount, this);
    amount_->setObjectName(QStringLiteral("account_payment_amount"));
    form->addRow(i18n::tr(QStringLiteral("common.amount_label")), amount_);
    note_ = treasury_ui::text_line(QString(), this);
    note_->setObjectName(QStringLiteral("account_payment_note"));
    form->addRow(i18n::tr(QStringLiteral("crm.note_label")), note_);
    column->addLayout(form);
    save_ = treasury_ui::dialog_buttons(this, column, i18n::tr(QStringLiteral("crm.record")),
                                        QStringLiteral("btn_success"));
    connect(save_, &QPushButton::clicked, this, &PaymentDialog::submit);
}

void PaymentDialog::submit() {
    const Money amount = checkout_ui::box_amount(amount_);
    // The note is trimmed and the amount sent as boxed; the dialog closes only when record_payment
    // succeeds.
    if (attempt(this, [&] { crm::record_payment(uuid_, amount, note_->text().trimmed()); }))
        accept();
}
