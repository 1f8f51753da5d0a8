// Postings that were missed: a till that stopped between a document's commit
// and its posting, an event heard twice, two tills catching up at once. Every
// document ends with exactly one entry, and a shop with nothing missing
// catches up without writing.

#include "modules/accounting/books_test_util.h"

#include "core/config.h"
#include "core/db/schema.h"
#include "support/child_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using namespace bookstest;

// A till that sells one cup and stops dead after the sale's commit, before
// the journal hears of it: args are the base folder and the product.
int sell_and_stop(const QStringList& args) {
    config::set_base_dir(args.at(0));
    // Heard before the journal's handler, so the journal never runs.
    bus().subscribe(QString::fromLatin1(Events::SALE_COMPLETED), [](const Event& e) {
        std::printf("committed %s\n",
                    e.data.value(QStringLiteral("sale_uuid")).toString().toUtf8().constData());
        std::fflush(stdout);
        for (;;) QThread::sleep(1);
    });
    accounting::register_subscribers();
    const auto p = inventory::get_product(args.at(1));
    if (!p) return 2;
    pos::create_sale({pos::CartLine::of(*p, Qty::whole(1), p->price)},
                     {{QStringLiteral("cash"), p->price}});
    return 3;  // never reached
}
const bool kSeller = testsupport::register_child_task("sell_and_stop", sell_and_stop);

// What start-up does for the books: the bootstrap, then the catch-up. Waits
// for the start file when one is given (args: base folder, start file or "-").
int start_books(const QStringList& args) {
    config::set_base_dir(args.at(0));
    if (args.value(1, QStringLiteral("-")) != QLatin1String("-"))
        while (!QFileInfo::exists(args.at(1))) QThread::msleep(1);
    db::init_db();
    const accounting::CatchUp r = accounting::post_pending(accounting::STARTUP_LIMIT);
    std::printf("posted %d failed %d left %d\n", r.posted, r.failed, r.left);
    std::fflush(stdout);
    return 0;
}
const bool kStarter = testsupport::register_child_task("start_books", start_books);

class CatchUpTest : public BooksTest {
public:
    void SetUp() override {
        BooksTest::SetUp();
        cup = stocked(QStringLiteral("Cup"), "100000", "50", "30");
    }
    static QByteArray run_child(const std::string& task, const QStringList& args) {
        auto child = testsupport::start_child(task, args);
        EXPECT_TRUE(child->waitForFinished(120000));
        return child->readAllStandardOutput();
    }
    QString cup;
};

TEST_F(CatchUpTest, ATillStoppedBetweenASaleAndItsPostingIsPostedOnceAtTheNextStart) {
    auto till = testsupport::start_child("sell_and_stop", {shop->base_dir(), cup});
    ASSERT_TRUE(till->waitForStarted(10000));
    QByteArray out;
    while (!out.contains("committed") && till->waitForReadyRead(20000))
        out += till->readAllStandardOutput();
    ASSERT_TRUE(out.contains("committed")) << out.constData();
    till->kill();  // SIGKILL: the journal's handler never ran
    ASSERT_TRUE(till->waitForFinished(10000));
    const QString sale = QString::fromUtf8(out).section(QLatin1Char(' '), 1).trimmed();
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM sales WHERE uuid = ?"), {sale}), 1);
    EXPECT_TRUE(entries_for(accounting::REF_SALE, sale).isEmpty());
    EXPECT_EQ(queued(), 1);

    EXPECT_EQ(run_child("start_books", {shop->base_dir()}).trimmed(),
              QByteArray("posted 1 failed 0 left 0"));
    EXPECT_EQ(lines_of(entry_for(accounting::REF_SALE, sale)),
              (QStringList{"1010:50.000:0.000", "4000:0.000:50.000", "5000:30.000:0.000",
                           "1300:0.000:30.000"}));

    // Started again, and the sale's event heard late after all: still one entry.
    EXPECT_EQ(run_child("start_books", {shop->base_dir()}).trimmed(),
              QByteArray("posted 0 failed 0 left 0"));
    bus().emit(QString::fromLatin1(Events::SALE_COMPLETED),
               {{QStringLiteral("sale_uuid"), sale}, {QStringLiteral("total_amount"), 50.0}});
    EXPECT_EQ(entries_for(accounting::REF_SALE, sale).size(), 1);
    EXPECT_EQ(balance_of(accounting::ACC_CASH), m("50"));
}

TEST_F(CatchUpTest, EveryKindOfDocumentMissedIsPostedOnceHoweverOftenItIsHeard) {
    log_in(kMona);
    const QString ali = customer(QStringLiteral("Ali"));
    // The documents are written while the journal is not listening.
    posting_on() = false;
    const Sale sold = pos::create_sale({line(cup, "2", "50")}, {pay("cash", "100")});
    const Sale voided =
        pos::create_sale({line(cup, "1", "50")}, {pay("credit", "50")}, {.customer_uuid = ali});
    const QString ret = pos::create_return(sold.uuid, {{sold.items.at(0).uuid, q("1")}});
    pos::void_sale(voided.uuid);
    const QString supplier = inventory::add_supplier({.name = QStringLiteral("Mill")});
    const QString po = inventory::create_purchase_order(supplier, {{cup, Qty::whole(2), m("30")}});
    inventory::receive_purchase_order(po);
    EXPECT_EQ(queued(), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM journal_entries")), 0);

    const QList<Event> heard = [&] {
        QList<Event> all;
        for (const char* name : {Events::SALE_COMPLETED, Events::RETURN_COMPLETED,
                                 Events::SALE_VOIDED, Events::PO_RECEIVED})
            all += Heard::of(name).events;
        return all;
    }();
    posting_on() = true;
    const accounting::CatchUp r = accounting::post_pending();
    EXPECT_EQ(r.posted, 5);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(r.left, 0);
    // Every event heard now, after the catch-up, finds its document posted.
    for (const Event& e : heard) bus().emit(e.name, e.data, e.user_uuid);
    EXPECT_EQ(accounting::post_pending().posted, 0);

    struct Expect {
        const char* type;
        QString uuid;
    };
    for (const Expect& e :
         {Expect{accounting::REF_SALE, sold.uuid}, Expect{accounting::REF_SALE, voided.uuid},
          Expect{accounting::REF_RETURN, ret}, Expect{accounting::REF_VOID, voided.uuid},
          Expect{accounting::REF_PURCHASE, po}})
        EXPECT_EQ(entries_for(e.type, e.uuid).size(), 1) << e.type;
    EXPECT_EQ(queued(), 0);
    // The customer's account is back where it was: charged, then given back.
    EXPECT_EQ(balance_of(accounting::ACC_RECEIVABLE), Money());
}

TEST_F(CatchUpTest, TwoTillsCatchingUpAtOncePostEachSaleOnce) {
    posting_on() = false;
    QStringList sales;
    for (int i = 0; i < 40; ++i)
        sales << pos::create_sale({line(cup, "1", "50")}, {pay("cash", "50")}).uuid;
    posting_on() = true;
    ASSERT_EQ(queued(), 40);

    QTemporaryDir work;
    const QString go = work.filePath(QStringLiteral("go"));
    auto a = testsupport::start_child("start_books", {shop->base_dir(), go});
    auto b = testsupport::start_child("start_books", {shop->base_dir(), go});
    ASSERT_TRUE(a->waitForStarted(10000));
    ASSERT_TRUE(b->waitForStarted(10000));
    QThread::msleep(200);
    QFile start(go);
    ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    start.close();
    ASSERT_TRUE(a->waitForFinished(120000));
    ASSERT_TRUE(b->waitForFinished(120000));

    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM journal_entries")), 40);
    for (const QString& s : sales) EXPECT_EQ(entries_for(accounting::REF_SALE, s).size(), 1);
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(balance_of(accounting::ACC_CASH), m("2000"));
}

TEST_F(CatchUpTest, WithNothingMissingItNeitherWritesNorWaitsForAnotherTillsLock) {
    pos::create_sale({line(cup, "1", "50")}, {pay("cash", "50")});
    ASSERT_EQ(queued(), 0);
    // Another till is in the middle of a sale.
    db::Conn other = db::get_connection();
    other.begin_immediate();
    const qint64 version = other.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
    QElapsedTimer clock;
    clock.start();
    const accounting::CatchUp r = accounting::post_pending();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(r.posted + r.failed + r.left, 0);
    EXPECT_EQ(other.scalar(QStringLiteral("PRAGMA data_version")).toLongLong(), version);
    other.rollback();
}

}  // namespace
