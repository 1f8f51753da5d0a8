#pragma once

// A shop for the debt tests: the treasury tests' people (cashiers amal and
// badr, manager mona, who is signed in), and the figures a test reads back.

#include "modules/debts/debts.h"
#include "modules/treasury/treasury_test_util.h"

namespace debtstest {

using namespace treasurytest;

inline const QString kSalem = QStringLiteral("سالم");

// A debt recorded by the signed-in user.
inline QString debt_of(const char* amount, const char* paid_now = "0",
                       const char* type = debts::RECEIVABLE, const QString& name = kSalem,
                       const QString& due = QString()) {
    return debts::create_debt({.party_name = name,
                               .amount = m(amount),
                               .debt_type = QString::fromLatin1(type),
                               .due_date = due,
                               .paid_now = m(paid_now)});
}

inline debts::Debt debt(const QString& uuid) { return *debts::get_debt(uuid); }

// What the debt's payment rows add up to.
inline Money payments_total(const QString& debt_uuid) {
    Money total;
    for (const debts::DebtPayment& p : debts::get_debt_payments(debt_uuid)) total += p.amount;
    return total;
}

class DebtTest : public TreasuryTest {};

}  // namespace debtstest
