// Sale numbers: per branch and year, every stored sale counted whatever its
// status, six digits past 99 999, and rows that do not follow the branch's
// numbering counted rather than trusted.

#include "modules/pos/pos_test_util.h"

namespace {

using namespace postest;

class SaleNumbering : public SaleTest {
protected:
    void SetUp() override {
        SaleTest::SetUp();
        tea = stocked(QStringLiteral("Tea"), "1000");
    }
    QString sell() {
        return pos::create_sale({line(tea, "1", "1")}, {pay("cash", "1")}).sale_number;
    }
    // Past sales written directly, as an older program or a bulk load would.
    static void past_sales(const QString& branch, int n, const QString& created_at,
                           const QString& prefix, int first = 1) {
        db::transaction([&](db::Conn& c) {
            db::Stmt s = c.prepare(QStringLiteral(
                "INSERT INTO sales (uuid, branch_uuid, sale_number, total_amount, created_at)"
                " VALUES (?, ?, ?, 1, ?)"));
            for (int i = first; i < first + n; ++i) {
                s.reset();
                s.bind_all(QVariantList{
                    db::new_uuid(), branch,
                    prefix + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), created_at});
                s.step();
            }
        });
    }
    QString tea;
};

TEST_F(SaleNumbering, EachBranchCountsItsOwnSalesOfTheYear) {
    {
        PinnedClock clock(QStringLiteral("2024-12-31T23:59:59"));
        EXPECT_EQ(sell(), QStringLiteral("MAIN-2024-00001"));
        EXPECT_EQ(sell(), QStringLiteral("MAIN-2024-00002"));
    }
    PinnedClock clock(QStringLiteral("2025-01-01T00:00:00"));
    EXPECT_EQ(sell(), QStringLiteral("MAIN-2025-00001"));
    EXPECT_EQ(sell(), QStringLiteral("MAIN-2025-00002"));
    const QString b2 = add_branch(QStringLiteral("B2"));
    db::transaction([&](db::Conn& c) {
        inventory::_delta(c, tea, QString(), b2, q("5"), QStringLiteral("adjustment"));
    });
    testsupport::login_as(QStringLiteral("cashier"), b2);
    EXPECT_EQ(sell(), QStringLiteral("B2-2025-00001"));
    testsupport::logout();
    EXPECT_EQ(sell(), QStringLiteral("MAIN-2025-00003"));
}

TEST_F(SaleNumbering, VoidedAndDeletedSalesStillCount) {
    PinnedClock clock(QStringLiteral("2025-06-01T12:00:00"));
    sell();
    sell();
    db::transaction([](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE sales SET status = 'voided' WHERE sale_number LIKE '%1'"));
        c.exec(QStringLiteral("UPDATE sales SET is_deleted = 1 WHERE sale_number LIKE '%2'"));
    });
    EXPECT_EQ(sell(), QStringLiteral("MAIN-2025-00003"));
}

TEST_F(SaleNumbering, PastTheFiveDigitsTheCountGoesOnWithSix) {
    PinnedClock clock(QStringLiteral("2025-06-01T12:00:00"));
    past_sales(kMain, 99998, QStringLiteral("2025-02-01T08:00:00"), QStringLiteral("MAIN-2025-"));
    EXPECT_EQ(sell(), QStringLiteral("MAIN-2025-99999"));
    EXPECT_EQ(sell(), QStringLiteral("MAIN-2025-100000"));
    EXPECT_EQ(sell(), QStringLiteral("MAIN-2025-100001"));
}

TEST_F(SaleNumbering, RowsOutsideTheBranchsNumberingAreCounted) {
    PinnedClock clock(QStringLiteral("2025-06-01T12:00:00"));
    // Imported rows whose numbers follow another scheme: the count decides.
    past_sales(kMain, 3, QStringLiteral("2025-05-01T08:00:00"), QStringLiteral("OLD-"));
    EXPECT_EQ(sell(), QStringLiteral("MAIN-2025-00004"));
}

TEST_F(SaleNumbering, AClockSetBackDoesNotReuseANumber) {
    for (const char* at : {"2025-06-01T10:00:00", "2025-06-01T11:00:00", "2025-06-01T09:00:00"}) {
        PinnedClock clock(QString::fromLatin1(at));
        sell();
    }
    // The sale stamped latest is no longer the last one numbered; the number
    // after it is taken, so the rows are counted.
    PinnedClock clock(QStringLiteral("2025-06-01T09:30:00"));
    EXPECT_EQ(sell(), QStringLiteral("MAIN-2025-00004"));
}

TEST_F(SaleNumbering, ANumberTakenOutsideTheBranchIsRefusedWithAMessage) {
    PinnedClock clock(QStringLiteral("2025-06-01T12:00:00"));
    const QString b2 = add_branch(QStringLiteral("B2"));
    // Another branch holds the number this branch's count leads to.
    past_sales(b2, 1, QStringLiteral("2025-05-01T08:00:00"), QStringLiteral("MAIN-2025-"));
    EXPECT_EQ(message_of([&] { sell(); }),
              QStringLiteral("تعذّر ترقيم البيع: الرقم MAIN-2025-00001 مستخدم / The sale could not"
                             " be numbered: MAIN-2025-00001 is already in use"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sales")), 1);
    EXPECT_EQ(inventory::get_stock(tea), q("1000"));
}

}  // namespace
