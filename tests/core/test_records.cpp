// Shared records built from real rows: the defaults read for absent, NULL or
// empty columns, and the derived values.

#include "core/config.h"
#include "core/db/db.h"
#include "core/records.h"
#include "support/test_shop.h"

#include <gtest/gtest.h>

using testsupport::ShopTest;

namespace {

Money M(const char* text) { return Money::parse(QString::fromLatin1(text)).value(); }
Qty Q(const char* text) { return Qty::parse(QString::fromLatin1(text)).value(); }

// Throws when the query returns no row, so a wrong fixture fails loudly instead of building a
// record from nothing.
db::Row one(const QString& sql, const QVariantList& params = {}) {
    db::Conn c = db::get_connection();
    auto row = c.query_one(sql, params);
    if (!row) throw std::runtime_error("no row");
    return *row;
}

class RecordsFromRows : public ShopTest {};

// A product's 0 low-stock alert reads as 5, a NULL is_active as true, and an empty base_unit as
// the default unit. Prices stored as doubles come back as the exact decimals that were written.
// category_name comes from the joined alias.
TEST_F(RecordsFromRows, ProductDefaultsAndJoinedCategoryName) {
    db::Conn c = db::get_connection();
    c.exec(
        QStringLiteral("INSERT INTO categories (uuid, name, color) VALUES ('c1', 'Drinks', '')"));
    c.exec(QStringLiteral(
        "INSERT INTO products (uuid, category_uuid, name, name_ar, price, cost, low_stock_alert,"
        " is_active, base_unit) VALUES ('p1', 'c1', 'Tea', '', 1.1, 0.35, 0, NULL, '')"));
    c.exec(
        QStringLiteral("INSERT INTO products (uuid, name, name_ar, price, low_stock_alert)"
                       " VALUES ('p2', 'Rice', 'أرز', 2.675, 12)"));

    const Product tea = Product::from_row(one(
        QStringLiteral("SELECT p.*, c.name AS category_name FROM products p"
                       " LEFT JOIN categories c ON c.uuid = p.category_uuid WHERE p.uuid='p1'")));
    EXPECT_EQ(tea.price, M("1.1"));
    EXPECT_EQ(tea.cost, M("0.35"));
    EXPECT_EQ(tea.low_stock_alert, 5);  // 0 reads as the default
    EXPECT_TRUE(tea.is_active);         // NULL reads as the default
    EXPECT_EQ(tea.base_unit, QStringLiteral("قطعة"));
    EXPECT_EQ(tea.category_name, QStringLiteral("Drinks"));
    // display_name returns name_ar when it is non-empty and otherwise falls back to name.
    EXPECT_EQ(tea.display_name(), QStringLiteral("Tea"));
    EXPECT_TRUE(tea.variants.isEmpty());
    EXPECT_FALSE(tea.sell_by_weight);

    const Product rice =
        Product::from_row(one(QStringLiteral("SELECT * FROM products WHERE uuid='p2'")));
    EXPECT_EQ(rice.display_name(), QStringLiteral("أرز"));
    EXPECT_EQ(rice.price, M("2.675"));
    EXPECT_EQ(rice.low_stock_alert, 12);
    // is_low_stock is true at or below the alert level, negative stock included; a single unit
    // above 12 is not low.
    EXPECT_TRUE(rice.is_low_stock(Q("12")));
    EXPECT_FALSE(rice.is_low_stock(Q("12.0001")));
    EXPECT_TRUE(rice.is_low_stock(Q("-3")));

    const Category drinks = Category::from_row(one(QStringLiteral("SELECT * FROM categories")));
    // An empty colour column reads as the default colour.
    EXPECT_EQ(drinks.color, QStringLiteral("#4F7EFF"));
}

TEST_F(RecordsFromRows, BranchUserAccountAndSaleReadTheirColumns) {
    db::Conn c = db::get_connection();
    const QString main = QString::fromLatin1(config::MAIN_BRANCH_UUID);
    c.exec(
        QStringLiteral("INSERT INTO users (uuid, branch_uuid, username, password_hash, full_name,"
                       " role) VALUES ('u1', ?, 'sara', 'x', 'Sara', 'manager')"),
        {main});
    c.exec(QStringLiteral("INSERT INTO sales (uuid, branch_uuid, user_uuid, sale_number, subtotal,"
                          " total_amount, status, points_earned) VALUES ('s1', ?, 'u1',"
                          " 'MAIN-2026-00001', 3.3, 3.3, '', 3.3)"),
           {main});

    // A query that names only some columns: the rest take their defaults.
    const Branch b = Branch::from_row(one(QStringLiteral("SELECT uuid, name, code FROM branches")));
    EXPECT_EQ(b.code, QStringLiteral("MAIN"));
    EXPECT_TRUE(b.is_active);
    EXPECT_EQ(b.phone, QString());

    const User u =
        User::from_row(one(QStringLiteral("SELECT u.*, b.name AS branch_name FROM users u"
                                          " LEFT JOIN branches b ON b.uuid = u.branch_uuid")));
    EXPECT_EQ(u.role, QStringLiteral("manager"));
    EXPECT_EQ(u.branch_uuid, main);
    EXPECT_FALSE(u.branch_name.isEmpty());

    // The cashier name comes from the joined alias, and an empty status reads as completed. A
    // points_earned value stored as the double 3.3 reads back as exactly Qty 3.3.
    const Sale s =
        Sale::from_row(one(QStringLiteral("SELECT s.*, u.full_name AS cashier_name FROM sales s"
                                          " LEFT JOIN users u ON u.uuid = s.user_uuid")));
    EXPECT_EQ(s.status, QStringLiteral("completed"));  // empty reads as the default
    EXPECT_EQ(s.total_amount, M("3.3"));
    EXPECT_EQ(s.points_earned, Q("3.3"));
    EXPECT_EQ(s.cashier_name, QStringLiteral("Sara"));
    EXPECT_EQ(s.customer_uuid, QString());
    EXPECT_TRUE(s.items.isEmpty());

    // The column is `type`; a query may also name it account_type.
    const Account cash =
        Account::from_row(one(QStringLiteral("SELECT * FROM accounts WHERE code = '1010'")));
    EXPECT_EQ(cash.account_type, QStringLiteral("asset"));
    const Account aliased = Account::from_row(one(QStringLiteral(
        "SELECT uuid, code, name, 'liability' AS account_type FROM accounts WHERE code = '1010'")));
    EXPECT_EQ(aliased.account_type, QStringLiteral("liability"));
}

// can(min) compares role levels in the order admin > manager > cashier, with viewer at the same
// level as an unknown role. For example, owner vs viewer is allowed, because both count 0, while
// viewer vs cashier is refused.
TEST(RecordsDerived, UserCanComparesRoleLevels) {
    struct Case {
        const char* role;
        const char* min_role;
        bool allowed;
    };
    const Case cases[] = {
        {"admin", "manager", true},   {"manager", "admin", false},
        {"cashier", "cashier", true}, {"cashier", "manager", false},
        {"viewer", "viewer", true},   {"viewer", "cashier", false},
        {"cashier", "owner", true},   // unknown minimum counts 0
        {"owner", "cashier", false},  // unknown role counts 0
        {"owner", "viewer", true},    {"", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " >= " + c.min_role);
        User u;
        u.role = QString::fromLatin1(c.role);
        EXPECT_EQ(u.can(QString::fromLatin1(c.min_role)), c.allowed);
    }
}

// Line amounts are kept at the currency's 3 decimals (rounded once from the
// exact product), so the rows that once showed a 4th decimal now end in 0.
TEST(RecordsDerived, CartItemSubtotalIsRoundedOnceToTheCurrencysDecimals) {
    struct Case {
        const char* price;
        const char* qty;
        const char* discount;
        const char* subtotal;
    };
    const Case cases[] = {
        {"1.1", "3", "0", "3.3000"},
        {"1.1", "3", "0.3", "3.0000"},
        {"2.675", "0.25", "0", "0.6690"},  // 0.66875: above the half, up
        {"0.333", "1.5", "0", "0.5000"},   // 0.4995: a tie, to the even digit
        {"12.345", "0.25", "0.0001", "3.0860"},
        {"9.995", "0.01", "0", "0.1000"},
        {"0.0714", "1.0014", "0", "0.0710"},  // 0.07149996: below the half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " x " + c.qty + " - " + c.discount);
        CartItem item;
        item.unit_price = M(c.price);
        item.quantity = Q(c.qty);
        item.discount = M(c.discount);
        EXPECT_EQ(item.subtotal().text(), QString::fromLatin1(c.subtotal));
    }
}

// An entry balances when debits and credits differ by less than 0.001: 0.0009 apart passes, and
// exactly 0.001 apart fails.
TEST(RecordsDerived, JournalEntryBalancesWithinAThousandth) {
    struct Case {
        const char* debit;
        const char* credit;
        bool balanced;
    };
    const Case cases[] = {
        {"10", "10", true},      {"10.0005", "10", true}, {"10", "10.0005", true},
        {"10.0009", "10", true}, {"10.001", "10", false}, {"10.002", "10", false},
        {"10", "10.002", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.debit) + " / " + c.credit);
        JournalEntry e;
        JournalLine dr;
        dr.debit = M(c.debit);
        JournalLine cr;
        cr.credit = M(c.credit);
        e.lines = {dr, cr};
        EXPECT_EQ(e.is_balanced(), c.balanced);
    }
    // Many small lines: exact sums, so a true balance stays one.
    JournalEntry many;
    // 3000 lines of 0.1 on each side sum exactly, so the entry balances. A single extra 0.001
    // debit is enough to unbalance it.
    for (int i = 0; i < 3000; ++i) {
        JournalLine dr;
        dr.debit = M("0.1");
        JournalLine cr;
        cr.credit = M("0.1");
        many.lines << dr << cr;
    }
    JournalLine off;
    off.debit = M("0.001");
    EXPECT_TRUE(many.is_balanced());
    many.lines << off;
    EXPECT_FALSE(many.is_balanced());
}

// owes_money() is true only for a negative balance. debt_amount() is minus the balance in that
// case and zero otherwise, down to a single unit.
TEST(RecordsDerived, CustomerDebtIsTheNegativePartOfTheBalance) {
    struct Case {
        const char* balance;
        bool owes;
        const char* debt;
    };
    const Case cases[] = {
        {"-12.5", true, "12.5"}, {"0", false, "0"}, {"3", false, "0"}, {"-0.0001", true, "0.0001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        Customer cu;
        cu.balance = M(c.balance);
        EXPECT_EQ(cu.owes_money(), c.owes);
        EXPECT_EQ(cu.debt_amount(), M(c.debt));
    }
}

}  // namespace
