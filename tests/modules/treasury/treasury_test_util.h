#pragma once

// A shop for the treasury tests: the shift tests' people (cashiers amal and
// badr, manager mona) and tea in stock, the treasury's handlers listening to
// the bus while a test of this folder runs, and the figures a test reads
// back.
//
// The handlers are subscribed once for the whole test binary (the bus never
// forgets one) behind a switch that only these fixtures turn on, so the
// other suites' sales book nothing.

#include "modules/shifts/shift_test_util.h"
#include "modules/treasury/subscribers.h"
#include "modules/treasury/treasury.h"
#include "modules/treasury/vaults.h"

namespace treasurytest {

using namespace shifttest;

inline bool& booking_on() {
    static bool on = false;
    return on;
}

inline void listen_once() {
    static const bool subscribed = [] {
        const auto gated = [](void (*handler)(const Event&)) {
            return [handler](const Event& e) {
                if (booking_on()) handler(e);
            };
        };
        bus().subscribe(QString::fromLatin1(Events::SALE_COMPLETED),
                        gated(treasury::_on_sale_completed));
        bus().subscribe(QString::fromLatin1(Events::RETURN_COMPLETED),
                        gated(treasury::_on_return_completed));
        bus().subscribe(QString::fromLatin1(Events::SALE_VOIDED), gated(treasury::_on_sale_voided));
        return true;
    }();
    (void)subscribed;
}

// Sum of a session's movements, signed, read row by row.
inline Money movements_net(const QString& session_uuid) {
    Money net;
    for (const db::Row& r : db::get_connection().query(
             QStringLiteral("SELECT amount, direction FROM cash_movements WHERE session_uuid = ?"),
             {session_uuid})) {
        const Money a = Money::from_double(r.real(0));
        net += r.text(1) == QLatin1String("in") ? a : -a;
    }
    return net;
}

// A vault's balance, the sum of its transactions and its latest balance
// after, for the invariant that ties them. The opening balance is itself a
// transaction ("opening"), so the transactions alone explain the balance.
struct VaultBooks {
    Money balance;
    Money from_transactions;
    Money latest_after;
};
inline VaultBooks vault_books(const QString& vault_uuid) {
    VaultBooks b;
    const auto v = vaults::get_vault(vault_uuid);
    b.balance = v->current_balance;
    b.latest_after = v->opening_balance;
    for (const db::Row& r : db::get_connection().query(
             QStringLiteral("SELECT amount, direction, balance_after FROM vault_transactions"
                            " WHERE vault_uuid = ? ORDER BY created_at, rowid"),
             {vault_uuid})) {
        const Money a = Money::from_double(r.real(0));
        b.from_transactions += r.text(1) == QLatin1String("in") ? a : -a;
        b.latest_after = Money::from_double(r.real(2));
    }
    return b;
}

class TreasuryTest : public ShiftTest {
public:
    void SetUp() override {
        ShiftTest::SetUp();
        listen_once();
        booking_on() = true;
        log_in(kMona);
    }
    void TearDown() override {
        booking_on() = false;
        ShiftTest::TearDown();
    }

    // A session opened by the manager for `cashier`, the manager still logged in.
    static QString session_for(const QString& cashier, const char* opening) {
        log_in(kMona);
        return treasury::open_session(m(opening), QString(), QString(), cashier);
    }
    static treasury::SessionSummary summary(const QString& session_uuid) {
        return *treasury::session_summary(session_uuid);
    }
    static QString main_vault() { return vaults::get_main_vault()->uuid; }
};

}  // namespace treasurytest
