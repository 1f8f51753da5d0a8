// Two tills taking back the same lines at the same moment: the returned
// quantities are summed under the write lock, so for every line one of them
// is refused and the refund is paid once.

#include "modules/pos/test_returns_util.h"

#include "core/config.h"
#include "support/child_process.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using namespace rettest;

// Returns 3 of every line named: args are the base folder, the user, the
// start file to wait for, then sale and line uuids in pairs. Prints how many
// returns went through and how many were refused as too much.
int return_loop(const QStringList& args) {
    config::set_base_dir(args.at(0));
    const auto user = db::get_connection().query_one(
        QStringLiteral("SELECT * FROM users WHERE uuid = ?"), {args.at(1)});
    if (!user) return 2;
    session().start(User::from_row(*user), kMain);
    while (!QFileInfo::exists(args.at(2))) QThread::msleep(1);
    int taken = 0;
    int refused = 0;
    for (int i = 3; i + 1 < args.size(); i += 2) {
        try {
            pos::create_return(args.at(i), {{args.at(i + 1), q("3")}});
            ++taken;
        } catch (const AppError& e) {
            if (!e.message().startsWith(QStringLiteral("لا يمكن إرجاع 3 من"))) {
                std::printf("failed: %s\n", e.what());
                return 1;
            }
            ++refused;
        }
    }
    std::printf("taken %d refused %d\n", taken, refused);
    std::fflush(stdout);
    return 0;
}

const bool kReturner = testsupport::register_child_task("return_loop", return_loop);

class ReturnProcesses : public ReturnsTest {};

TEST_F(ReturnProcesses, TwoTillsReturningTheSameLinesAtOnceNeverTakeBackMoreThanWasSold) {
    const QString tea = stocked(QStringLiteral("Tea"), "1000", "10", "4");
    QStringList pairs;
    QStringList sale_uuids;
    for (int i = 0; i < 40; ++i) {
        const Sale s = sell({line(tea, "5", "10")});
        pairs << s.uuid << s.items[0].uuid;
        sale_uuids << s.uuid;
    }
    QTemporaryDir work;
    const QString go = work.filePath(QStringLiteral("go"));
    auto a = testsupport::start_child("return_loop",
                                      QStringList{shop->base_dir(), cashier.uuid, go} + pairs);
    auto b = testsupport::start_child("return_loop",
                                      QStringList{shop->base_dir(), manager.uuid, go} + pairs);
    ASSERT_TRUE(a->waitForStarted(10000));
    ASSERT_TRUE(b->waitForStarted(10000));
    QThread::msleep(200);
    QFile start(go);
    ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    start.close();
    ASSERT_TRUE(a->waitForFinished(120000));
    ASSERT_TRUE(b->waitForFinished(120000));

    int taken = 0;
    int refused = 0;
    for (auto* till : {a.get(), b.get()}) {
        const QString out = QString::fromUtf8(till->readAll()).trimmed();
        const QStringList words = out.split(QLatin1Char(' '));
        ASSERT_EQ(words.size(), 4) << out.toStdString();
        taken += words[1].toInt();
        refused += words[3].toInt();
    }
    EXPECT_EQ(taken, 40);
    EXPECT_EQ(refused, 40);
    for (const QString& uuid : sale_uuids) {
        SCOPED_TRACE(uuid.toStdString());
        EXPECT_EQ(qty_at(QStringLiteral("SELECT total(ri.quantity) FROM return_items ri JOIN"
                                        " returns r ON r.uuid = ri.return_uuid WHERE"
                                        " r.sale_uuid = ?"),
                         {uuid}),
                  q("3"));
        EXPECT_EQ(money_at(QStringLiteral("SELECT total(refund_amount) FROM returns WHERE"
                                          " sale_uuid = ?"),
                           {uuid}),
                  m("30"));
    }
    EXPECT_EQ(inventory::get_stock(tea), q("920"));  // 1000 − 40 × 5 + 40 × 3
}

}  // namespace
