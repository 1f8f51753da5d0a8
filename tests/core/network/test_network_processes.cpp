// Four tills working at once on one shared data folder, each a process of its
// own started as a client of the share, so the database keeps the rollback
// journal a network folder needs. Each sells and takes goods back; afterwards
// every sale is there once, numbered without a gap per branch, the stock and
// the books add up and the file is sound.

#include "modules/pos/pos_test_util.h"

#include "core/config.h"
#include "core/network/network.h"
#include "modules/accounting/subscribers.h"
#include "modules/hr/login.h"
#include "support/child_process.h"
#include "support/people.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using namespace postest;

constexpr int kTills = 4;
constexpr int kOperationsEach = 300;

// One till: args are its base folder (holding its network settings), the
// cashier's name, two products, how many operations and the start file.
// Every third operation takes one unit of the first line of its previous sale
// back; the others sell one of the first product and two of the second.
// Prints "done <sales> <returns>".
int shared_till(const QStringList& args) {
    config::set_base_dir(args.at(0));
    const network::Resolution r = network::resolve(args.at(0));
    if (!r.problem.isEmpty() || r.mode != network::Mode::client) {
        std::printf("not a client: %s\n", r.problem.toUtf8().constData());
        return 2;
    }
    network::apply(r);
    accounting::register_subscribers();
    const int wanted = args.at(4).toInt();
    int sales = 0;
    int returns = 0;
    try {
        hr::login(args.at(1), QString::fromLatin1(testsupport::TEST_PASSWORD));
        const auto a = inventory::get_product(args.at(2));
        const auto b = inventory::get_product(args.at(3));
        if (!a || !b) return 3;
        const QList<pos::CartLine> cart{pos::CartLine::of(*a, Qty::whole(1), a->price),
                                        pos::CartLine::of(*b, Qty::whole(2), b->price)};
        const Money total = pos::compute_totals(cart, Money(), Rate()).total;
        while (!QFileInfo::exists(args.at(5))) QThread::msleep(1);
        Sale last;
        for (int i = 0; i < wanted; ++i) {
            if (i % 3 == 2) {
                pos::create_return(last.uuid, {{last.items.at(0).uuid, Qty::whole(1)}});
                ++returns;
            } else {
                last = pos::create_sale(cart, {{QStringLiteral("cash"), total}});
                ++sales;
            }
        }
    } catch (const std::exception& e) {
        std::printf("failed after %d sales and %d returns: %s\n", sales, returns, e.what());
        std::fflush(stdout);
        return 1;
    }
    std::printf("done %d %d\n", sales, returns);
    std::fflush(stdout);
    return 0;
}

const bool kTill = testsupport::register_child_task("shared_till", shared_till);

class SharedFolderTills : public SaleTest {
protected:
    void TearDown() override {
        testsupport::logout();
        network::apply(network::Resolution{.data_dir = shop->data_dir()});
        SaleTest::TearDown();
    }
};

TEST_F(SharedFolderTills, FourTillsSellingAndReturningAtOnceKeepEveryFigureExact) {
    // This shop's data folder is the host's share; it keeps a rollback journal.
    {
        QFile f(network::config_path(shop->base_dir()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"mode": "host", "shared_path": ""})");
    }
    network::apply(network::resolve(shop->base_dir()));
    ASSERT_EQ(db::get_connection().scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
              QStringLiteral("delete"));

    const QString second = add_branch(QStringLiteral("NORTH"));
    const QStringList branches{kMain, second};
    const QString tea = stocked(QStringLiteral("Tea"), "100000", "3.5", "1");
    const QString sugar = stocked(QStringLiteral("Sugar"), "100000", "1.25", "0.5");
    for (const QString& p : {tea, sugar}) inventory::adjust_stock(p, q("100000"), second);

    // Two tills in each branch, each with its own base folder and settings
    // file naming the share.
    QTemporaryDir tills;
    QStringList cashiers;
    for (int i = 0; i < kTills; ++i)
        cashiers << testsupport::create_user(QStringLiteral("cashier"), branches[i % 2]).username;
    const QString go = tills.filePath(QStringLiteral("go"));
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < kTills; ++i) {
        const QString base = tills.filePath(QStringLiteral("till%1").arg(i));
        ASSERT_TRUE(QDir().mkpath(base));
        network::write_config(base, {network::Mode::client, shop->data_dir()});
        running.push_back(testsupport::start_child(
            "shared_till", {base, cashiers[i], tea, sugar, QString::number(kOperationsEach), go}));
        ASSERT_TRUE(running.back()->waitForStarted(10000));
    }
    QThread::msleep(300);  // every till signed in and waiting
    {
        QFile start(go);
        ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    }
    int sold = 0;
    int returned = 0;
    for (auto& till : running) {
        ASSERT_TRUE(till->waitForFinished(120000));
        const QString out = QString::fromUtf8(till->readAllStandardOutput()).trimmed();
        ASSERT_EQ(till->exitCode(), 0) << out.toStdString();
        const QStringList words = out.split(QLatin1Char(' '));
        ASSERT_EQ(words.size(), 3) << out.toStdString();
        sold += words[1].toInt();
        returned += words[2].toInt();
    }
    EXPECT_EQ(sold, kTills * 200);
    EXPECT_EQ(returned, kTills * 100);

    db::Conn c = db::get_connection();
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));

    // Every sale once, with all of its rows, numbered 1..n per branch.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sales")), sold);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM returns")), returned);
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT count(*) FROM sales s WHERE"
                  " (SELECT count(*) FROM sale_items i WHERE i.sale_uuid = s.uuid) != 2"
                  " OR (SELECT count(*) FROM payments p WHERE p.sale_uuid = s.uuid) != 1")),
              0);
    QMap<QString, QList<int>> numbers;  // branch code → running numbers
    for (const db::Row& r : rows(QStringLiteral("SELECT sale_number FROM sales"))) {
        const QStringList parts = r.text(0).split(QLatin1Char('-'));
        ASSERT_EQ(parts.size(), 3) << r.text(0).toStdString();
        numbers[parts[0]] << parts[2].toInt();
    }
    EXPECT_EQ(numbers.keys(), (QStringList{QStringLiteral("MAIN"), QStringLiteral("NORTH")}));
    for (auto it = numbers.begin(); it != numbers.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        std::sort(it->begin(), it->end());
        ASSERT_EQ(it->size(), sold / 2);
        for (int i = 0; i < it->size(); ++i) ASSERT_EQ(it->at(i), i + 1);
    }

    // Stock: opening less what the branch sold plus what came back, and the
    // movements add up to it.
    for (const QString& branch : branches)
        for (const QString& p : {tea, sugar}) {
            SCOPED_TRACE((branch + QLatin1Char(' ') + p).toStdString());
            const Qty out =
                qty_at(QStringLiteral("SELECT total(i.quantity) FROM sale_items i JOIN"
                                      " sales s ON s.uuid = i.sale_uuid"
                                      " WHERE i.product_uuid = ? AND s.branch_uuid = ?"),
                       {p, branch});
            const Qty back =
                qty_at(QStringLiteral("SELECT total(i.quantity) FROM return_items i"
                                      " JOIN returns r ON r.uuid = i.return_uuid"
                                      " WHERE i.product_uuid = ? AND r.branch_uuid = ?"),
                       {p, branch});
            EXPECT_EQ(inventory::get_stock(p, branch), q("100000") - out + back);
            EXPECT_EQ(qty_at(QStringLiteral("SELECT total(quantity) FROM stock_movements"
                                            " WHERE product_uuid = ? AND branch_uuid = ?"),
                             {p, branch}),
                      inventory::get_stock(p, branch));
        }
    EXPECT_EQ(inventory::get_stock(sugar, kMain), q("100000") - q("800"));
    EXPECT_EQ(inventory::get_stock(tea, second), q("100000") - q("400") + q("200"));

    // The books: every sale and return posted once, every entry balanced.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM journal_pending")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sales s WHERE (SELECT count(*) FROM"
                                   " journal_entries e WHERE e.reference_uuid = s.uuid) != 1")),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM returns r WHERE (SELECT count(*) FROM"
                                   " journal_entries e WHERE e.reference_uuid = r.uuid) != 1")),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM (SELECT entry_uuid FROM journal_lines"
                                   " GROUP BY entry_uuid"
                                   " HAVING abs(total(debit) - total(credit)) > 0.00005)")),
              0);
    EXPECT_EQ(money_at(QStringLiteral("SELECT total(debit) - total(credit) FROM journal_lines")),
              Money());
}

}  // namespace
