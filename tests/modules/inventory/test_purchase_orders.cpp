// Purchase orders: numbering, receiving into stock exactly once (also when
// two tills try at the same moment), and orders that are refused whole.

#include "core/errors.h"
#include "core/session/session.h"
#include "modules/inventory/inventory_test_util.h"
#include "support/child_process.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using namespace invtest;
using testsupport::PinnedClock;

class PurchaseOrders : public InventoryTest {
protected:
    // Dereferences the query result without checking it, so it may only be called with the uuid of
    // an order that exists.
    static db::Row order_row(const QString& uuid) {
        return *db::get_connection().query_one(
            QStringLiteral("SELECT * FROM purchase_orders WHERE uuid = ?"), {uuid});
    }
};

// The sequence part counts every earlier order, soft-deleted ones included, and does not restart
// in a new year. First order: 00001. After it is marked deleted, the 2026 order is still 00002.
// After a row holding 00004 is inserted, three orders exist, so the candidate is 00004. That
// number is taken, so 00005 is used.
TEST_F(PurchaseOrders, NumbersCountEveryEarlierOrderAndDoNotRestartWithTheYear) {
    const QString tea = product(QStringLiteral("Tea"));
    const QString supplier = inventory::add_supplier({.name = QStringLiteral("S")});
    QString first;
    {
        // The clock is pinned inside a block so it is released before the 2026 clock is pinned
        // below.
        PinnedClock clock(QStringLiteral("2025-12-31T23:00:00"));
        first = inventory::create_purchase_order(supplier, {{tea, Qty::whole(1), Money::whole(1)}});
    }
    EXPECT_EQ(order_row(first).text(QStringLiteral("order_number")),
              QStringLiteral("PO-2025-00001"));
    // Only the is_deleted flag is set. The row stays, and so it still counts toward the next
    // number.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE purchase_orders SET is_deleted = 1 WHERE uuid = ?"), {first});
    });

    PinnedClock clock(QStringLiteral("2026-01-02T08:00:00"));
    const QString second =
        inventory::create_purchase_order(supplier, {{tea, Qty::whole(1), Money::whole(1)}});
    EXPECT_EQ(order_row(second).text(QStringLiteral("order_number")),
              QStringLiteral("PO-2026-00002"));

    // A number already taken (an order brought in from elsewhere) is skipped.
    db::transaction([&](db::Conn& c) {
        // A bare row with only uuid, number and branch, enough to occupy the number.
        c.exec(QStringLiteral("INSERT INTO purchase_orders (uuid, order_number, branch_uuid)"
                              " VALUES (?, 'PO-2026-00004', ?)"),
               {db::new_uuid(), kMain});
    });
    const QString next =
        inventory::create_purchase_order(supplier, {{tea, Qty::whole(1), Money::whole(1)}});
    EXPECT_EQ(order_row(next).text(QStringLiteral("order_number")),
              QStringLiteral("PO-2026-00005"));
}

TEST_F(PurchaseOrders, AnOrderIsStoredWithItsItemsTotalAndCreator) {
    const QString branch = add_branch(QStringLiteral("B2"));
    // The logged-in manager is on B2, and the order is created with an empty branch. The checks
    // below show that branch and user are taken from this session.
    const User u = testsupport::login_as(QStringLiteral("manager"), branch);
    const QString tea = product(QStringLiteral("Tea"));
    const QString cola = product(QStringLiteral("Cola"));
    const QString supplier = inventory::add_supplier({.name = QStringLiteral("Wholesaler")});
    const QString po = inventory::create_purchase_order(
        supplier, {{tea, q("2.5"), m("1.1")}, {cola, Qty::whole(3), m("0.333")}}, QString(),
        QStringLiteral("weekly"));
    const db::Row r = order_row(po);
    EXPECT_EQ(r.text(QStringLiteral("status")), QStringLiteral("pending"));
    EXPECT_EQ(r.text(QStringLiteral("branch_uuid")), branch);
    EXPECT_EQ(r.text(QStringLiteral("user_uuid")), u.uuid);
    // 2.5 × 1.1 = 2.75 and 3 × 0.333 = 0.999, so the sum is 3.749. The third decimal is kept, not
    // rounded to cents.
    EXPECT_EQ(rowread::money(r, QStringLiteral("total_cost")), m("3.749"));
    const db::Rows items = rows(QStringLiteral("SELECT * FROM purchase_order_items WHERE"
                                               " order_uuid = ? ORDER BY rowid"),
                                {po});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(rowread::money(items[0], QStringLiteral("subtotal")), m("2.75"));
    EXPECT_EQ(rowread::money(items[1], QStringLiteral("subtotal")), m("0.999"));

    const auto listed = inventory::list_purchase_orders();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].value(QStringLiteral("supplier_name")).toString(),
              QStringLiteral("Wholesaler"));
    // The order belongs to B2, so filtering by the main branch finds nothing.
    EXPECT_TRUE(inventory::list_purchase_orders(kMain).isEmpty());
}

TEST_F(PurchaseOrders, BadOrdersAreRefusedWhole) {
    const QString tea = product(QStringLiteral("Tea"));
    const QString supplier = inventory::add_supplier({.name = QStringLiteral("S")});
    struct Bad {
        const char* name;
        QString supplier;
        QList<inventory::PurchaseItem> items;
        QString branch;
    };
    // Several cases put a valid line before the bad one. The final row counts prove that no header
    // or earlier line is kept when a later line fails.
    const std::vector<Bad> cases = {
        {"zero quantity",
         supplier,
         {{tea, Qty::whole(1), Money::whole(1)}, {tea, Qty(), Money()}},
         QString()},
        {"negative quantity", supplier, {{tea, Qty::whole(-1), Money::whole(1)}}, QString()},
        {"negative cost", supplier, {{tea, Qty::whole(1), Money::whole(-1)}}, QString()},
        {"unknown product",
         supplier,
         {{tea, Qty::whole(1), Money::whole(1)}, {db::new_uuid(), Qty::whole(1), Money()}},
         QString()},
        {"unknown supplier", db::new_uuid(), {{tea, Qty::whole(1), Money::whole(1)}}, QString()},
        {"unknown branch", supplier, {{tea, Qty::whole(1), Money::whole(1)}}, db::new_uuid()},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.name);
        EXPECT_THROW(inventory::create_purchase_order(b.supplier, b.items, b.branch), AppError);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM purchase_orders")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM purchase_order_items")), 0);
}

TEST_F(PurchaseOrders, ReceivingTakesItemsIntoStockOnceAndAnnouncesTheTotal) {
    const QString branch = add_branch(QStringLiteral("B2"));
    // Tea starts with stock 1 in the main branch, while the order delivers to B2. The checks below
    // show main stays at 1.
    const QString tea = product(QStringLiteral("Tea"), "1");
    const QString cola = product(QStringLiteral("Cola"));
    const QString supplier = inventory::add_supplier({.name = QStringLiteral("S")});
    const QString po = inventory::create_purchase_order(
        supplier, {{tea, Qty::whole(10), m("1.5")}, {cola, Qty::whole(4), m("0.25")}}, branch);
    const QString number = order_row(po).text(QStringLiteral("order_number"));
    // The handler reads the order's status at the moment the event fires. Seeing "received" there
    // shows the event is sent only after the change is committed.
    Heard& heard = Heard::of(Events::PO_RECEIVED);
    QString status_seen;
    heard.on_event = [&](const Event&) {
        status_seen = order_row(po).text(QStringLiteral("status"));
    };

    inventory::receive_purchase_order(po);
    EXPECT_EQ(inventory::get_stock(tea, branch), Qty::whole(10));
    EXPECT_EQ(inventory::get_stock(tea, kMain), Qty::whole(1));
    EXPECT_EQ(inventory::get_stock(cola, branch), Qty::whole(4));
    // Receiving sets the product's cost to the unit cost on the order line, 1.5.
    EXPECT_EQ(inventory::get_product(tea)->cost, m("1.5"));
    const db::Row mv = movements(tea, branch).at(0);
    EXPECT_EQ(mv.text(QStringLiteral("movement_type")), QStringLiteral("purchase"));
    EXPECT_EQ(mv.text(QStringLiteral("reference_type")), QStringLiteral("purchase_order"));
    EXPECT_EQ(mv.text(QStringLiteral("reference_uuid")), po);
    // The movement note is a fixed prefix followed by the order number.
    EXPECT_EQ(mv.text(QStringLiteral("notes")), QStringLiteral("استلام أمر شراء ") + number);
    const db::Row r = order_row(po);
    EXPECT_EQ(r.text(QStringLiteral("status")), QStringLiteral("received"));
    EXPECT_FALSE(r.text(QStringLiteral("received_at")).isEmpty());
    ASSERT_EQ(heard.events.size(), 1);
    EXPECT_EQ(status_seen, QStringLiteral("received"));  // announced after the commit
    // 10 × 1.5 + 4 × 0.25 = 15 + 1 = 16.
    EXPECT_EQ(heard.events[0].data.value(QStringLiteral("total_cost")).toDouble(), 16.0);

    // A second receive is refused with the already-processed message. Stock and the event count
    // are checked afterwards to stay unchanged.
    try {
        inventory::receive_purchase_order(po);
        ADD_FAILURE() << "received twice";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("أمر الشراء تمت معالجته مسبقاً"));
    }
    EXPECT_EQ(inventory::get_stock(tea, branch), Qty::whole(10));
    EXPECT_EQ(heard.events.size(), 1);
    // An uuid matching no order is refused as well.
    EXPECT_THROW(inventory::receive_purchase_order(db::new_uuid()), AppError);
}

// ---- two tills receive the same order ---------------------------------------------

// Waits for the start file, receives the order, prints what happened.
const bool kReceiver = testsupport::register_child_task("po_receiver", [](const QStringList& args) {
    // Arguments are the shop's base directory, the order uuid and the start-file path. The child
    // points at the same data, then polls every millisecond so both children begin receiving at
    // nearly the same moment.
    config::set_base_dir(args.at(0));
    while (!QFileInfo::exists(args.at(2))) QThread::msleep(1);
    try {
        inventory::receive_purchase_order(args.at(1));
        // Exactly one line is printed per child, and the parent compares these lines after sorting
        // them.
        std::printf("received\n");
    } catch (const AppError& e) {
        std::printf("refused %s\n", e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::printf("failed %s\n", e.what());
    }
    // Flushed so the parent can read the line after the process exits.
    std::fflush(stdout);
    return 0;
});

// Each of three rounds makes a new order of 5 and has two processes receive it at once. Exactly
// one must succeed, so stock reaches 5, 10, then 15, with one movement per order.
TEST_F(PurchaseOrders, TwoTillsReceivingTheSameOrderAtOnceAddTheStockOnce) {
    const QString tea = product(QStringLiteral("Tea"));
    const QString supplier = inventory::add_supplier({.name = QStringLiteral("S")});
    QTemporaryDir work;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString po =
            inventory::create_purchase_order(supplier, {{tea, Qty::whole(5), Money::whole(1)}});
        // Each round uses a new start file. A file left from an earlier round would release the
        // next children early.
        const QString go = work.filePath(QStringLiteral("go%1").arg(round));
        auto a = testsupport::start_child("po_receiver", {shop->base_dir(), po, go});
        auto b = testsupport::start_child("po_receiver", {shop->base_dir(), po, go});
        ASSERT_TRUE(a->waitForStarted(10000));
        ASSERT_TRUE(b->waitForStarted(10000));
        // Gives both children time to reach the polling loop. This is a wait, not a guarantee.
        QThread::msleep(200);  // both are waiting for the start file
        QFile start(go);
        ASSERT_TRUE(start.open(QIODevice::WriteOnly));
        start.close();
        ASSERT_TRUE(a->waitForFinished(30000));
        ASSERT_TRUE(b->waitForFinished(30000));
        // trimmed removes the newline printed by the child.
        QStringList outcomes{QString::fromUtf8(a->readAll()).trimmed(),
                             QString::fromUtf8(b->readAll()).trimmed()};
        // Which child wins is not fixed, so the outcomes are sorted. "received" sorts before
        // "refused …".
        outcomes.sort();
        EXPECT_EQ(outcomes, (QStringList{QStringLiteral("received"),
                                         QStringLiteral("refused أمر الشراء تمت معالجته مسبقاً")}));
        EXPECT_EQ(inventory::get_stock(tea), Qty::whole(5 * (round + 1)));
        // A single stock movement referencing this order shows the stock was added exactly once.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM stock_movements WHERE"
                                       " reference_uuid = ?"),
                        {po}),
                  1);
    }
}

}  // namespace
