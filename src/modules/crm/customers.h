#pragma once

// The shop's customers: their details, their running account balance (below
// 0 the customer owes the shop) and what they bought.
//
//   const QString uuid = crm::add_customer({.name = u"Salem"_s, .phone = u"0912345678"_s});
//   crm::record_payment(uuid, Money::whole(20));     // pays 20 toward the account
//   for (const Customer& c : crm::get_debtors()) ...
//
// Each operation opens its own connection and commits before returning.
// Every update of a row also sets `updated_at` and marks it for sync.
// Points have their own file (loyalty.h); the sale moves the balance and the
// points of its customer inside its own transaction.

#include "core/db/db.h"
#include "core/money/money.h"
#include "core/records.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace crm {

// The refusal for a customer that does not exist (or was deleted).
QString msg_customer_missing();

// Customers not deleted, by name; only active ones unless asked. With a
// query, those whose name, phone or e-mail contains it, compared through the
// shared search folding (so "احمد" finds "أحمد" and "SALEM" finds "Salem");
// % and _ are plain characters.
QList<Customer> list_customers(const QString& query = QString(), bool include_inactive = false);

// Deleted customers are not found.
std::optional<Customer> get_customer(const QString& uuid);
// Exact phone; an empty phone finds nobody.
std::optional<Customer> get_customer_by_phone(const QString& phone);

struct NewCustomer {
    QString name;
    QString phone{};
    QString email{};
    QString address{};
    Money credit_limit{};  // 0: no limit
};

// Returns the new uuid; announces "customer.created" after the commit. A
// blank name is refused.
QString add_customer(const NewCustomer& customer);

// Overwrites the details; the credit limit and the active flag change only
// when given. A uuid that names no customer changes nothing.
void update_customer(const QString& uuid, const QString& name, const QString& phone,
                     const QString& email, const QString& address,
                     std::optional<Money> credit_limit = std::nullopt,
                     std::optional<bool> is_active = std::nullopt);

// Soft delete.
void delete_customer(const QString& uuid);

// The customer pays `amount` toward the account: the balance grows by it.
// An amount of 0 or less, or an unknown customer, is refused. The notes are
// not stored. The payment hook runs inside the same transaction.
void record_payment(const QString& customer_uuid, Money amount, const QString& notes = QString());

// A payment toward an account, as record_payment hands it to its hook.
struct AccountPayment {
    QString customer_uuid;
    QString customer_name;
    Money amount;
    QString notes;
    QString ts;  // when it was taken (UTC)
};
// Called on record_payment's connection inside its transaction, so whatever
// the hook writes (the journal's posting) is committed with the new balance or
// not at all; a hook that throws refuses the payment. The journal installs it;
// an empty hook is skipped.
using AccountPaymentHook = std::function<void(db::Conn&, const AccountPayment&)>;
void set_account_payment_hook(AccountPaymentHook hook);

// Customers not deleted whose balance is below −min_debt, largest debt first.
QList<Customer> get_debtors(Money min_debt = Money::from_units(100));  // 0.01

// The customer's sales not deleted, in any status, newest first: uuid,
// sale_number, total_amount, status, created_at, branch_name (Arabic) and
// cashier_name.
QList<QVariantMap> get_customer_history(const QString& customer_uuid, int limit = 50);

struct CustomerStats {
    int total_visits = 0;
    Money total_spent;
    Money avg_basket;
    QString last_visit;  // created_at of the latest sale, or empty
};
// Over the customer's completed sales that are not deleted.
CustomerStats get_customer_stats(const QString& customer_uuid);

// The customer row inside the caller's transaction, deleted ones excluded.
std::optional<Customer> _customer_in(db::Conn& c, const QString& uuid);

}  // namespace crm
