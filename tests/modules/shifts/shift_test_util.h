#pragma once

// A shop for the shift tests: two cashiers and a manager (rows written
// directly: no password hashing), a product in stock, and the till's hands:
// log in as someone, sell, take a refund back in one way or another.

#include "core/session/session.h"
#include "modules/pos/pos_test_util.h"
#include "modules/shifts/shifts.h"
#include "modules/shifts/z_report.h"

#include <QString>

namespace shifttest {

using namespace postest;

inline const QString kAmal = QStringLiteral("00000000-0000-4000-8000-00000000a001");
inline const QString kBadr = QStringLiteral("00000000-0000-4000-8000-00000000b002");
inline const QString kMona = QStringLiteral("00000000-0000-4000-8000-00000000c003");

// The users a shift test needs, as rows (what a child process logs in as too).
inline void add_people() {
    db::transaction([](db::Conn& c) {
        const struct {
            const QString& uuid;
            const char* name;
            const char* role;
        } people[] = {
            {kAmal, "amal", "cashier"}, {kBadr, "badr", "cashier"}, {kMona, "mona", "manager"}};
        for (const auto& p : people)
            c.exec(QStringLiteral("INSERT INTO users (uuid, username, password_hash, full_name,"
                                  " role) VALUES (?, ?, 'x', ?, ?)"),
                   {p.uuid, QString::fromLatin1(p.name),
                    QStringLiteral("Cashier ") + QString::fromLatin1(p.name),
                    QString::fromLatin1(p.role)});
    });
}

// Starts a session for one of them, as the login service would.
inline void log_in(const QString& uuid, const QString& branch = QString()) {
    const auto row = db::get_connection().query_one(
        QStringLiteral("SELECT * FROM users WHERE uuid = ?"), {uuid});
    if (!row) throw std::runtime_error("no such user");
    session().start(User::from_row(*row), branch);
}

class ShiftTest : public SaleTest {
public:
    void SetUp() override {
        SaleTest::SetUp();
        add_people();
        tea = stocked(QStringLiteral("Tea"), "100000", "10", "4");
        log_in(kAmal);
    }
    void TearDown() override {
        session().end();
        SaleTest::TearDown();
    }

    // The till's hands, open to the case tables.

    // A sale of `quantity` teas at `price` each, paid as given.
    Sale sell(const char* quantity, const char* price, const QList<PaymentLine>& payments,
              const pos::SaleOptions& options = {}) {
        return pos::create_sale({line(tea, quantity, price)}, payments, options);
    }
    // A refund recorded against the shift, as the returns service writes it.
    static void refund(const QString& shift_uuid, const char* amount, const char* method) {
        db::transaction([&](db::Conn& c) {
            c.exec(QStringLiteral("INSERT INTO returns (uuid, branch_uuid, user_uuid,"
                                  " refund_amount, refund_method, reason, shift_uuid, created_at)"
                                  " VALUES (?, ?, ?, ?, ?, 'test', ?, ?)"),
                   {db::new_uuid(), kMain, session().user_uuid.value_or(QString()),
                    m(amount).to_double(), QString::fromLatin1(method), db::fk(shift_uuid),
                    db::now_iso()});
        });
    }
    static void set_sale_status(const QString& sale_uuid, const char* status, int deleted = 0) {
        db::transaction([&](db::Conn& c) {
            c.exec(QStringLiteral("UPDATE sales SET status = ?, is_deleted = ? WHERE uuid = ?"),
                   {QString::fromLatin1(status), deleted, sale_uuid});
        });
    }
    static QString shift_of_sale(const Sale& s) {
        return db::get_connection()
            .scalar(QStringLiteral("SELECT coalesce(shift_uuid, '') FROM sales WHERE uuid = ?"),
                    {s.uuid})
            .toString();
    }

    QString tea;
};

}  // namespace shifttest
