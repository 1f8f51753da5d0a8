// Sales from other processes: a till killed in the middle of selling leaves
// only whole sales behind, and two tills selling at once on one database
// number their sales without a gap or a duplicate and keep the stock exact.

#include "modules/pos/pos_test_util.h"

#include "core/config.h"
#include "support/child_process.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <random>

namespace {

using namespace postest;

// Sells the same three-line cart again and again: args are the base folder,
// the three products, the customer (or "-"), how many sales (0: until killed)
// and the start file to wait for (or "-").
int sell_loop(const QStringList& args) {
    // The base folder is set first so the child opens the same database as the test that started
    // it.
    config::set_base_dir(args.at(0));
    const QString customer = args.at(4) == QLatin1String("-") ? QString() : args.at(4);
    const int wanted = args.at(5).toInt();
    // Waiting for the start file lets two children begin selling at the same moment.
    if (args.at(6) != QLatin1String("-"))
        while (!QFileInfo::exists(args.at(6))) QThread::msleep(1);
    QList<pos::CartLine> cart;
    // Per sale the three products take 1, 2 and 0.5; the fractional line checks that stock and
    // movements keep non-whole quantities.
    const char* quantities[] = {"1", "2", "0.5"};
    for (int i = 0; i < 3; ++i) {
        const auto p = inventory::get_product(args.at(1 + i));
        if (!p) return 2;
        cart.append(pos::CartLine::of(*p, q(quantities[i]), p->price));
    }
    int sold = 0;
    try {
        // With wanted at 0 the loop only ends when the process is killed.
        while (wanted == 0 || sold < wanted) {
            const Money total = pos::compute_totals(cart, Money(), Rate()).total;
            pos::create_sale(cart, {{QStringLiteral("cash"), total}}, {.customer_uuid = customer});
            // "selling" is printed once the first sale has returned, so the parent knows at least
            // one sale is stored before it kills the child.
            if (++sold == 1 && wanted == 0) {
                std::printf("selling\n");
                std::fflush(stdout);
            }
        }
    } catch (const std::exception& e) {
        std::printf("failed after %d: %s\n", sold, e.what());
        std::fflush(stdout);
        return 1;
    }
    std::printf("sold %d\n", sold);
    std::fflush(stdout);
    return 0;
}

const bool kSeller = testsupport::register_child_task("sell_loop", sell_loop);

// Sells one product again and again with a coupon: args are the base folder,
// the product, the coupon code, how many sales and the start file to wait
// for. Prints how many of its sales the coupon went to.
int sell_with_coupon(const QStringList& args) {
    // The till passes the code as "seven" while the coupon is stored as "SEVEN", so a count of 7
    // also needs the lookup to ignore letter case.
    config::set_base_dir(args.at(0));
    const auto p = inventory::get_product(args.at(1));
    if (!p) return 2;
    const int wanted = args.at(3).toInt();
    while (!QFileInfo::exists(args.at(4))) QThread::msleep(1);
    int with_coupon = 0;
    try {
        for (int i = 0; i < wanted; ++i) {
            const Sale s =
                pos::create_sale({pos::CartLine::of(*p, Qty::whole(1), p->price)},
                                 {{QStringLiteral("cash"), p->price}}, {.coupon_code = args.at(2)});
            // Only the coupon gives a discount here, so a non-zero discount marks a sale the
            // coupon went to.
            if (!s.discount_amount.is_zero()) ++with_coupon;
        }
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        std::fflush(stdout);
        return 1;
    }
    std::printf("coupon %d\n", with_coupon);
    std::fflush(stdout);
    return 0;
}

const bool kCouponSeller = testsupport::register_child_task("sell_with_coupon", sell_with_coupon);

// Three products, each stocked with 100000, shared by every child process through the base folder.
class SaleProcesses : public SaleTest {
protected:
    void SetUp() override {
        SaleTest::SetUp();
        for (const char* name : {"A", "B", "C"})
            products << stocked(QString::fromLatin1(name), "100000", "3", "1");
    }
    // The order matches what sell_loop reads: base folder, the three products, customer, wanted
    // count, start file.
    QStringList args(const QString& customer, int wanted, const QString& go) const {
        return QStringList{shop->base_dir()} + products +
               QStringList{customer, QString::number(wanted), go};
    }
    // Every product's stock is its opening stock less what the stored lines
    // took, and its movements add up to it.
    void expect_stock_matches_the_sales() const {
        for (const QString& p : products) {
            SCOPED_TRACE(p.toStdString());
            const Qty sold = qty_at(
                QStringLiteral("SELECT total(quantity) FROM sale_items WHERE product_uuid = ?"),
                {p});
            EXPECT_EQ(inventory::get_stock(p), q("100000") - sold);
            EXPECT_EQ(qty_at(QStringLiteral("SELECT total(quantity) FROM stock_movements"
                                            " WHERE product_uuid = ?"),
                             {p}),
                      inventory::get_stock(p));
        }
    }
    QStringList products;
};

// Five rounds on one database, each killed between 0 and 400 ms after its first sale, so the kill
// lands at a different point of a sale each time.
TEST_F(SaleProcesses, ATillKilledWhileSellingLeavesOnlyWholeSales) {
    const QString salem = customer(QStringLiteral("Salem"));
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_ms(0, 400);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        auto child = testsupport::start_child("sell_loop", args(salem, 0, QStringLiteral("-")));
        ASSERT_TRUE(child->waitForStarted(10000));
        QByteArray out;
        while (!out.contains("selling") && child->waitForReadyRead(10000))
            out += child->readAllStandardOutput();
        ASSERT_TRUE(out.contains("selling")) << out.constData();
        QThread::msleep(static_cast<unsigned long>(delay_ms(random)));
        child->kill();  // SIGKILL: no destructor, no rollback, no flush
        ASSERT_TRUE(child->waitForFinished(10000));
    }

    db::Conn c = db::get_connection();
    // The killed writers must not have left the database file damaged.
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const qint64 sales = count(QStringLiteral("SELECT count(*) FROM sales"));
    // Each round stored at least one sale before "selling" was printed, so five rounds give at
    // least five.
    EXPECT_GE(sales, 5);
    // Every stored sale has all of its rows; nothing points at a sale that is not there.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT count(*) FROM sales s WHERE"
                  " (SELECT count(*) FROM sale_items i WHERE i.sale_uuid = s.uuid) != 3"
                  " OR (SELECT count(*) FROM payments p WHERE p.sale_uuid = s.uuid) != 1"
                  " OR (SELECT count(*) FROM stock_movements m WHERE m.reference_uuid = s.uuid"
                  "     AND m.movement_type = 'sale') != 3"
                  " OR (SELECT count(*) FROM points_log l WHERE l.sale_uuid = s.uuid) != 1")),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM stock_movements WHERE movement_type ="
                                   " 'sale' AND reference_uuid NOT IN (SELECT uuid FROM sales)")),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sale_items WHERE sale_uuid NOT IN"
                                   " (SELECT uuid FROM sales)")),
              0);
    expect_stock_matches_the_sales();
    // Points earned by a sale that was cut off must not reach the customer: the balance equals the
    // points the stored sales record.
    EXPECT_EQ(
        qty_at(QStringLiteral("SELECT loyalty_points FROM customers WHERE uuid = ?"), {salem}),
        qty_at(QStringLiteral("SELECT total(points_earned) FROM sales")));
    // Numbered 1..n without a gap: a killed sale used up no number.
    EXPECT_EQ(count(QStringLiteral("SELECT max(CAST(substr(sale_number, 11) AS INTEGER)) FROM"
                                   " sales")),
              sales);
}

// Two tills sell 200 sales each on one database, both released by the same start file.
TEST_F(SaleProcesses, TwoTillsSellingAtOnceNumberEverySaleOnceAndKeepTheStockExact) {
    QTemporaryDir work;
    const QString go = work.filePath(QStringLiteral("go"));
    auto a = testsupport::start_child("sell_loop", args(QStringLiteral("-"), 200, go));
    auto b = testsupport::start_child("sell_loop", args(QStringLiteral("-"), 200, go));
    ASSERT_TRUE(a->waitForStarted(10000));
    ASSERT_TRUE(b->waitForStarted(10000));
    // The pause gives both children time to start before the start file appears.
    QThread::msleep(200);
    QFile start(go);
    ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    start.close();
    ASSERT_TRUE(a->waitForFinished(120000));
    ASSERT_TRUE(b->waitForFinished(120000));
    EXPECT_EQ(QString::fromUtf8(a->readAll()).trimmed(), QStringLiteral("sold 200"));
    EXPECT_EQ(QString::fromUtf8(b->readAll()).trimmed(), QStringLiteral("sold 200"));

    // The expected set is MAIN-year-00001 to 00400, with the year taken from the first row's
    // created_at.
    const db::Rows numbers = rows(QStringLiteral("SELECT sale_number, created_at FROM sales"));
    ASSERT_EQ(numbers.size(), 400u);
    QSet<QString> seen;
    for (const db::Row& r : numbers) seen.insert(r.text(0));
    QSet<QString> expected;
    for (int i = 1; i <= 400; ++i)
        expected.insert(QStringLiteral("MAIN-%1-%2")
                            .arg(numbers[0].text(1).left(4))
                            .arg(i, 5, 10, QLatin1Char('0')));
    EXPECT_EQ(seen, expected);
    expect_stock_matches_the_sales();
    // 100000 − 400 sales × 2 of the second product = 99200.
    EXPECT_EQ(inventory::get_stock(products[1]), q("99200"));
}

// A coupon capped at 7 uses, offered on all 40 sales (20 per till) at once. The tills' reports,
// the sales tied to it, the discounted sales and used_count must all come to 7.
TEST_F(SaleProcesses, ACouponOfSevenUsesSoldByTwoTillsAtOnceGoesToExactlySevenSales) {
    const QString coupon = crm::add_coupon({.code = QStringLiteral("SEVEN"),
                                            .discount_type = QStringLiteral("fixed"),
                                            .discount_value = m("1"),
                                            .max_uses = 7});
    QTemporaryDir work;
    const QString go = work.filePath(QStringLiteral("go"));
    const QStringList till_args{shop->base_dir(), products[0], QStringLiteral("seven"),
                                QStringLiteral("20"), go};
    auto a = testsupport::start_child("sell_with_coupon", till_args);
    auto b = testsupport::start_child("sell_with_coupon", till_args);
    ASSERT_TRUE(a->waitForStarted(10000));
    ASSERT_TRUE(b->waitForStarted(10000));
    QThread::msleep(200);
    QFile start(go);
    ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    start.close();
    ASSERT_TRUE(a->waitForFinished(120000));
    ASSERT_TRUE(b->waitForFinished(120000));

    int reported = 0;
    for (auto* till : {a.get(), b.get()}) {
        const QString out = QString::fromUtf8(till->readAll()).trimmed();
        ASSERT_TRUE(out.startsWith(QStringLiteral("coupon "))) << out.toStdString();
        reported += out.section(QLatin1Char(' '), 1).toInt();
    }
    EXPECT_EQ(reported, 7);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sales")), 40);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sales WHERE coupon_uuid = ?"), {coupon}),
              7);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sales WHERE discount_amount > 0")), 7);
    EXPECT_EQ(count(QStringLiteral("SELECT used_count FROM coupons WHERE uuid = ?"), {coupon}), 7);
}

}  // namespace
