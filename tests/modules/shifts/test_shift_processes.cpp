// Two tills on one database: closing the same shift at once closes it once,
// and opening a shift for the same cashier at once opens one.

#include "modules/shifts/shift_test_util.h"

#include "core/config.h"
#include "support/child_process.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using namespace shifttest;

// args: base folder, user, start file, then "open" or "close <shift>".
// Prints "ok <shift number>" or "refused <message>".
int shift_till(const QStringList& args) {
    // The child is a separate process, so it is pointed at the parent's shop folder to reach the
    // same database.
    config::set_base_dir(args.at(0));
    try {
        log_in(args.at(1));
    } catch (const std::exception&) {
        // Exit code 2 with nothing printed, so the parent reads an empty line, matching neither
        // expected output.
        return 2;
    }
    while (!QFileInfo::exists(args.at(2))) QThread::msleep(1);
    try {
        // Opening uses 10 as opening cash; closing counts 10 in the drawer.
        const shifts::Shift s = args.at(3) == QLatin1String("open")
                                    ? shifts::open_shift(Money::whole(10))
                                    : shifts::close_shift(args.at(4), Money::whole(10));
        std::printf("ok %s\n", qPrintable(s.shift_number));
    } catch (const AppError& e) {
        std::printf("refused %s\n", e.message().toUtf8().constData());
    }
    // The parent reads stdout only after the child exits, so the line must be flushed out of the
    // buffer first.
    std::fflush(stdout);
    return 0;
}

const bool kTill = testsupport::register_child_task("shift_till", shift_till);

class ShiftProcesses : public ShiftTest {
protected:
    // Runs two tills with the same request, released together; their outputs.
    QStringList run_two(const QStringList& request) {
        // The temporary folder, with the start file, is removed when run_two returns, after both
        // children have been waited for.
        QTemporaryDir work;
        const QString go = work.filePath(QStringLiteral("go"));
        const QStringList args = QStringList{shop->base_dir(), kAmal, go} + request;
        auto a = testsupport::start_child("shift_till", args);
        auto b = testsupport::start_child("shift_till", args);
        EXPECT_TRUE(a->waitForStarted(10000));
        EXPECT_TRUE(b->waitForStarted(10000));
        // The pause lets both children log in and reach the polling loop before the file appears,
        // widening the window in which they overlap.
        QThread::msleep(200);
        QFile start(go);
        EXPECT_TRUE(start.open(QIODevice::WriteOnly));
        start.close();
        EXPECT_TRUE(a->waitForFinished(60000));
        EXPECT_TRUE(b->waitForFinished(60000));
        QStringList out{QString::fromUtf8(a->readAll()).trimmed(),
                        QString::fromUtf8(b->readAll()).trimmed()};
        // Sorting puts the "ok" line before the "refused" one whichever child won.
        out.sort();
        return out;
    }
};

TEST_F(ShiftProcesses, TwoTillsOpeningForOneCashierOpenOneShift) {
    session().end();
    const QStringList out = run_two({QStringLiteral("open")});
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(out[0].startsWith(QStringLiteral("ok SH-"))) << out[0].toStdString();
    EXPECT_EQ(out[1], QStringLiteral("refused لديك وردية مفتوحة بالفعل. أغلقها أولاً."));
    // Exactly one shift row for amal shows the refused till wrote nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM shifts WHERE user_uuid = ?"), {kAmal}), 1);
}

TEST_F(ShiftProcesses, TwoTillsClosingOneShiftCloseItOnce) {
    const shifts::Shift s = shifts::open_shift(m("10"));
    sell("1", "10", {pay("cash", "10")});
    session().end();
    const QStringList out = run_two({QStringLiteral("close"), s.uuid});
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0], QStringLiteral("ok ") + s.shift_number);
    EXPECT_EQ(out[1], QStringLiteral("refused الوردية مغلقة بالفعل"));
    const shifts::Shift closed = *shifts::get_shift(s.uuid);
    EXPECT_EQ(closed.status, "closed");
    EXPECT_EQ(closed.total_sales, m("10"));
    // Opening 10 plus the 10 cash sale makes 20 expected; the winning till counted 10.
    EXPECT_EQ(closed.difference, m("-10"));
}

}  // namespace
