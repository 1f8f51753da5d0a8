// Two tills on one database at the same moment: a cash session is closed
// once, and two transfers draining one vault never take it below 0.

#include "modules/treasury/treasury_test_util.h"

#include "core/config.h"
#include "support/child_process.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using namespace treasurytest;

// args: base folder, start file, then "close <session>" or
// "transfer <from> <to>". Prints "ok" or "refused <message>".
int treasury_till(const QStringList& args) {
    // The child points at the parent test's base folder, so both tills work on the same database.
    config::set_base_dir(args.at(0));
    try {
        // A failed login ends the child with exit code 2 and prints nothing.
        log_in(kMona);
    } catch (const std::exception&) {
        return 2;
    }
    while (!QFileInfo::exists(args.at(1))) QThread::msleep(1);
    try {
        if (args.at(2) == QLatin1String("close"))
            treasury::close_session(args.at(3), Money::whole(10));
        else
            vaults::transfer(args.at(3), args.at(4), Money::whole(70));
        std::printf("ok\n");
    } catch (const AppError& e) {
        // A refusal prints its message after "refused" so the parent can compare the exact text.
        // Exceptions that are not AppError are not caught here.
        std::printf("refused %s\n", e.message().toUtf8().constData());
    }
    // Output is flushed before returning so the parent's read sees it.
    std::fflush(stdout);
    return 0;
}

// Registers the task under the name that run_two passes to start_child.
const bool kTill = testsupport::register_child_task("treasury_till", treasury_till);

class TreasuryProcesses : public TreasuryTest {
protected:
    // Two tills with the same request, released together; their outputs, sorted.
    QStringList run_two(const QStringList& request) {
        // The temporary folder holds the start file and is removed when run_two returns.
        QTemporaryDir work;
        const QString go = work.filePath(QStringLiteral("go"));
        const QStringList args = QStringList{shop->base_dir(), go} + request;
        auto a = testsupport::start_child("treasury_till", args);
        auto b = testsupport::start_child("treasury_till", args);
        EXPECT_TRUE(a->waitForStarted(10000));
        EXPECT_TRUE(b->waitForStarted(10000));
        // The pause gives both children time to log in and reach the polling loop before the file
        // appears.
        QThread::msleep(200);
        QFile start(go);
        EXPECT_TRUE(start.open(QIODevice::WriteOnly));
        start.close();
        EXPECT_TRUE(a->waitForFinished(60000));
        EXPECT_TRUE(b->waitForFinished(60000));
        QStringList out{QString::fromUtf8(a->readAll()).trimmed(),
                        QString::fromUtf8(b->readAll()).trimmed()};
        // Sorting makes the result independent of which till won, since "ok" sorts before
        // "refused".
        out.sort();
        return out;
    }
};

TEST_F(TreasuryProcesses, TwoTillsClosingOneSessionCloseItOnce) {
    const QString s = session_for(kAmal, "10");
    treasury::add_deposit(s, m("5"));
    // The parent's own login session is ended before the tills run.
    session().end();
    const QStringList out = run_two({QStringLiteral("close"), s});
    EXPECT_EQ(out,
              (QStringList{QStringLiteral("ok"), QStringLiteral("refused الجلسة مغلقة بالفعل")}));
    const auto closed = treasury::get_session(s);
    EXPECT_FALSE(closed->is_open());
    // Expected is the opening 10 plus the deposit 5. The winning till counted 10, so the
    // difference is −5.
    EXPECT_EQ(closed->expected_balance, m("15"));
    EXPECT_EQ(closed->difference, m("-5"));
}

TEST_F(TreasuryProcesses, TwoTransfersDrainingOneVaultLeaveItAboveZero) {
    const QString from =
        vaults::add_vault({.name = QStringLiteral("A"), .opening_balance = m("100")});
    const QString to = vaults::add_vault({.name = QStringLiteral("B")});
    session().end();
    // Each till moves 70 out of a vault holding 100. Only one transfer fits; the second finds 30
    // left.
    const QStringList out = run_two({QStringLiteral("transfer"), from, to});
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0], "ok");
    EXPECT_EQ(out[1], QStringLiteral("refused رصيد خزينة 'A' غير كافٍ\n"
                                     "الرصيد: 30.000  |  المطلوب: 70.000"));
    // The parent logs back in as the manager to read the vaults.
    log_in(kMona);
    for (const QString& v : {from, to}) {
        const VaultBooks b = vault_books(v);
        // After the race, each vault's balance must equal the signed sum of its transactions and
        // its last balance_after.
        EXPECT_EQ(b.balance, b.from_transactions);
        EXPECT_EQ(b.balance, b.latest_after);
    }
    EXPECT_EQ(vault_books(from).balance, m("30"));
    EXPECT_EQ(vault_books(to).balance, m("70"));
    EXPECT_EQ(vaults::list_transfers().size(), 1);
}

}  // namespace
