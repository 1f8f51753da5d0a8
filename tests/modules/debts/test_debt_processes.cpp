// Two tills paying one debt at the same moment: every payment that went
// through is stored, the refused ones left nothing, and the debt is never
// paid beyond its amount.

#include "modules/debts/debts_test_util.h"

#include "support/child_process.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using namespace debtstest;

// Pays the debt again and again until it is refused: args are the base
// folder, the debt, the amount of each payment, the user and the start file
// to wait for. Prints how many payments went through and the refusal.
int pay_loop(const QStringList& args) {
    config::set_base_dir(args.at(0));
    log_in(args.at(3));
    const Money each = Money::parse(args.at(2)).value();
    while (!QFileInfo::exists(args.at(4))) QThread::msleep(1);
    int paid = 0;
    QString refusal;
    try {
        for (;;) {
            debts::pay_debt(args.at(1), each);
            ++paid;
        }
    } catch (const AppError& e) {
        refusal = e.message();
    } catch (const std::exception& e) {
        std::printf("failed after %d: %s\n", paid, e.what());
        std::fflush(stdout);
        return 1;
    }
    std::printf("paid %d|%s\n", paid, refusal.toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

const bool kPayer = testsupport::register_child_task("debt_pay_loop", pay_loop);

using DebtProcesses = DebtTest;

TEST_F(DebtProcesses, TwoTillsPayingOneDebtAtOnceNeverPayItTwice) {
    // 7 is not a multiple of 100: the last payments that fit leave 2 owed,
    // and the one after it is refused, whoever makes it.
    const QString d = debt_of("100", "0");
    const QString mine = session_for(kMona, "0");
    QTemporaryDir work;
    const QString go = work.filePath(QStringLiteral("go"));
    const QStringList till{shop->base_dir(), d, QStringLiteral("7"), kMona, go};
    auto a = testsupport::start_child("debt_pay_loop", till);
    auto b = testsupport::start_child("debt_pay_loop", till);
    ASSERT_TRUE(a->waitForStarted(10000));
    ASSERT_TRUE(b->waitForStarted(10000));
    QThread::msleep(200);
    QFile start(go);
    ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    start.close();
    ASSERT_TRUE(a->waitForFinished(120000));
    ASSERT_TRUE(b->waitForFinished(120000));

    int reported = 0;
    for (auto* p : {a.get(), b.get()}) {
        const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        ASSERT_TRUE(out.startsWith(QStringLiteral("paid "))) << out.toStdString();
        reported += out.section(u'|', 0, 0).mid(5).toInt();
        EXPECT_TRUE(out.section(u'|', 1).startsWith(QStringLiteral("المبلغ أكبر من المتبقي")))
            << out.toStdString();
    }
    EXPECT_EQ(reported, 14);
    const debts::Debt after = debt(d);
    EXPECT_EQ(after.paid_amount, m("98"));
    EXPECT_EQ(after.remaining_amount, m("2"));
    EXPECT_EQ(after.status, "partial");
    EXPECT_EQ(debts::get_debt_payments(d).size(), 14);
    EXPECT_EQ(payments_total(d), m("98"));
    // Each payment's cash is in the drawer once.
    EXPECT_EQ(summary(mine).collected, m("98"));
}

}  // namespace
