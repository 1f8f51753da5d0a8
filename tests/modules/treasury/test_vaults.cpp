// Vaults: balances moved only by recorded transactions, transfers with
// their fee, the refusals, the earlier transfer layout, and cash moved
// between a drawer and a vault.

#include "modules/treasury/treasury_test_util.h"

#include <functional>

namespace {

using namespace treasurytest;

class Vaults : public TreasuryTest {
protected:
    // After every case: each vault's balance is explained by its transactions.
    void TearDown() override {
        // Inactive vaults are included. For each vault, the balance must equal the signed sum of
        // its transactions and the latest balance_after, and must not be negative, so every test
        // must end with no vault below zero.
        for (const vaults::Vault& v : vaults::list_vaults(false)) {
            const VaultBooks b = vault_books(v.uuid);
            EXPECT_EQ(b.balance, b.from_transactions) << v.name.toStdString();
            EXPECT_EQ(b.balance, b.latest_after) << v.name.toStdString();
            EXPECT_GE(b.balance, Money()) << v.name.toStdString();
        }
        TreasuryTest::TearDown();
    }
    // Builds a vault through add_vault; the type defaults to cash.
    static QString vault(const char* name, const char* opening, const char* type = "cash") {
        return vaults::add_vault({.name = QString::fromUtf8(name),
                                  .vault_type = QString::fromLatin1(type),
                                  .opening_balance = m(opening)});
    }
    static Money balance(const QString& uuid) { return vaults::get_vault(uuid)->current_balance; }
};

TEST_F(Vaults, TheMainVaultIsSeededAndCannotBeDeleted) {
    // The main vault exists without any test creating it.
    const auto main = vaults::get_main_vault();
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(main->name, "الخزينة النقدية");
    EXPECT_EQ(main->vault_type, "cash");
    EXPECT_EQ(main->color, "#3B82F6");
    // Deleting the main vault and deleting an unknown uuid are refused with different messages.
    EXPECT_EQ(message_of([&] { vaults::delete_vault(main->uuid); }),
              "لا يمكن حذف الخزينة الرئيسية");
    EXPECT_EQ(message_of([] { vaults::delete_vault(QStringLiteral("nope")); }),
              "الخزينة غير موجودة");
}

TEST_F(Vaults, ANewVaultWithAnOpeningBalanceKeepsItsHistory) {
    // The name's surrounding spaces are trimmed, the bank type sets the icon, and the vault gets
    // sort_order 1.
    const QString bank = vaults::add_vault({.name = QStringLiteral(" Bank "),
                                            .vault_type = QStringLiteral("bank"),
                                            .opening_balance = m("1000"),
                                            .bank_name = QStringLiteral("JUB")});
    const auto v = vaults::get_vault(bank);
    EXPECT_EQ(v->name, "Bank");
    EXPECT_EQ(v->icon, "🏦");
    EXPECT_EQ(v->current_balance, m("1000"));
    EXPECT_EQ(v->sort_order, 1);
    EXPECT_EQ(v->type_label(), "بنك");
    // The opening balance is recorded as one "opening" transaction of 1000. That transaction is
    // why deletion is refused, and the message gives the count.
    const auto txns = vaults::get_vault_transactions(bank);
    ASSERT_EQ(txns.size(), 1);
    EXPECT_EQ(txns[0].txn_type, "opening");
    EXPECT_EQ(txns[0].amount, m("1000"));
    EXPECT_EQ(txns[0].description, "رصيد افتتاحي");
    EXPECT_EQ(message_of([&] { vaults::delete_vault(bank); }),
              "لا يمكن حذف خزينة بها 1 حركة — أوقفها بدلاً من ذلك");

    // Editing names and looks only; an empty colour reads as the default.
    vaults::update_vault(bank,
                         {.name = QStringLiteral("Bank 2"), .icon = QStringLiteral("🏛️")});
    // update_vault changed only name and icon. The colour stays the default, and the balance and
    // type are untouched.
    const auto edited = vaults::get_vault(bank);
    EXPECT_EQ(edited->name, "Bank 2");
    EXPECT_EQ(edited->color, "#3B82F6");
    EXPECT_EQ(edited->current_balance, m("1000"));
    EXPECT_EQ(edited->vault_type, "bank");
}

TEST_F(Vaults, ATransferTakesTheFeeFromTheSourceOnly) {
    const QString a = vault("A", "500");
    const QString b = vault("B", "0", "bank");
    // A transfer of 100 with a fee of 2 takes 102 from A (500 → 398) and gives B only 100. The
    // note is trimmed of its spaces.
    const vaults::TransferResult r =
        vaults::transfer(a, b, m("100"), QStringLiteral(" weekly "), m("2"));
    EXPECT_EQ(r.from_balance, m("398"));
    EXPECT_EQ(r.to_balance, m("100"));
    EXPECT_EQ(r.fee, m("2"));
    EXPECT_EQ(balance(a), m("398"));
    EXPECT_EQ(balance(b), m("100"));

    // Transactions come newest first, so first() is the transfer leg rather than the opening.
    const auto out = vaults::get_vault_transactions(a).first();
    EXPECT_EQ(out.txn_type, "transfer_out");
    EXPECT_EQ(out.amount, m("102"));
    // Each leg's description names the other vault, then the trimmed note after a bar.
    EXPECT_EQ(out.description, "تحويل إلى B | weekly");
    EXPECT_EQ(out.reference_uuid, r.transfer_uuid);
    const auto in = vaults::get_vault_transactions(b).first();
    EXPECT_EQ(in.txn_type, "transfer_in");
    EXPECT_EQ(in.amount, m("100"));
    EXPECT_EQ(in.description, "تحويل من A | weekly");

    // The transfer record keeps amount and fee apart: 100 and 2.
    const auto transfers = vaults::list_transfers();
    ASSERT_EQ(transfers.size(), 1);
    EXPECT_EQ(transfers[0].amount, m("100"));
    EXPECT_EQ(transfers[0].fee, m("2"));
    EXPECT_EQ(transfers[0].from_name, "A");
    EXPECT_EQ(transfers[0].to_name, "B");
    EXPECT_EQ(transfers[0].description, "weekly");
}

TEST_F(Vaults, RefusalsChangeNothing) {
    // Gone is created and then deactivated to serve as the target of the inactive-vault cases.
    const QString a = vault("A", "101");
    const QString b = vault("B", "0");
    const QString fifty = vault("Fifty", "50");
    const QString gone = vault("Gone", "0");
    vaults::delete_vault(gone);
    // Both vault tables are counted together; no refusal may add a row to either one.
    const qint64 rows_before =
        count(QStringLiteral("SELECT (SELECT count(*) FROM vault_transactions) + (SELECT count(*) "
                             "FROM vault_transfers)"));
    const QString not_positive = QStringLiteral("المبلغ يجب أن يكون أكبر من صفر");
    const QString inactive = QStringLiteral("الخزينة موقوفة / The vault is deactivated");
    // The first case asks for 100 plus a fee of 2 from a vault of 101. Refusal messages print
    // balances with three decimals.
    const struct {
        const char* name;
        std::function<void()> act;
        QString message;
    } cases[] = {
        {"transfer beyond amount + fee", [&] { vaults::transfer(a, b, m("100"), {}, m("2")); },
         QStringLiteral("رصيد خزينة 'A' غير كافٍ\nالرصيد: 101.000  |  المطلوب: 102.000")},
        {"withdrawal a thousandth too much", [&] { vaults::withdraw(fifty, m("50.001")); },
         QStringLiteral("رصيد الخزينة غير كافٍ\nالرصيد: 50.000 د.ل  |  المطلوب: 50.001 د.ل")},
        {"deposit of 0", [&] { vaults::deposit(a, m("0")); }, not_positive},
        {"withdrawal of 0", [&] { vaults::withdraw(a, m("0")); }, not_positive},
        {"deposit into nowhere", [] { vaults::deposit(QStringLiteral("x"), m("1")); },
         QStringLiteral("الخزينة غير موجودة")},
        {"to itself", [&] { vaults::transfer(a, a, m("1")); },
         QStringLiteral("لا يمكن التحويل من خزينة لنفسها")},
        {"transfer of 0", [&] { vaults::transfer(a, b, m("0")); },
         QStringLiteral("مبلغ التحويل يجب أن يكون أكبر من صفر")},
        {"negative fee", [&] { vaults::transfer(a, b, m("1"), {}, m("-1")); },
         QStringLiteral("لا يمكن أن يكون المبلغ سالباً / An amount cannot be negative")},
        {"one side unknown", [&] { vaults::transfer(a, QStringLiteral("x"), m("1")); },
         QStringLiteral("إحدى الخزينتين غير موجودة")},
        {"into a deactivated vault", [&] { vaults::transfer(a, gone, m("1")); }, inactive},
        {"deposit into a deactivated vault", [&] { vaults::deposit(gone, m("1")); }, inactive},
        {"vault without a name", [] { vaults::add_vault({.name = QStringLiteral("  ")}); },
         QStringLiteral("اسم الخزينة مطلوب / The vault needs a name")},
    };
    // Each act must throw exactly its message; the case name labels a mismatch.
    for (const auto& c : cases) EXPECT_EQ(message_of(c.act), c.message) << c.name;
    EXPECT_EQ(count(QStringLiteral("SELECT (SELECT count(*) FROM vault_transactions) +"
                                   " (SELECT count(*) FROM vault_transfers)")),
              rows_before);
    // The refusals left A and Fifty at their opening balances.
    EXPECT_EQ(balance(a), m("101"));
    EXPECT_EQ(balance(fifty), m("50"));

    // Withdrawing exactly the balance is allowed and returns the new balance, 0.
    EXPECT_EQ(vaults::withdraw(fifty, m("50.000")), m("0"));
    // With allow_negative, the balance check is skipped: 101 − 200 = −99.
    EXPECT_EQ(vaults::withdraw(a, m("200"), {.allow_negative = true}), m("-99"));
    EXPECT_EQ(vaults::deposit(a, m("99")), m("0"));  // back to 0 for the closing check
}

TEST_F(Vaults, ADeactivatedVaultLeavesTheListsButKeepsItsHistory) {
    // Spare opens at 0 and Kept at 40, and the vault total is 40, so the remaining vaults hold
    // nothing here.
    const QString spare = vault("Spare", "0", "mobile");
    const QString kept = vault("Kept", "40", "bank");
    EXPECT_EQ(vaults::get_summary().total_balance, m("40"));
    // Spare has no transactions, so delete_vault deactivates it instead of refusing, and get_vault
    // still finds it.
    vaults::delete_vault(spare);
    const auto active = vaults::list_vaults();
    for (const vaults::Vault& v : active) EXPECT_NE(v.uuid, spare);
    // list_vaults(false) includes inactive vaults, one more than the active list.
    EXPECT_EQ(vaults::list_vaults(false).size(), active.size() + 1);
    EXPECT_FALSE(vaults::get_vault(spare)->is_active);
    // The only mobile vault is inactive. The type lookup therefore finds none, and the summary
    // leaves it out of both its list and its per-type totals.
    EXPECT_FALSE(vaults::get_vault_by_type(QStringLiteral("mobile")).has_value());
    const vaults::Summary s = vaults::get_summary();
    EXPECT_EQ(s.vaults.size(), active.size());
    EXPECT_EQ(s.by_type.value(QStringLiteral("bank")), m("40"));
    EXPECT_FALSE(s.by_type.contains(QStringLiteral("mobile")));
    EXPECT_EQ(vaults::get_vault_transactions(kept).size(), 1);
}

TEST_F(Vaults, TransfersInTheEarlierLayoutKeepTheirFee) {
    // Rebuilds vault_transfers in the earlier column layout, inside one transaction, before any
    // transfer is made.
    db::transaction([](db::Conn& c) {
        c.exec_script(QStringLiteral(
            "DROP TABLE vault_transfers;"
            "CREATE TABLE vault_transfers (uuid TEXT PRIMARY KEY, from_vault_uuid TEXT NOT NULL,"
            " to_vault_uuid TEXT NOT NULL, amount REAL NOT NULL, fee REAL DEFAULT 0,"
            " description TEXT, created_by TEXT, created_at TEXT);"));
    });
    const QString a = vault("A", "50");
    const QString b = vault("B", "0");
    vaults::transfer(a, b, m("20"), QStringLiteral("old"), m("1.5"));
    const auto t = vaults::list_transfers();
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0].from_vault, a);
    EXPECT_EQ(t[0].to_name, "B");
    // The fee still round-trips through the old table's fee column.
    EXPECT_EQ(t[0].fee, m("1.5"));
    EXPECT_EQ(one(QStringLiteral("SELECT fee FROM vault_transfers")).real(0), 1.5);
}

TEST_F(Vaults, CashMovesBetweenADrawerAndAVaultBothLegsOrNeither) {
    const QString s = session_for(kAmal, "50");
    const QString main = main_vault();
    // The drawer's withdrawal and the vault's deposit happen together. The returned 30 is the main
    // vault's balance after the move, counted from empty.
    EXPECT_EQ(vaults::session_to_vault(s, main, m("30"), QStringLiteral("noon")), m("30"));
    EXPECT_EQ(summary(s).withdrawals, m("30"));
    // Expected drops from 50 to 20, so asking for 20.001 overdraws the drawer by a thousandth and
    // is refused.
    EXPECT_EQ(summary(s).expected, m("20"));
    EXPECT_EQ(message_of([&] { vaults::session_to_vault(s, main, m("20.001")); }),
              "رصيد الجلسة غير كافٍ / The drawer does not hold that much cash\n"
              "الرصيد: 20.000 د.ل  |  المطلوب: 20.001 د.ل");
    // Moving 10 back returns the vault's new balance of 20 and adds a deposit of 10 to the drawer,
    // making expected 30.
    EXPECT_EQ(vaults::vault_to_session(main, s, m("10")), m("20"));
    EXPECT_EQ(summary(s).deposits, m("10"));
    EXPECT_EQ(summary(s).expected, m("30"));
    // The vault holds 20, so 21 is refused.
    EXPECT_EQ(message_of([&] { vaults::vault_to_session(main, s, m("21")); }),
              "رصيد الخزينة غير كافٍ\nالرصيد: 20.000 د.ل  |  المطلوب: 21.000 د.ل");
    treasury::close_session(s, m("30"));
    // A closed session takes no more cash.
    EXPECT_EQ(message_of([&] { vaults::vault_to_session(main, s, m("1")); }),
              "الجلسة مغلقة بالفعل");
    EXPECT_EQ(balance(main), m("20"));
    // Net movements are 30 out and 10 in, so −20, and the vault holds 20. The three refused moves
    // left neither leg behind.
    EXPECT_EQ(movements_net(s), m("-20"));
}

TEST_F(Vaults, OnlyAManagerMovesVaultMoney) {
    // The main vault's uuid is fetched before the cashier logs in.
    const QString main = main_vault();
    log_in(kAmal);
    const std::function<void()> manager_only[] = {
        [] { vaults::add_vault({.name = QStringLiteral("x")}); },
        [&] { vaults::deposit(main, m("1")); },
        [&] { vaults::withdraw(main, m("1")); },
        [&] { vaults::transfer(main, QStringLiteral("x"), m("1")); },
        [&] { vaults::update_vault(main, {.name = QStringLiteral("y")}); },
        [&] { vaults::delete_vault(main); },
        [] { vaults::list_transfers(); },
        [] { vaults::get_vault_transactions(); },
    };
    // Each vault action must refuse the cashier, listings included.
    for (const auto& act : manager_only) EXPECT_THROW(act(), PermissionError);
}

TEST_F(Vaults, ASalePaymentGoesToTheVaultOfItsMethod) {
    const QString card = vault("Card", "0", "card");
    // A cash payment goes to the main vault and a card payment to the card vault; each returns
    // true once booked.
    EXPECT_TRUE(vaults::record_sale_payment(m("12"), QStringLiteral("cash"), QStringLiteral("s1")));
    EXPECT_TRUE(vaults::record_sale_payment(m("7"), QStringLiteral("card"), QStringLiteral("s2")));
    // Credit, a zero amount and a call with the extra fifth argument book nothing and return
    // false.
    EXPECT_FALSE(
        vaults::record_sale_payment(m("5"), QStringLiteral("credit"), QStringLiteral("s3")));
    EXPECT_FALSE(vaults::record_sale_payment(m("0"), QStringLiteral("cash"), QStringLiteral("s4")));
    EXPECT_FALSE(vaults::record_sale_payment(m("1"), QStringLiteral("cash"), QStringLiteral("s5"),
                                             QStringLiteral("nope")));
    EXPECT_EQ(balance(main_vault()), m("12"));
    EXPECT_EQ(balance(card), m("7"));
    // The card vault's entry is a sale referencing the id passed in, and its description names the
    // method.
    const auto t = vaults::get_vault_transactions(card).first();
    EXPECT_EQ(t.txn_type, "sale");
    EXPECT_EQ(t.description, "مبيعة — card");
    EXPECT_EQ(t.reference_uuid, "s2");
}

}  // namespace
