// Serial numbers: units recorded cleaned and once, sold exactly once under the
// sale's write lock (also by two tills at once), back in stock after a return
// or a void, faulty units kept off the counter, and warranty dates.

#include "modules/batches/stock_features.h"
#include "modules/pos/test_returns_util.h"
#include "modules/receiving/receiving.h"

#include "support/child_process.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using namespace rettest;

// A leap day, so twelve months on lands on 2025-02-28, the next year having no 29 February.
const QString kSoldOn = QStringLiteral("2024-02-29T10:00:00");

// A one-unit line tied to one unit through serial_uuid; each unit sold needs its own line.
pos::CartLine unit_line(const QString& product_uuid, const QString& unit_uuid,
                        const char* price = "900") {
    pos::CartLine l = line(product_uuid, "1", price);
    l.serial_uuid = unit_uuid;
    return l;
}

// One refusal text covers a sold unit, a faulty one, one in another branch and a unit put on
// another product's line, differing only in the number.
QString not_sellable(const QString& number) {
    return QStringLiteral(
               "الرقم التسلسلي %1 غير متاح للبيع (مباع أو معطوب أو في فرع آخر) / Serial %1"
               " cannot be sold (sold, faulty or in another branch)")
        .arg(number);
}

// A till selling one unit when the start file appears: args are the base
// folder, the product, the unit and the start file. Prints "sold" or the
// refusal.
int sell_unit(const QStringList& args) {
    // Runs in a child process; pointing config at the parent's base folder makes both tills work
    // on the same shop data.
    config::set_base_dir(args.at(0));
    featuretest::InstalledStockFeatures features;
    const auto p = inventory::get_product(args.at(1));
    // Exit code 2 with no output means the product was not found; otherwise the outcome is read
    // from stdout and the exit code is 0.
    if (!p) return 2;
    pos::CartLine l = pos::CartLine::of(*p, Qty::whole(1), p->price);
    l.serial_uuid = args.at(2);
    while (!QFileInfo::exists(args.at(3))) QThread::msleep(1);
    try {
        pos::create_sale({l}, {{QStringLiteral("cash"), p->price}});
        std::printf("sold\n");
    } catch (const AppError& e) {
        std::printf("%s\n", e.message().toUtf8().constData());
    }
    // Flushed before returning so the parent's readAll sees the line.
    std::fflush(stdout);
    return 0;
}

// Registers the task during static initialisation under the name start_child uses; the bool exists
// only so that call runs.
const bool kUnitSeller = testsupport::register_child_task("sell_unit", sell_unit);

class Serials : public ReturnsTest {
protected:
    void SetUp() override {
        ReturnsTest::SetUp();
        // Serials are switched on before the units are received.
        set_flag("cap_serials", true);
        phone = stocked(QStringLiteral("Phone"), "0", "900", "600");
        serials::set_warranty_months(phone, 12);
        // The unit uuids come back in the order the numbers were given, so units[2] is the unit
        // for "imei 003".
        units =
            receiving::receive(phone, Qty::whole(3),
                               {.serials = {QStringLiteral("imei-001"), QStringLiteral("IMEI-002"),
                                            QStringLiteral("imei 003")}})
                .serials;
    }
    // Reads the stored row straight from product_serials, whatever the unit's status.
    static serials::Unit unit(const QString& uuid) {
        return serials::Unit::from_row(
            one(QStringLiteral("SELECT * FROM product_serials WHERE uuid = ?"), {uuid}));
    }

    featuretest::InstalledStockFeatures features;
    QString phone;
    QStringList units;
};

TEST_F(Serials, NumbersAreKeptCleanedAndRecordedOnce) {
    ASSERT_EQ(units.size(), 3);
    // Numbers are stored upper-cased with dashes and spaces dropped: "imei-001" becomes "IMEI001",
    // and " imei-0 03" is cleaned the same way to reach units[2].
    EXPECT_EQ(unit(units[0]).serial, QStringLiteral("IMEI001"));
    EXPECT_EQ(serials::find(QStringLiteral(" imei-0 03"))->uuid, units[2]);
    EXPECT_EQ(serials::in_stock_count(phone), 3);
    EXPECT_EQ(inventory::get_stock(phone), q("3"));

    const QString other = add_branch(QStringLiteral("B2"));
    // Recorded in branch B2; numbers are unique across branches, so the third refusal below blocks
    // the same number for the main branch.
    const QString there =
        serials::add_serial(phone, QStringLiteral("3569 8701-2345 678"), {.branch_uuid = other});
    EXPECT_EQ(unit(there).serial, QStringLiteral("356987012345678"));
    struct Refusal {
        const char* number;
        QString message;
    };
    // " - " cleans to nothing and is refused as empty; "Imei001" cleans to a number already
    // recorded.
    const std::vector<Refusal> cases = {
        {" - ", QStringLiteral("رقم تسلسلي فارغ / The serial is empty")},
        {"Imei001", QStringLiteral("الرقم التسلسلي مسجّل مسبقاً / already recorded: IMEI001")},
        {"356987012345678",  // another branch's
         QStringLiteral("الرقم التسلسلي مسجّل مسبقاً / already recorded: 356987012345678")},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.number);
        EXPECT_EQ(message_of([&] { serials::add_serial(phone, QString::fromLatin1(r.number)); }),
                  r.message);
    }
    // Deleted, the number is free again.
    serials::delete_serial(there);
    EXPECT_FALSE(serials::find(QStringLiteral("356987012345678")));
    // After deletion the number can be recorded again, here in the main branch, giving four units
    // in stock and no quantity left without a serial.
    serials::add_serial(phone, QStringLiteral("356987012345678"));
    EXPECT_EQ(serials::in_stock_count(phone), 4);
    EXPECT_EQ(serials::unserialised_quantity(phone), Qty());

    as(cashier);
    // A cashier lacks the permission to record serials.
    EXPECT_THROW(serials::add_serial(phone, QStringLiteral("X9")), PermissionError);
}

TEST_F(Serials, AUnitSellsOnceAndAReturnMakesItSellableAgain) {
    PinnedClock clock(kSoldOn);
    const QString first = units[0];
    ASSERT_TRUE(serials::find_for_sale(QStringLiteral("imei001")));
    const Sale s = sell({unit_line(phone, first)});

    serials::Unit u = unit(first);
    EXPECT_EQ(u.status, QStringLiteral("sold"));
    EXPECT_EQ(u.warranty_until, QStringLiteral("2025-02-28"));  // a leap day a year on
    EXPECT_FALSE(serials::find_for_sale(QStringLiteral("IMEI001")));
    EXPECT_EQ(serials::find(QStringLiteral("IMEI001"))->status, QStringLiteral("sold"));
    // Selling the unit takes one off the product's stock, 3 to 2.
    EXPECT_EQ(inventory::get_stock(phone), q("2"));

    // Sold already: refused, nothing written.
    const QString before = snapshot();
    EXPECT_EQ(message_of([&] { sell({unit_line(phone, first)}); }),
              not_sellable(QStringLiteral("IMEI001")));
    // The refused sale leaves the database exactly as it was.
    EXPECT_EQ(snapshot(), before);

    // Returning the line's one unit puts it back in stock and clears its sale date and warranty
    // end.
    give_back(s, 0, "1");
    u = unit(first);
    EXPECT_EQ(u.status, QStringLiteral("in_stock"));
    EXPECT_TRUE(u.warranty_until.isEmpty());
    EXPECT_TRUE(u.sold_at.isEmpty());
    ASSERT_TRUE(serials::find_for_sale(QStringLiteral("IMEI001")));
    const Sale again = sell({unit_line(phone, first)});
    const auto history = serials::history(first);
    // History is newest first: index 0 is the second sale, index 1 the returned one.
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[1].sale_uuid, s.uuid);
    EXPECT_EQ(history[0].sale_uuid, again.uuid);

    // A void gives the unit back too.
    pos::void_sale(again.uuid);
    EXPECT_EQ(unit(first).status, QStringLiteral("in_stock"));
    // The void brings stock back to 3.
    EXPECT_EQ(inventory::get_stock(phone), q("3"));
}

TEST_F(Serials, AReturnOfAnOlderSaleLeavesAUnitSoldSinceAlone) {
    const Sale s = sell({unit_line(phone, units[1])});
    give_back(s, 0, "1");
    const Sale later = sell({unit_line(phone, units[1])});
    // The first sale's line has nothing left to return; voiding it changes
    // nothing for the unit the later sale holds.
    pos::void_sale(s.uuid);
    EXPECT_EQ(unit(units[1]).status, QStringLiteral("sold"));
    EXPECT_EQ(serials::history(units[1]).at(0).sale_uuid, later.uuid);
}

TEST_F(Serials, FaultyOtherBranchAndMisfitLinesAreNotSold) {
    // A faulty unit is not offered for sale, nor is one recorded in another branch.
    serials::set_status(units[2], QString::fromLatin1(serials::FAULTY));
    EXPECT_FALSE(serials::find_for_sale(QStringLiteral("IMEI003")));
    const QString other = add_branch(QStringLiteral("B2"));
    const QString away =
        serials::add_serial(phone, QStringLiteral("AWAY1"), {.branch_uuid = other});
    EXPECT_FALSE(serials::find_for_sale(QStringLiteral("AWAY1")));
    const QString watch = stocked(QStringLiteral("Watch"), "5");

    // A serial line of quantity 2 breaks the one-unit rule and gets its own message rather than
    // not_sellable.
    pos::CartLine two = unit_line(phone, units[0]);
    two.quantity = q("2");
    struct Refusal {
        const char* name;
        pos::CartLine cart_line;
        QString message;
    };
    const std::vector<Refusal> cases = {
        {"faulty", unit_line(phone, units[2]), not_sellable(QStringLiteral("IMEI003"))},
        {"another branch", unit_line(phone, away), not_sellable(QStringLiteral("AWAY1"))},
        {"another product's line", unit_line(watch, units[0], "10"),
         not_sellable(QStringLiteral("IMEI001"))},
        {"two on one line", two,
         QStringLiteral("سطر الرقم التسلسلي كميته وحدة واحدة / A line sold by serial number"
                        " holds exactly one unit")},
    };
    // One snapshot serves all cases, since each refusal must leave the database unchanged.
    const QString before = snapshot();
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(message_of([&] { sell({r.cart_line}); }), r.message);
        EXPECT_EQ(snapshot(), before);
    }

    // Back from faulty it sells; once sold its state is not changed by hand.
    serials::set_status(units[2], QString::fromLatin1(serials::IN_STOCK));
    sell({unit_line(phone, units[2])});
    // Once sold, the status changes only through a return or a void; set_status refuses and the
    // unit stays sold.
    EXPECT_EQ(
        message_of([&] { serials::set_status(units[2], QString::fromLatin1(serials::FAULTY)); }),
        QStringLiteral("لا يمكن تغيير حالة وحدة مباعة / A sold unit cannot be changed"));
    EXPECT_EQ(unit(units[2]).status, QStringLiteral("sold"));
}

TEST_F(Serials, WarrantyRunsTheProductsMonthsFromTheDayOfSale) {
    struct Case {
        const char* sold_on;
        int months;
        const char* until;
    };
    // End dates fall back to the month's last day: 31 January plus one month is 29 February in
    // 2024 and 28 February in 2023, 31 December plus two is 28 February 2025, and 0 months gives
    // an empty string.
    const std::vector<Case> cases = {
        {"2024-02-29", 12, "2025-02-28"}, {"2024-01-31", 1, "2024-02-29"},
        {"2023-01-31", 1, "2023-02-28"},  {"2024-03-15", 24, "2026-03-15"},
        {"2024-12-31", 2, "2025-02-28"},  {"2024-05-01", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sold_on);
        EXPECT_EQ(serials::warranty_end(
                      QDate::fromString(QString::fromLatin1(c.sold_on), Qt::ISODate), c.months),
                  QString::fromLatin1(c.until));
    }

    // Without warranty months a sold unit has no warranty date.
    serials::set_warranty_months(phone, 0);
    // With 0 months the sale writes no warranty_until, and the lookup reports "none" rather than
    // active or expired.
    sell({unit_line(phone, units[0])});
    EXPECT_TRUE(unit(units[0]).warranty_until.isEmpty());
    EXPECT_EQ(serials::warranty_lookup(QStringLiteral("IMEI001"))->state, QStringLiteral("none"));
    // Months must lie from 0 to 120; 121 is refused.
    EXPECT_EQ(message_of([&] { serials::set_warranty_months(phone, 121); }),
              QStringLiteral("مدة الضمان من 0 إلى 120 شهراً / A warranty runs 0 to 120 months"));
}

TEST_F(Serials, TheWarrantyDeskSeesTheStateTheDaysLeftAndTheSales) {
    const QString salem = customer(QStringLiteral("Salem"));
    Sale s;
    {
        PinnedClock clock(QStringLiteral("2025-01-10T10:00:00"));
        s = sell({unit_line(phone, units[0])}, {.customer_uuid = salem});
    }
    // Each lookup runs under its own day at noon and gives state and days left, or "-" when no
    // card is found.
    const auto at = [](const char* day) {
        PinnedClock clock(QString::fromLatin1(day) + QStringLiteral("T12:00:00"));
        const auto card = serials::warranty_lookup(QStringLiteral("imei-001"));
        return card ? card->state + u':' + QString::number(card->days_left) : QStringLiteral("-");
    };
    // Sold 2025-01-10 with 12 months, the warranty ends 2026-01-10: 365 days left on the day of
    // sale, still active with 0 on the last day, expired the day after.
    EXPECT_EQ(at("2025-01-10"), QStringLiteral("active:365"));
    EXPECT_EQ(at("2026-01-10"), QStringLiteral("active:0"));
    EXPECT_EQ(at("2026-01-11"), QStringLiteral("expired:0"));

    PinnedClock clock(QStringLiteral("2025-06-01T12:00:00"));
    const auto card = serials::warranty_lookup(QStringLiteral("IMEI001"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->product_name, QStringLiteral("Phone"));
    EXPECT_EQ(card->warranty_months, 12);
    EXPECT_EQ(card->unit.warranty_until, QStringLiteral("2026-01-10"));
    ASSERT_EQ(card->sales.size(), 1);
    EXPECT_EQ(card->sales[0].sale_number, s.sale_number);
    EXPECT_EQ(card->sales[0].customer_name, QStringLiteral("Salem"));
    // An unsold unit still gives a card, with state "not_sold"; a number never recorded gives no
    // card.
    EXPECT_EQ(serials::warranty_lookup(QStringLiteral("IMEI002"))->state,
              QStringLiteral("not_sold"));
    EXPECT_FALSE(serials::warranty_lookup(QStringLiteral("NOPE")));

    // Only the sold unit in the main branch is listed; the unsold units are not under warranty.
    const auto covered = serials::under_warranty(kMain);
    ASSERT_EQ(covered.size(), 1);
    EXPECT_EQ(covered[0].unit.uuid, units[0]);
    EXPECT_EQ(covered[0].name, QStringLiteral("Phone"));
}

TEST_F(Serials, TwoTillsSellingTheSameUnitAtOnceMakeOneSale) {
    QTemporaryDir work;
    const QString go = work.filePath(QStringLiteral("go"));
    // Both children get the same shop, product, unit and start file.
    const QStringList args{shop->base_dir(), phone, units[0], go};
    auto a = testsupport::start_child("sell_unit", args);
    auto b = testsupport::start_child("sell_unit", args);
    ASSERT_TRUE(a->waitForStarted(10000));
    ASSERT_TRUE(b->waitForStarted(10000));
    // The pause lets both children reach the polling loop before the file appears.
    QThread::msleep(200);
    QFile start(go);
    // Creating the empty file releases both tills at once.
    ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    start.close();
    ASSERT_TRUE(a->waitForFinished(60000));
    ASSERT_TRUE(b->waitForFinished(60000));

    QStringList outcomes{QString::fromUtf8(a->readAll()).trimmed(),
                         QString::fromUtf8(b->readAll()).trimmed()};
    // Sorting removes the dependence on which child won: "sold" sorts ahead of the refusal, whose
    // text begins with Arabic letters.
    outcomes.sort();
    EXPECT_EQ(outcomes, (QStringList{"sold", not_sellable(QStringLiteral("IMEI001"))}));
    // Exactly one sale and one unit link are written, and stock drops by one, not two.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sales")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sale_item_serials")), 1);
    EXPECT_EQ(unit(units[0]).status, QStringLiteral("sold"));
    EXPECT_EQ(inventory::get_stock(phone), q("2"));
}

}  // namespace
