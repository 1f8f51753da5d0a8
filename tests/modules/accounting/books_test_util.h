#pragma once

// A shop for the journal's tests: the treasury tests' people and tea, the
// treasury and the journal listening to the bus while a test of this folder
// runs, and the figures a test reads back from the books.
//
// The journal's handlers (and its account-payment hook) are installed once
// for the whole test binary, behind a switch only these fixtures turn on, so
// the other suites' sales post nothing.

#include "modules/accounting/accounting.h"
#include "modules/debts/debts.h"
#include "modules/treasury/treasury_test_util.h"

#include <QHash>
#include <QStringList>

namespace bookstest {

using namespace treasurytest;

inline bool& posting_on() {
    static bool on = false;
    return on;
}

inline void post_once_subscribed() {
    static const bool subscribed = [] {
        const auto gated = [](void (*handler)(const Event&)) {
            return [handler](const Event& e) {
                if (posting_on()) handler(e);
            };
        };
        bus().subscribe(QString::fromLatin1(Events::SALE_COMPLETED),
                        gated(accounting::_on_sale_completed));
        bus().subscribe(QString::fromLatin1(Events::RETURN_COMPLETED),
                        gated(accounting::_on_return_completed));
        bus().subscribe(QString::fromLatin1(Events::SALE_VOIDED),
                        gated(accounting::_on_sale_voided));
        bus().subscribe(QString::fromLatin1(Events::PO_RECEIVED),
                        gated(accounting::_on_po_received));
        for (const char* name :
             {debts::EVENT_CREATED, debts::EVENT_PAYMENT, debts::EVENT_CANCELLED})
            bus().subscribe(QString::fromLatin1(name), gated(accounting::_on_debt_event));
        return true;
    }();
    (void)subscribed;
    crm::set_account_payment_hook([](db::Conn& c, const crm::AccountPayment& p) {
        if (posting_on())
            accounting::_post_account_payment(c, p.customer_uuid, p.customer_name, p.amount, p.ts);
    });
}

// An entry's lines as "code:debit:credit" (3 decimals), in the order posted.
inline QStringList lines_of(const QString& entry_uuid) {
    QStringList out;
    for (const db::Row& r : db::get_connection().query(
             QStringLiteral("SELECT account_code, debit, credit FROM journal_lines"
                            " WHERE entry_uuid = ? ORDER BY rowid"),
             {entry_uuid}))
        out << QStringLiteral("%1:%2:%3")
                   .arg(r.text(0), Money::from_double(r.real(1)).text(3),
                        Money::from_double(r.real(2)).text(3));
    return out;
}

// The uuids of the entries referring to a document, oldest first.
inline QStringList entries_for(const char* reference_type, const QString& uuid) {
    QStringList out;
    for (const db::Row& r : db::get_connection().query(
             QStringLiteral("SELECT uuid FROM journal_entries WHERE reference_type = ?"
                            " AND reference_uuid = ? ORDER BY rowid"),
             {QString::fromLatin1(reference_type), uuid}))
        out << r.text(0);
    return out;
}

// The one entry of a document; "" (and a failure) when there is not exactly one.
inline QString entry_for(const char* reference_type, const QString& uuid) {
    const QStringList found = entries_for(reference_type, uuid);
    EXPECT_EQ(found.size(), 1) << reference_type << " " << uuid.toStdString();
    return found.value(0);
}

// The stored running balance of the account of `code`.
inline Money balance_of(const char* code) {
    return Money::from_double(
        db::get_connection()
            .scalar(QStringLiteral("SELECT balance FROM accounts WHERE code = ?"),
                    {QString::fromLatin1(code)})
            .toDouble());
}

// What the lines of each account add up to, in its normal direction, by code.
inline QHash<QString, Money> balances_from_lines() {
    QHash<QString, Money> out;
    for (const db::Row& r : db::get_connection().query(
             QStringLiteral("SELECT a.code, a.type, l.debit, l.credit FROM journal_lines l"
                            " JOIN accounts a ON a.uuid = l.account_uuid"))) {
        const Money d = Money::from_double(r.real(2));
        const Money c = Money::from_double(r.real(3));
        out[r.text(0)] += accounting::is_debit_normal(r.text(1)) ? d - c : c - d;
    }
    return out;
}

inline qint64 queued() { return count(QStringLiteral("SELECT count(*) FROM journal_pending")); }

class BooksTest : public TreasuryTest {
public:
    void SetUp() override {
        TreasuryTest::SetUp();
        post_once_subscribed();
        posting_on() = true;
    }
    void TearDown() override {
        posting_on() = false;
        TreasuryTest::TearDown();
    }
};

}  // namespace bookstest
