// The reports over a small shop rung up through the real sale, return and
// void services, every figure worked out by hand below. Tripoli is two hours
// ahead of UTC all year, so the local 15 June runs from 2026-06-14T22:00Z to
// 2026-06-15T22:00Z.
//
// Products (price / cost): tea 10 / 4, sugar 25 / 15, salt 2 / 1 (never
// sold), pepper 3 / 2 (its one unit sold), coffee 8 / 5 (sold last month).
//
//   S1 14T22:30Z (local 15th 00:30) manager, MAIN: 2 tea + 1 sugar = 45,
//      discount 5, tax 10 % of 40 = 4, total 44, paid 50 cash (6 change)
//   S7 15T07:00Z cashier, B2: 4 tea = 40 cash
//   S2 15T08:00Z MAIN: 1 sugar = 25 card
//   S3 15T09:00Z MAIN: 2 tea = 20 cash; 09:30 one tea returned (10), 10:00 voided
//   S6 15T11:00Z MAIN: 2 sugar = 50 cash; 12:00 one sugar returned (25)
//   S4 15T21:30Z (local 23:30) MAIN: 1 tea = 10 cash
//   S5 15T22:30Z (local 16th 00:30) MAIN: 1 tea + 1 pepper = 13 cash
//   S8 2026-07-19T09:00Z MAIN: 1 coffee = 8 cash
//
// MAIN on the local 15th: S1, S2, S6, S4 (S3 is voided and its return with it,
// S5 is the 16th): 4 sales, revenue 44 + 25 + 50 + 10 = 129, discount 5, tax 4,
// refunds 25, net 104; sold cost 2×4 + 15 + 15 + 2×15 + 4 = 72, back with the
// return 15, cost 57; profit 47, margin 47 / 104 = 45.19 %.

#include "modules/reports/reports.h"
#include "modules/reports/reports_export.h"

#include "core/errors.h"
#include "modules/debts/debts.h"
#include "modules/hr/branches.h"
#include "modules/pos/pos_test_util.h"
#include "modules/spreadsheet/xlsx_reader.h"
#include "support/people.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace postest;

const QString kMain = QStringLiteral("00000000-0000-0000-0000-000000000001");
const QString kDay = QStringLiteral("2026-06-15");

QString sell(const char* utc, const QList<pos::CartLine>& cart, const QList<PaymentLine>& pays,
             const pos::SaleOptions& options = {}) {
    const PinnedClock at(QString::fromLatin1(utc));
    return pos::create_sale(cart, pays, options).uuid;
}

QString item_of(const QString& sale, const QString& product) {
    return db::get_connection()
        .scalar(
            QStringLiteral("SELECT uuid FROM sale_items WHERE sale_uuid = ? AND product_uuid = ?"),
            {sale, product})
        .toString();
}

void give_back(const char* utc, const QString& sale, const QString& product, const char* qty) {
    const PinnedClock at(QString::fromLatin1(utc));
    pos::create_return(sale, {{item_of(sale, product), q(qty)}});
}

class Reports : public SaleTest {
protected:
    void SetUp() override {
        SaleTest::SetUp();
        manager = testsupport::login_as(QStringLiteral("manager"), kMain);
        b2 = hr::add_branch(QStringLiteral("Branch 2"), QStringLiteral("B2"),
                            QStringLiteral("الفرع الثاني"));
        b3 = hr::add_branch(QStringLiteral("Branch 3"), QStringLiteral("B3"));
        const QString closed = hr::add_branch(QStringLiteral("Closed"), QStringLiteral("B4"));
        hr::update_branch(closed, QStringLiteral("Closed"), {}, {}, {}, false);

        tea = stocked(QStringLiteral("شاي"), "100", "10", "4");
        sugar = stocked(QStringLiteral("سكر"), "50", "25", "15");
        salt = stocked(QStringLiteral("ملح"), "3", "2", "1");
        pepper = stocked(QStringLiteral("فلفل"), "1", "3", "2");
        coffee = stocked(QStringLiteral("قهوة"), "10", "8", "5");
        // Neither an inactive nor a deleted product is stock to value.
        const QString old = stocked(QStringLiteral("قديم"), "5", "9", "9");
        db::get_connection().exec(
            QStringLiteral("UPDATE products SET is_active = 0 WHERE uuid = ?"), {old});
        inventory::delete_product(stocked(QStringLiteral("محذوف"), "5", "9", "9"));
        inventory::adjust_stock(tea, q("10"), b2);

        const QString s1 =
            sell("2026-06-14T22:30:00", {line(tea, "2", "10"), line(sugar, "1", "25")},
                 {pay("cash", "50")}, {.discount_amount = m("5"), .tax_rate = Rate::whole(10)});
        ASSERT_EQ(money_at(QStringLiteral("SELECT total_amount FROM sales WHERE uuid = ?"), {s1}),
                  m("44"));
        sell("2026-06-15T08:00:00", {line(sugar, "1", "25")}, {pay("card", "25")});
        const QString s3 = sell("2026-06-15T09:00:00", {line(tea, "2", "10")}, {pay("cash", "20")});
        give_back("2026-06-15T09:30:00", s3, tea, "1");
        {
            const PinnedClock at(QStringLiteral("2026-06-15T10:00:00"));
            pos::void_sale(s3);
        }
        const QString s6 =
            sell("2026-06-15T11:00:00", {line(sugar, "2", "25")}, {pay("cash", "50")});
        give_back("2026-06-15T12:00:00", s6, sugar, "1");
        sell("2026-06-15T21:30:00", {line(tea, "1", "10")}, {pay("cash", "10")});
        sell("2026-06-15T22:30:00", {line(tea, "1", "10"), line(pepper, "1", "3")},
             {pay("cash", "13")});
        sell("2026-07-19T09:00:00", {line(coffee, "1", "8")}, {pay("cash", "8")});

        cashier = testsupport::login_as(QStringLiteral("cashier"), b2);
        sell("2026-06-15T07:00:00", {line(tea, "4", "10")}, {pay("cash", "40")});
    }

    const testsupport::LocalZone zone{"Africa/Tripoli"};
    User manager, cashier;
    QString b2, b3, tea, sugar, salt, pepper, coffee;
};

TEST_F(Reports, SummaryOfLocalDaysBranchesVoidsAndReturns) {
    struct Case {
        const char* what;
        QString from, to;
        reports::Branch branch;
        int sales;
        const char *revenue, *discounts, *taxes, *refunds, *net, *sold_cost, *returned_cost, *cogs,
            *profit, *margin;
    };
    const QString all;  // every branch
    const Case cases[] = {
        {"main, the 15th", kDay, kDay, kMain, 4, "129", "5", "4", "25", "104", "72", "15", "57",
         "47", "45.19"},
        // + S7: 40 revenue, 16 cost; 71 / 144 = 49.305 %.
        {"every branch, the 15th", kDay, kDay, all, 5, "169", "5", "4", "25", "144", "88", "15",
         "73", "71", "49.31"},
        {"the second branch", kDay, kDay, b2, 1, "40", "0", "0", "0", "40", "16", "0", "16", "24",
         "60"},
        // S1 is stored on the 14th (UTC) but was rung up on the local 15th.
        {"the 14th: nothing, margin 0", QStringLiteral("2026-06-14"), QStringLiteral("2026-06-14"),
         kMain, 0, "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
        // S5 at 22:30Z is the local 16th: 10 + 3, costs 4 + 2.
        {"the 16th", QStringLiteral("2026-06-16"), QStringLiteral("2026-06-16"), kMain, 1, "13",
         "0", "0", "0", "13", "6", "0", "6", "7", "53.85"},
        {"a month: S1 S2 S6 S4 S5 S8", QStringLiteral("2026-06-01"), QStringLiteral("2026-07-31"),
         kMain, 6, "150", "5", "4", "25", "125", "83", "15", "68", "57", "45.6"},
        {"an end before the start", kDay, QStringLiteral("2026-06-14"), kMain, 0, "0", "0", "0",
         "0", "0", "0", "0", "0", "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = reports::period_summary(c.from, c.to, c.branch);
        EXPECT_EQ(s.date_from, c.from);
        EXPECT_EQ(s.total_sales, c.sales);
        EXPECT_EQ(s.revenue, m(c.revenue));
        EXPECT_EQ(s.discounts, m(c.discounts));
        EXPECT_EQ(s.taxes, m(c.taxes));
        EXPECT_EQ(s.refunds, m(c.refunds));
        EXPECT_EQ(s.net_revenue, m(c.net));
        EXPECT_EQ(s.sold_cost, m(c.sold_cost));
        EXPECT_EQ(s.returned_cost, m(c.returned_cost));
        EXPECT_EQ(s.cogs, m(c.cogs));
        EXPECT_EQ(s.gross_profit, m(c.profit));
        EXPECT_EQ(s.margin_pct, *Rate::parse(QString::fromLatin1(c.margin)));
    }

    // Without a branch: the session's (the cashier's B2), then every branch
    // once nobody is signed in.
    EXPECT_EQ(reports::period_summary(kDay, kDay).revenue, m("40"));
    testsupport::logout();
    EXPECT_EQ(reports::period_summary(kDay, kDay).revenue, m("169"));
}

TEST_F(Reports, RefusesDatesItCannotRead) {
    for (const char* bad : {"15/06/2026", "2026-13-01", "", "2026-06-15'; DROP TABLE sales; --"}) {
        SCOPED_TRACE(bad);
        const QString text = QString::fromLatin1(bad);
        EXPECT_THROW(reports::period_summary(text, kDay, kMain), AppError);
        EXPECT_THROW(reports::top_products(kDay, text, kMain), AppError);
        EXPECT_THROW(reports::sales_by_hour(text, kMain), AppError);
    }
    EXPECT_EQ(message_of([] { reports::sales_by_branch(QStringLiteral("x"), kDay); }),
              QStringLiteral("تاريخ غير صالح: x / Invalid date: x"));
    EXPECT_EQ(reports::period_summary(kDay, kDay, kMain).total_sales, 4);  // still there
}

TEST_F(Reports, BestSellersNetOfTheirReturns) {
    // MAIN: sugar 1 + 1 + 2 − 1 returned = 3 for 25 + 25 + 50 − 25 = 75 at
    // 15 each = 45; tea 2 + 1 = 3 for 30 at 4 = 12. Same quantity: the larger
    // revenue first.
    auto top = reports::top_products(kDay, kDay, kMain);
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0].product_uuid, sugar);
    EXPECT_EQ(top[0].product_name, QStringLiteral("سكر"));
    EXPECT_EQ(top[0].total_qty, q("3"));
    EXPECT_EQ(top[0].total_revenue, m("75"));
    EXPECT_EQ(top[0].total_cost, m("45"));
    EXPECT_EQ(top[0].gross_profit, m("30"));
    EXPECT_EQ(top[1].product_name, QStringLiteral("شاي"));
    EXPECT_EQ(top[1].total_qty, q("3"));
    EXPECT_EQ(top[1].total_revenue, m("30"));
    EXPECT_EQ(top[1].gross_profit, m("18"));

    ASSERT_EQ(reports::top_products(kDay, kDay, kMain, 1).size(), 1);
    EXPECT_TRUE(reports::top_products(kDay, kDay, kMain, 0).isEmpty());

    // Every branch: B2's four teas put tea first.
    top = reports::top_products(kDay, kDay, QString());
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0].product_uuid, tea);
    EXPECT_EQ(top[0].total_qty, q("7"));
    EXPECT_EQ(top[0].total_revenue, m("70"));
    EXPECT_EQ(top[0].total_cost, m("28"));

    // A product sold before the range and returned in it shows what it gave
    // back, under its catalogue name.
    give_back("2026-06-20T10:00:00",
              db::get_connection()
                  .scalar(QStringLiteral("SELECT uuid FROM sales WHERE"
                                         " created_at = '2026-06-15T22:30:00'"))
                  .toString(),
              pepper, "1");
    // The return belongs to the sale's branch, whoever took it.
    top = reports::top_products(QStringLiteral("2026-06-20"), QStringLiteral("2026-06-20"), kMain);
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top[0].product_name, QStringLiteral("فلفل"));
    EXPECT_EQ(top[0].total_qty, q("-1"));
    EXPECT_EQ(top[0].total_revenue, m("-3"));
    EXPECT_EQ(top[0].gross_profit, m("-1"));
}

TEST_F(Reports, CashiersMethodsAndBranches) {
    const auto cashiers = reports::sales_by_cashier(kDay, kDay, QString());
    ASSERT_EQ(cashiers.size(), 2);
    EXPECT_EQ(cashiers[0].uuid, manager.uuid);
    EXPECT_EQ(cashiers[0].full_name, manager.full_name);
    EXPECT_EQ(cashiers[0].total_sales, 4);
    EXPECT_EQ(cashiers[0].revenue, m("129"));
    EXPECT_EQ(cashiers[0].avg_sale, m("32.25"));
    EXPECT_EQ(cashiers[0].total_discounts, m("5"));
    EXPECT_EQ(cashiers[1].uuid, cashier.uuid);
    EXPECT_EQ(cashiers[1].revenue, m("40"));
    EXPECT_EQ(cashiers[1].avg_sale, m("40"));
    EXPECT_EQ(reports::sales_by_cashier(kDay, kDay, b3).size(), 0);

    // Cash is what the drawer kept: S1's 50 less its 6 change, S6's 50, S4's 10.
    const auto methods = reports::payment_breakdown(kDay, kDay, kMain);
    ASSERT_EQ(methods.size(), 2);
    EXPECT_EQ(methods[0].method, QStringLiteral("cash"));
    EXPECT_EQ(methods[0].count, 3);
    EXPECT_EQ(methods[0].total, m("104"));
    EXPECT_EQ(methods[1].method, QStringLiteral("card"));
    EXPECT_EQ(methods[1].count, 1);
    EXPECT_EQ(methods[1].total, m("25"));

    // Every active branch, B3 with nothing; the closed B4 not at all.
    const auto branches = reports::sales_by_branch(kDay, kDay);
    ASSERT_EQ(branches.size(), 3);
    EXPECT_EQ(branches[0].uuid, kMain);
    EXPECT_EQ(branches[0].total_sales, 4);
    EXPECT_EQ(branches[0].revenue, m("129"));
    EXPECT_EQ(branches[1].branch_name, QStringLiteral("الفرع الثاني"));
    EXPECT_EQ(branches[1].code, QStringLiteral("B2"));
    EXPECT_EQ(branches[1].revenue, m("40"));
    EXPECT_EQ(branches[2].branch_name, QStringLiteral("Branch 3"));
    EXPECT_EQ(branches[2].total_sales, 0);
    EXPECT_EQ(branches[2].revenue, Money());
}

TEST_F(Reports, StockValueOfTheBranch) {
    // MAIN: tea 100 − 2 − 2 + 2 (the return and the void) − 1 − 1 = 96,
    // sugar 50 − 1 − 1 − 2 + 1 = 47, salt 3, pepper 0, coffee 9.
    const auto v = reports::inventory_valuation(kMain);
    EXPECT_EQ(v.product_count, 5);
    EXPECT_EQ(v.cost_value, m("1137"));    // 384 + 705 + 3 + 0 + 45
    EXPECT_EQ(v.retail_value, m("2213"));  // 960 + 1175 + 6 + 0 + 72
    EXPECT_EQ(v.potential_profit, m("1076"));
    EXPECT_EQ(v.low_stock_count, 2);  // salt 3 and pepper 0, at or below 5

    const auto other = reports::inventory_valuation(b2);  // tea 10 − 4
    EXPECT_EQ(other.product_count, 1);
    EXPECT_EQ(other.cost_value, m("24"));
    EXPECT_EQ(reports::inventory_valuation(b3).product_count, 0);
}

TEST_F(Reports, SlowMoversOverEveryBranch) {
    // Today is the local 20 July: the cutoff is the local 20 June. Coffee sold
    // yesterday; pepper has nothing left.
    const PinnedClock now(QStringLiteral("2026-07-20T10:00:00"));
    const auto slow = reports::slow_movers();
    ASSERT_EQ(slow.size(), 3);
    EXPECT_EQ(slow[0].product_uuid, tea);
    EXPECT_EQ(slow[0].stock, q("102"));  // 96 in MAIN, 6 in B2
    EXPECT_EQ(slow[0].last_sale_at, QStringLiteral("2026-06-15T22:30:00"));
    EXPECT_EQ(slow[0].days_without_sale, 34);
    EXPECT_EQ(slow[0].stock_value, m("408"));
    EXPECT_EQ(slow[1].product_uuid, sugar);
    EXPECT_EQ(slow[1].last_sale_at, QStringLiteral("2026-06-15T11:00:00"));
    EXPECT_EQ(slow[2].product_uuid, salt);
    EXPECT_TRUE(slow[2].last_sale_at.isEmpty());
    EXPECT_EQ(slow[2].days_without_sale, reports::NEVER_SOLD_DAYS);
    EXPECT_EQ(slow[2].stock_value, m("3"));

    EXPECT_EQ(reports::slow_movers(30, 1).size(), 1);
    // Over 40 days nothing sold on the 15th is slow yet; salt never sold.
    const auto strict = reports::slow_movers(40);
    ASSERT_EQ(strict.size(), 1);
    EXPECT_EQ(strict[0].product_uuid, salt);
}

TEST_F(Reports, SalesOfEachLocalDayAndHour) {
    const auto days =
        reports::sales_by_day(QStringLiteral("2026-06-14"), QStringLiteral("2026-06-16"), kMain);
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].day, QDate(2026, 6, 14));
    EXPECT_EQ(days[0].count, 0);
    EXPECT_EQ(days[1].count, 4);
    EXPECT_EQ(days[1].revenue, m("129"));
    EXPECT_EQ(days[2].revenue, m("13"));

    const auto hours = reports::sales_by_hour(kDay, kMain);
    ASSERT_EQ(hours.size(), 24);
    Money sum;
    for (const auto& h : hours) sum += h.revenue;
    EXPECT_EQ(sum, m("129"));
    EXPECT_EQ(hours[0].revenue, m("44"));   // S1 at 00:30 local
    EXPECT_EQ(hours[10].revenue, m("25"));  // S2
    EXPECT_EQ(hours[11].revenue, Money());  // S3 was voided
    EXPECT_EQ(hours[13].revenue, m("50"));  // S6
    EXPECT_EQ(hours[23].revenue, m("10"));  // S4
    EXPECT_EQ(hours[23].hour, 23);
}

reports::ExportTexts export_texts() {
    return {.best_sellers = QStringLiteral("الأكثر مبيعاً"),
            .best_sellers_headers = {"product", "qty", "revenue", "cost", "profit"},
            .net_profit = QStringLiteral("Net profit: by product [%]"),
            .net_profit_headers = {"product", "revenue", "cost", "profit", "margin"},
            .cashiers = QStringLiteral("Cashiers"),
            .cashiers_headers = {"cashier", "sales", "revenue", "average", "discounts"},
            .debts = QStringLiteral("Debts"),
            .debts_headers = {"name", "type", "amount", "paid", "remaining", "due", "status"},
            .customer = QStringLiteral("customer"),
            .supplier = QStringLiteral("supplier")};
}

// Every sheet as rows of cell texts.
QMap<QString, QList<QStringList>> read_back(const QString& path) {
    spreadsheet::XlsxReader in(path);
    QMap<QString, QList<QStringList>> out;
    for (const QString& sheet : in.sheet_names()) {
        QList<QStringList>& rows = out[sheet];
        in.read_sheet(sheet, [&](const spreadsheet::SheetRow& r) {
            QStringList cells;
            for (const QVariant& v : r.cells) cells << spreadsheet::cell_text(v);
            rows << cells;
            return true;
        });
    }
    return out;
}

TEST_F(Reports, WorkbookOfFourSheetsAndWithoutTheOnesThatCannotBeRead) {
    testsupport::login_as(QStringLiteral("manager"), kMain);
    {
        const PinnedClock at(QStringLiteral("2026-06-16T09:00:00"));
        debts::create_debt({.party_name = QStringLiteral("سالم"),
                            .amount = m("100"),
                            .due_date = QStringLiteral("2026-07-01"),
                            .paid_now = m("40")});
    }
    {
        // The newest is listed first.
        const PinnedClock at(QStringLiteral("2026-06-16T10:00:00"));
        debts::create_debt({.party_name = QStringLiteral("Supplier Co"),
                            .amount = m("70.5"),
                            .debt_type = QStringLiteral("payable")});
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reports.xlsx"));

    const auto r = reports::export_workbook(path, kDay, kDay, kMain, export_texts());
    EXPECT_TRUE(r.skipped.isEmpty()) << r.skipped.join(u'|').toStdString();
    // A name with characters the format refuses is written with them replaced.
    const QStringList names{QStringLiteral("الأكثر مبيعاً"),
                            QStringLiteral("Net profit_ by product _%_"),
                            QStringLiteral("Cashiers"), QStringLiteral("Debts")};
    EXPECT_EQ(r.written, names);
    auto book = read_back(path);
    EXPECT_EQ(book.keys().size(), 4);  // no empty first sheet left behind
    EXPECT_EQ(book[names[0]], (QList<QStringList>{{"product", "qty", "revenue", "cost", "profit"},
                                                  {QStringLiteral("سكر"), "3", "75", "45", "30"},
                                                  {QStringLiteral("شاي"), "3", "30", "12", "18"}}));
    // Margins: 30 / 75 = 40 %, 18 / 30 = 60 %.
    EXPECT_EQ(book[names[1]].at(1), (QStringList{QStringLiteral("سكر"), "75", "45", "30", "40"}));
    EXPECT_EQ(book[names[1]].at(2), (QStringList{QStringLiteral("شاي"), "30", "12", "18", "60"}));
    EXPECT_EQ(book[names[2]].at(1), (QStringList{manager.full_name, "4", "129", "32.25", "5"}));
    ASSERT_EQ(book[names[3]].size(), 3);
    EXPECT_EQ(book[names[3]].at(1),
              (QStringList{"Supplier Co", "supplier", "70.5", "0", "70.5", "", "open"}));
    EXPECT_EQ(book[names[3]].at(2), (QStringList{QStringLiteral("سالم"), "customer", "100", "40",
                                                 "60", "2026-07-01", "partial"}));

    // Debts that cannot be read: the other three sheets are still written.
    db::get_connection().exec_script(QStringLiteral("ALTER TABLE debts RENAME TO debts_gone"));
    const auto without = reports::export_workbook(path, kDay, kDay, kMain, export_texts());
    EXPECT_EQ(without.written, names.mid(0, 3));
    ASSERT_EQ(without.skipped.size(), 1);
    EXPECT_TRUE(without.skipped[0].startsWith(QStringLiteral("Debts: ")));
    book = read_back(path);
    EXPECT_EQ(book.keys().size(), 3);
    EXPECT_FALSE(book.contains(QStringLiteral("Debts")));

    // Nothing readable at all: refused, and the file written before is kept.
    db::get_connection().exec_script(QStringLiteral("ALTER TABLE sales RENAME TO sales_gone"));
    EXPECT_THROW(reports::export_workbook(path, kDay, kDay, kMain, export_texts()), AppError);
    EXPECT_EQ(read_back(path).keys().size(), 3);
}

}  // namespace
