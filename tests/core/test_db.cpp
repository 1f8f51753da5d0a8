// The database wrapper: binding, reading, transactions, identifiers, clock,
// journal modes and waiting on another process's write lock.

#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "support/child_process.h"
#include "support/test_shop.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <sqlite3.h>

#include <gtest/gtest.h>

using testsupport::EmptyShopTest;
using testsupport::ShopTest;

namespace {

class DbWrapperTest : public EmptyShopTest {
protected:
    void SetUp() override {
        EmptyShopTest::SetUp();
        db::get_connection().exec_script(QStringLiteral(
            "CREATE TABLE parent (uuid TEXT PRIMARY KEY, name TEXT);"
            "CREATE TABLE child (uuid TEXT PRIMARY KEY, parent_uuid TEXT REFERENCES parent(uuid),"
            " qty REAL, n INTEGER, blob BLOB)"));
    }
};

// A row of each storage class, bound by position and by name, is read back by column name and by
// position.
TEST_F(DbWrapperTest, ValuesRoundTripByNameAndPosition) {
    db::Conn c = db::get_connection();
    c.exec(QStringLiteral("INSERT INTO parent VALUES (?, ?)"),
           {QStringLiteral("p1"), QStringLiteral("شاي")});
    // Named keys keep the leading colon as written in the SQL. 1<<40 (1099511627776) does not fit
    // in 32 bits, so it checks that integers are bound as 64-bit. The blob begins with a zero
    // byte, so both bytes come back only if the binding goes by the array's length.
    c.exec(QStringLiteral("INSERT INTO child VALUES (:u, :p, :q, :n, :b)"),
           db::Named{{":u", "c1"},
                     {":p", "p1"},
                     {":q", 1.25},
                     {":n", qint64(1) << 40},
                     {":b", QByteArray("\x00\x01", 2)}});
    // The join returns the child's columns first and then p.name, so columns() starts with the
    // child's uuid.
    auto r = c.query_one(
        QStringLiteral("SELECT c.*, p.name FROM child c JOIN parent p ON p.uuid = c.parent_uuid"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text("name"), QStringLiteral("شاي"));
    EXPECT_DOUBLE_EQ(r->real("qty"), 1.25);
    EXPECT_EQ(r->integer("n"), qint64(1) << 40);
    EXPECT_EQ(r->value("blob").toByteArray(), QByteArray("\x00\x01", 2));
    // Position 1 is child.parent_uuid ("p1"), so positions count from zero in SELECT order.
    EXPECT_EQ(r->text(1), QStringLiteral("p1"));
    EXPECT_EQ(r->columns().first(), QStringLiteral("uuid"));
}

TEST_F(DbWrapperTest, EmptyForeignKeyIsStoredAsNullAndReadBackAsEmpty) {
    db::Conn c = db::get_connection();
    // '' names no parent and is refused; NULL is "no parent".
    EXPECT_THROW(c.exec(QStringLiteral("INSERT INTO child (uuid, parent_uuid) VALUES (?, ?)"),
                        {QStringLiteral("c0"), QString(QLatin1String(""))}),
                 DbError);
    // db::fk turns an empty string into SQL NULL, which the foreign key accepts, unlike the bare
    // '' refused above.
    c.exec(QStringLiteral("INSERT INTO child (uuid, parent_uuid) VALUES (?, ?)"),
           {QStringLiteral("c1"), db::fk(QString())});
    auto r = c.query_one(QStringLiteral("SELECT parent_uuid FROM child WHERE uuid='c1'"));
    // The column holds NULL, yet text() returns an empty QString, so is_null is the only way to
    // tell the two apart.
    EXPECT_TRUE(r->is_null("parent_uuid"));
    EXPECT_EQ(r->text("parent_uuid"), QString());
    // A column missing from the row returns the given default (7) and does not throw.
    EXPECT_EQ(r->integer("missing_column", 7), 7);
}

TEST_F(DbWrapperTest, ConstraintFailuresCarryTheirCode) {
    db::Conn c = db::get_connection();
    try {
        // 'nope' matches no parent row, so the foreign key check fails. The error must report a
        // constraint failure, not busy.
        c.exec(QStringLiteral("INSERT INTO child (uuid, parent_uuid) VALUES ('x', 'nope')"));
        FAIL() << "a missing parent was accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.is_constraint());
        EXPECT_FALSE(e.is_busy());
    }
    // Two placeholders but only one value: too few arguments must also end in DbError.
    EXPECT_THROW(
        c.exec(QStringLiteral("INSERT INTO parent VALUES (?, ?)"), {QStringLiteral("only one")}),
        DbError);
}

// Four transactions: one commits, one is undone by a database error, one by another exception, and
// one returns a value. Only 'a' survives, so the count is 1.
TEST_F(DbWrapperTest, TransactionCommitsOrRollsBackAsAWhole) {
    db::transaction(
        [](db::Conn& c) { c.exec(QStringLiteral("INSERT INTO parent VALUES ('a', 'A')")); });
    EXPECT_THROW(
        db::transaction([](db::Conn& c) {
            c.exec(QStringLiteral("INSERT INTO parent VALUES ('b', 'B')"));
            // This insert breaks the foreign key, so 'b' from the line before must be rolled back
            // with it.
            c.exec(QStringLiteral("INSERT INTO child (uuid, parent_uuid) VALUES ('c', 'none')"));
        }),
        DbError);
    EXPECT_THROW(db::transaction([](db::Conn& c) {
                     c.exec(QStringLiteral("INSERT INTO parent VALUES ('d', 'D')"));
                     // A non-database exception also rolls back 'd' and comes out of transaction()
                     // still as AppError.
                     throw AppError(QStringLiteral("stop"));
                 }),
                 AppError);
    // transaction() returns whatever the lambda returns, here a count read inside it.
    const int n = db::transaction([](db::Conn& c) {
        return static_cast<int>(c.scalar(QStringLiteral("SELECT count(*) FROM parent")).toInt());
    });
    EXPECT_EQ(n, 1);
    // Nothing is left locked: another connection writes at once.
    db::Conn other = db::get_connection();
    other.exec(QStringLiteral("INSERT INTO parent VALUES ('e', 'E')"));
}

TEST_F(DbWrapperTest, ConnectionsHaveTheirPragmasAndWalOnALocalFolder) {
    db::Conn c = db::get_connection();
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    // 8000 ms is the default that DbLockTest's TearDown and the pool test restore.
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 8000);
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);  // FULL
    // The test shop sits in a local folder, so WAL is expected here.
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_FALSE(c.in_transaction());
}

TEST_F(DbWrapperTest, SharedDataFolderUsesARollbackJournal) {
    // The mode applies to connections handed out after it is set. The inner scope releases c
    // before the mode is reset.
    db::set_shared_data_folder(true);
    {
        db::Conn c = db::get_connection();
        EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
                  QStringLiteral("delete"));
        EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
    }
    db::set_shared_data_folder(false);
    // journal_policy_for decides from the path alone: a "//server/share" path gets the rollback
    // journal and the local shop path gets WAL.
    EXPECT_EQ(db::journal_policy_for(QStringLiteral("//server/share/data/orvane.db")),
              db::JournalPolicy::Delete);
    EXPECT_EQ(db::journal_policy_for(shop->db_path()), db::JournalPolicy::Wal);
}

TEST_F(DbWrapperTest, APooledConnectionComesBackAsFresh) {
    sqlite3* first = nullptr;
    {
        db::Conn c = db::get_connection();
        first = c.handle();
        // The connection is dirtied three ways before it goes back: foreign keys off, a
        // transaction left open and an uncommitted row.
        c.exec_script(QStringLiteral("PRAGMA foreign_keys=OFF"));
        c.begin_immediate();
        c.exec(QStringLiteral("INSERT INTO parent VALUES ('x', 'left open')"));
    }  // closed in the middle of a transaction
    // The timeout changes while the connection sits idle in the pool, so the next hand-out must
    // apply 1234.
    db::set_busy_timeout(std::chrono::milliseconds(1234));
    db::Conn c = db::get_connection();
    // Getting the same handle shows the pool reused it. The checks below show it was reset: no
    // transaction, foreign keys on, timeout 1234 and count 0 because the open insert was rolled
    // back.
    EXPECT_EQ(c.handle(), first);  // the same connection, handed out again
    EXPECT_FALSE(c.in_transaction());
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 1234);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM parent")).toInt(), 0);
    // Restores the default so later tests again see 8000.
    db::set_busy_timeout(std::chrono::milliseconds(8000));
    // Nothing stays locked: a second connection writes at once while we hold ours.
    db::Conn other = db::get_connection();
    // Taken while c is still held, so the pool must give out a second handle.
    EXPECT_NE(other.handle(), c.handle());
    other.exec(QStringLiteral("INSERT INTO parent VALUES ('y', 'y')"));
}

TEST(DbIdentity, UuidsAreCanonicalAndDistinct) {
    // Lowercase version 4 form: the third group starts with 4 and the fourth with 8, 9, a or b.
    static const QRegularExpression re(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    // 200 values go into a set, so any duplicate would leave its size below 200.
    for (int i = 0; i < 200; ++i) {
        const QString u = db::new_uuid();
        EXPECT_TRUE(re.match(u).hasMatch()) << u.toStdString();
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(DbClock, NowIsUtcWithoutFractionOrZoneAndCanBePinned) {
    static const QRegularExpression re(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$"));
    // The time has seconds precision, with no fraction and no zone suffix.
    EXPECT_TRUE(re.match(db::now_iso()).hasMatch());
    // While pin lives, now_iso returns the pinned text exactly.
    testsupport::PinnedClock pin(QStringLiteral("2026-03-01T23:59:58"));
    EXPECT_EQ(db::now_iso(), QStringLiteral("2026-03-01T23:59:58"));
}

// ---- another process holding the write lock --------------------------------

// Child: takes the write lock, says so, holds it for the given milliseconds.
const bool kHoldLockTask =
    testsupport::register_child_task("hold_write_lock", [](const QStringList& args) {
        // Runs in its own process, so it must point the config at the parent's shop folder
        // (args[0]) before opening a connection. args[1] is the hold in ms and the optional
        // args[2] asks for an exclusive lock.
        config::set_base_dir(args.at(0));
        const bool exclusive = args.size() > 2 && args.at(2) == QLatin1String("exclusive");
        // The exclusive holder works on a shared folder's rollback journal.
        if (exclusive) db::set_shared_data_folder(true);
        db::Conn c = db::get_connection();
        // BEGIN IMMEDIATE takes the write lock but lets others read. BEGIN EXCLUSIVE under a
        // rollback journal also shuts out readers, which the backup test relies on.
        if (args.size() > 2 && args.at(2) == QLatin1String("exclusive"))
            c.begin_exclusive();
        else
            c.begin_immediate();
        c.exec(QStringLiteral("INSERT INTO parent VALUES (?, 'held')"), {db::new_uuid()});
        // The parent reads stdout until it sees this word. The flush is needed because piped
        // stdout is buffered, and without it the parent would wait out its read timeout.
        std::printf("locked\n");
        std::fflush(stdout);
        QThread::msleep(args.at(1).toULong());
        // The commit frees the lock and keeps the 'held' row, so the parent later counts it.
        c.commit();
        return 0;
    });

class DbLockTest : public DbWrapperTest {
protected:
    // Starts the holder and waits until it owns the lock.
    std::unique_ptr<QProcess> hold_lock_for(int ms) {
        // The shop folder and hold time become the child's args[0] and args[1].
        auto p =
            testsupport::start_child("hold_write_lock", {shop->base_dir(), QString::number(ms)});
        EXPECT_TRUE(p->waitForStarted(10000));
        QByteArray out;
        // Output may arrive in pieces, so it is collected until "locked" appears or a read waits
        // 10 s with nothing new.
        while (!out.contains("locked") && p->waitForReadyRead(10000))
            out += p->readAllStandardOutput();
        EXPECT_TRUE(out.contains("locked"));
        return p;
    }
    // Tests here shorten the busy timeout, and restoring it keeps the change out of later tests.
    void TearDown() override {
        db::set_busy_timeout(std::chrono::milliseconds(8000));
        DbWrapperTest::TearDown();
    }
};

TEST_F(DbLockTest, WriteWaitsOutAShortHold) {
    db::set_busy_timeout(std::chrono::milliseconds(3000));
    // A 400 ms hold against a 3000 ms wait: the write must block and then succeed.
    auto holder = hold_lock_for(400);
    QElapsedTimer t;
    t.start();
    db::transaction(
        [](db::Conn& c) { c.exec(QStringLiteral("INSERT INTO parent VALUES ('mine', 'x')")); });
    // The bound is 200 rather than 400 because part of the hold has already passed between the
    // child printing and the timer starting.
    EXPECT_GE(t.elapsed(), 200);
    EXPECT_TRUE(holder->waitForFinished(10000));
    // Two rows: the child's committed 'held' row and 'mine'.
    EXPECT_EQ(db::get_connection().scalar(QStringLiteral("SELECT count(*) FROM parent")).toInt(),
              2);
}

TEST_F(DbLockTest, WriteFailsBusyWhenTheHoldOutlastsTheWait) {
    db::set_busy_timeout(std::chrono::milliseconds(500));
    // The 4000 ms hold outlasts the 500 ms wait, so the write must give up as busy.
    auto holder = hold_lock_for(4000);
    QElapsedTimer t;
    t.start();
    try {
        db::transaction(
            [](db::Conn& c) { c.exec(QStringLiteral("INSERT INTO parent VALUES ('mine', 'x')")); });
        FAIL() << "the write did not wait for the lock";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.is_busy()) << e.what();
    }
    // At least about the 500 ms wait (450 allows for timer slack) and well under the 4000 ms hold:
    // the write neither failed at once nor waited the hold out.
    EXPECT_GE(t.elapsed(), 450);
    EXPECT_LT(t.elapsed(), 3500);
    EXPECT_TRUE(holder->waitForFinished(10000));
    // Our failed attempt left nothing behind.
    EXPECT_EQ(db::get_connection()
                  .scalar(QStringLiteral("SELECT count(*) FROM parent WHERE uuid='mine'"))
                  .toInt(),
              0);
}

TEST_F(DbLockTest, BackupGivesUpAsBusyInsteadOfHanging) {
    // A rollback journal: an exclusive writer keeps readers (the copy) out.
    db::close_idle_connections();
    db::set_shared_data_folder(true);
    // In SQLite, leaving WAL is recorded in the database file itself, so the child opens a file
    // already in rollback mode.
    db::get_connection().exec_script(QStringLiteral("PRAGMA journal_mode=DELETE"));
    db::set_busy_timeout(std::chrono::milliseconds(500));
    auto holder = testsupport::start_child(
        "hold_write_lock", {shop->base_dir(), QStringLiteral("4000"), QStringLiteral("exclusive")});
    ASSERT_TRUE(holder->waitForStarted(10000));
    QByteArray out;
    // The same wait as in hold_lock_for, but with ASSERT so the test stops if the child never
    // takes the lock.
    while (!out.contains("locked") && holder->waitForReadyRead(10000))
        out += holder->readAllStandardOutput();
    ASSERT_TRUE(out.contains("locked"));
    QElapsedTimer t;
    t.start();
    try {
        // The copy has to read the source, which the exclusive lock blocks. The 500 ms timeout
        // should make it fail as busy long before the 4000 ms hold ends.
        db::get_connection().backup_to(shop->base_dir() + QStringLiteral("/copy.db"));
        FAIL() << "the copy did not wait for the lock";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.is_busy()) << e.what();
    }
    EXPECT_LT(t.elapsed(), 3500);
    EXPECT_TRUE(holder->waitForFinished(10000));
    // Resets the mode for tests that run later.
    db::set_shared_data_folder(false);
}

TEST_F(DbWrapperTest, BackupCopiesTheWholeDatabase) {
    db::get_connection().exec(QStringLiteral("INSERT INTO parent VALUES ('a', 'ا')"));
    const QString target = shop->base_dir() + QStringLiteral("/copy.db");
    // A separate connection opened on the target must see the non-ASCII row, and the copy must
    // pass integrity_check.
    db::get_connection().backup_to(target);
    db::Conn copy = db::open_connection(target);
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT name FROM parent")).toString(),
              QStringLiteral("ا"));
    EXPECT_EQ(copy.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
              QStringLiteral("ok"));
}

}  // namespace
