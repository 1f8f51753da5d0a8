// The start-up bootstrap as a whole: a fresh install, a repeat start that
// must leave the file alone, an older shop's upgrade, two tills starting
// together, and a file that is not a database.

#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "support/child_process.h"
#include "support/test_shop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <chrono>

#include <gtest/gtest.h>

using testsupport::EmptyShopTest;
using testsupport::ShopTest;

namespace {

// The exact set of names a fresh install must report as tables, checked in both directions by the
// fresh-install test. A table added to the schema, or one that stops existing, has to change this
// list. The product_search_* names are listed because sqlite_master reports them with type 'table'
// too.
const QStringList kAllTables = {"branches",
                                "users",
                                "settings",
                                "audit_logs",
                                "categories",
                                "suppliers",
                                "products",
                                "product_variants",
                                "inventory",
                                "stock_movements",
                                "purchase_orders",
                                "purchase_order_items",
                                "customers",
                                "coupons",
                                "sales",
                                "sale_items",
                                "payments",
                                "held_sales",
                                "returns",
                                "return_items",
                                "accounts",
                                "journal_entries",
                                "journal_lines",
                                "journal_pending",
                                "product_search",
                                "product_search_config",
                                "product_search_content",
                                "product_search_data",
                                "product_search_idx",
                                "employees",
                                "attendance",
                                "sync_queue",
                                "sync_log",
                                "product_units",
                                "shifts",
                                "product_shortcuts",
                                "debts",
                                "debt_payments",
                                "points_log",
                                "unit_types",
                                "cash_sessions",
                                "cash_movements",
                                "expense_categories",
                                "printers",
                                "printer_rules",
                                "printer_rule_targets",
                                "quantity_discounts",
                                "vaults",
                                "vault_transactions",
                                "vault_transfers",
                                "term_overrides",
                                "product_batches",
                                "sale_item_batches",
                                "product_serials",
                                "sale_item_serials",
                                "repair_jobs",
                                "repair_job_items",
                                "dining_tables",
                                "open_orders",
                                "open_order_items",
                                "recipe_items",
                                "payment_methods",
                                "floors",
                                "kitchens"};

// Returns the user tables sorted by name, leaving out SQLite's own sqlite_* tables. The sorted
// order is what keeps dump() and the per-table loops stable between runs.
QStringList tables(db::Conn& c) {
    QStringList out;
    for (const auto& r : c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                                "AND name NOT LIKE 'sqlite_%' ORDER BY name")))
        out << r.text(0);
    return out;
}

// Every row of every table, in a stable order: what "changes nothing" means.
QString dump(db::Conn& c) {
    // Builds one text from every row of every table, then every index definition. Two dumps
    // compare equal only if no row and no index changed.
    QString out;
    for (const QString& t : tables(c)) {
        out += QStringLiteral("## ") + t + QLatin1Char('\n');
        // The table name comes from sqlite_master, so it is quoted rather than bound. ORDER BY 1
        // sorts on the first column, so insertion order does not matter.
        for (const auto& r : c.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(t))) {
            QStringList cells;
            for (int i = 0; i < r.size(); ++i) cells << r.value(i).toString();
            out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    // Index definitions are included, so a start that dropped or recreated an index with other SQL
    // would also count as a change.
    for (const auto& r : c.query(QStringLiteral(
             "SELECT name, sql FROM sqlite_master WHERE type='index' ORDER BY name")))
        out += r.text(0) + QLatin1Char('=') + r.text(1) + QLatin1Char('\n');
    return out;
}

// Maps each table to the set of its column names. Sets ignore column order, so a table upgraded by
// adding columns at the end still equals the same table created fresh.
QMap<QString, QSet<QString>> columns_of_all(db::Conn& c) {
    QMap<QString, QSet<QString>> out;
    for (const QString& t : tables(c)) {
        const QStringList cols = c.column_names(t);
        out.insert(t, QSet<QString>(cols.begin(), cols.end()));
    }
    return out;
}

int count(db::Conn& c, const QString& table) {
    return c.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt();
}

// Counts calls of the pre-upgrade snapshot hook for the life of the object.
struct SnapshotSpy {
    // One entry per hook call, in call order. The upgrade test expects exactly the list
    // {"pre-upgrade"}.
    QStringList labels;
    SnapshotSpy() {
        // The hook captures this spy. The destructor clears the hook, so a later start cannot
        // write into a spy that no longer exists. The spy must be built before init_db to see its
        // call.
        db::set_backup_hook([this](const QString& label) { labels << label; });
    }
    ~SnapshotSpy() { db::set_backup_hook(nullptr); }
};

TEST_F(EmptyShopTest, FreshInstallCreatesEverythingAndTakesNoSnapshot) {
    // Creates the data, images, receipts and logs folders that the loop below checks.
    ASSERT_TRUE(config::ensure_folders());
    for (const QString& d : {config::paths().data_dir, config::paths().images_dir,
                             config::paths().receipts_dir, config::paths().logs_dir})
        EXPECT_TRUE(QDir(d).exists()) << d.toStdString();

    SnapshotSpy spy;
    // A fresh file has nothing to lose, so the start must not call the snapshot hook.
    shop->init_db();
    EXPECT_TRUE(spy.labels.isEmpty());
    EXPECT_TRUE(QFile::exists(config::paths().data_dir + QStringLiteral("/orvane.db")));

    db::Conn c = db::get_connection();
    // 9 is the version every finished bootstrap reaches, fresh or upgraded.
    EXPECT_EQ(c.user_version(), 9);
    const QStringList have = tables(c);
    // Both loops together mean the tables are exactly kAllTables: neither one missing nor one
    // extra.
    for (const QString& t : kAllTables)
        EXPECT_TRUE(have.contains(t)) << "missing table " << t.toStdString();
    for (const QString& t : have)
        EXPECT_TRUE(kAllTables.contains(t)) << "unexpected table " << t.toStdString();

    // The seeds of a fresh install.
    EXPECT_EQ(count(c, "branches"), 1);
    // The single seeded branch is found by its fixed uuid and must carry the code MAIN.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT code FROM branches WHERE uuid = ?"),
                       {QString::fromLatin1(config::MAIN_BRANCH_UUID)})
                  .toString(),
              QStringLiteral("MAIN"));
    // 15 seeded accounts, and all 15 are marked as system accounts.
    EXPECT_EQ(count(c, "accounts"), 15);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM accounts WHERE is_system = 1")).toInt(),
              15);
    EXPECT_GT(count(c, "unit_types"), 0);
    EXPECT_GT(count(c, "expense_categories"), 0);
    EXPECT_EQ(count(c, "vaults"), 1);
    // group_concat over the codes sorted in a subquery makes the seeded set comparable as one
    // string.
    EXPECT_EQ(
        c
            .scalar(QStringLiteral(
                "SELECT group_concat(code) FROM (SELECT code FROM payment_methods ORDER BY code)"))
            .toString(),
        QStringLiteral("card,cash,credit,points"));
    // A fresh install seeds no users and no printers.
    EXPECT_EQ(count(c, "users"), 0);
    EXPECT_EQ(count(c, "printers"), 0);

    // Returns the raw QVariant, so a missing row shows up as an invalid value, which the
    // business_type check relies on.
    auto setting = [&](const char* key) {
        return c.scalar(QStringLiteral("SELECT value FROM settings WHERE key = ?"),
                        {QString::fromLatin1(key)});
    };
    EXPECT_EQ(setting("theme").toString(), QStringLiteral("paper"));
    EXPECT_FALSE(setting("business_type").isValid());  // a fresh shop chooses its kind at first run
    // These seeded scale values are the defaults: prefix 20, weight mode, divisor 1000.
    EXPECT_EQ(setting("scale_prefix").toString(), QStringLiteral("20"));
    EXPECT_EQ(setting("scale_mode").toString(), QStringLiteral("weight"));
    EXPECT_EQ(setting("scale_value_divisor").toString(), QStringLiteral("1000"));

    for (const char* idx :
         {"idx_products_barcode", "idx_products_sku", "idx_sales_branch_date", "idx_sales_customer",
          "idx_sale_items_sale", "idx_stock_mov_product", "idx_journal_date"})
        EXPECT_TRUE(
            c.query_one(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?"),
                        {QString::fromLatin1(idx)}))
            << idx;
    // foreign_key_check returns no row when nothing is violated, so scalar() yields an invalid
    // QVariant.
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA foreign_key_check")).isValid(), false);
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

TEST_F(ShopTest, SecondStartChangesNothing) {
    // The clock is pinned at a later moment, so any timestamp a second start wrote would differ
    // from the one already stored and show in the dump.
    testsupport::PinnedClock later(QStringLiteral("2031-01-01T00:00:00"));
    SnapshotSpy spy;
    QString before;
    {
        db::Conn c = db::get_connection();
        before = dump(c);
    }
    shop->init_db();
    db::Conn c = db::get_connection();
    EXPECT_EQ(dump(c), before);
    EXPECT_TRUE(spy.labels.isEmpty());
}

// ---- a start on an up-to-date file ------------------------------------------

// What a start could have changed: the bytes and time stamp of the database
// file once every connection is closed (a write-ahead log is then folded back
// into it), and any log left beside it.
struct FileState {
    QByteArray bytes;
    QDateTime modified;
    // -1 is kept apart from 0, so "no log file" and "an empty log file" compare unequal.
    qint64 wal_size = -1;  // -1: no log file

    // Defaulted equality compares bytes, stamp and log size together.
    bool operator==(const FileState&) const = default;
};

FileState settled_file_state(const QString& db_path) {
    // Idle connections are closed first, so the file is read in its settled state.
    db::close_idle_connections();
    FileState state;
    QFile f(db_path);
    // If the file cannot be opened, bytes stays empty; the caller asserts against that.
    if (f.open(QIODevice::ReadOnly)) state.bytes = f.readAll();
    state.modified = QFileInfo(db_path).fileTime(QFileDevice::FileModificationTime);
    const QFileInfo wal(db_path + QStringLiteral("-wal"));
    if (wal.exists()) state.wal_size = wal.size();
    return state;
}

// Shops in the states a start meets, each already started once.
void opened_before(const char* kind) {
    const QString k = QString::fromLatin1(kind);
    // The first-release kind builds the old base tables and one product before the first start, so
    // that start runs the upgrade. The kind "new" matches neither branch and only gets the plain
    // start.
    if (k == QLatin1String("upgraded from the first release")) {
        db::Conn c = db::get_connection();
        c.begin_immediate();
        db::schema::create_base_tables(c);
        c.exec(
            QStringLiteral("INSERT INTO products (uuid, name, price, cost) "
                           "VALUES ('p1', 'Tea', 2.5, 1)"));
        c.commit();
    }
    db::init_db();
    db::Conn c = db::get_connection();
    if (k == QLatin1String("trading, with a report printer and a vault back at zero")) {
        // A printer that gets no routing rule, and movements that cancel out:
        // both are looked at again at every start.
        c.exec(
            QStringLiteral("INSERT INTO printers (uuid, label, printer_name, role) "
                           "VALUES ('pr1', 'A4', 'office', 'report')"));
        // A fresh install seeds exactly one vault, so this scalar picks it.
        const QString vault = c.scalar(QStringLiteral("SELECT uuid FROM vaults")).toString();
        // One "in" and one "out" movement of 40 each, so the vault nets to zero.
        for (const char* direction : {"in", "out"})
            c.exec(QStringLiteral("INSERT INTO vault_transactions (uuid, vault_uuid, txn_type, "
                                  "direction, amount) VALUES (?, ?, 'move', ?, 40)"),
                   {db::new_uuid(), vault, QString::fromLatin1(direction)});
        // The builtin 'points' method is replaced by a row with another uuid and name. A repeat
        // start must leave it as the owner has it.
        c.exec(QStringLiteral("DELETE FROM payment_methods WHERE code = 'points'"));
        c.exec(
            QStringLiteral("INSERT INTO payment_methods (uuid, code, name, name_ar, "
                           "is_builtin) VALUES ('pm1', 'points', 'Stars', 'نجوم', 1)"));
    }
}

// Each kind gets its own empty temporary shop, is started once by opened_before, and is then
// started again.
TEST(BootstrapRepeat, AStartOnAnUpToDateFileLeavesItByteForByteAsItWas) {
    for (const char* kind : {"new", "upgraded from the first release",
                             "trading, with a report printer and a vault back at zero"}) {
        SCOPED_TRACE(kind);
        testsupport::TempShop shop(testsupport::TempShop::Init::EmptyFolder);
        opened_before(kind);
        const FileState before = settled_file_state(shop.db_path());
        // Guards against passing by comparing two failed, empty reads.
        ASSERT_FALSE(before.bytes.isEmpty());
        // Coarse file clocks: give a write the time to show in the stamp.
        QThread::msleep(30);
        db::init_db();
        EXPECT_TRUE(settled_file_state(shop.db_path()) == before)
            << "the second start wrote to the database";
    }
}

// A till that starts while another one is in the middle of a sale reads what
// it needs and goes on: it neither waits for the sale's lock nor fails after
// the busy wait. Started as a new process, as a till is, so its first
// connection (the journal mode) is checked too.
const bool kStartNoWaitTask =
    testsupport::register_child_task("init_db_no_wait", [](const QStringList& args) {
        config::set_base_dir(args.at(0));
        // args[0] is the till's base folder. args[1] picks the rollback-journal mode when it is
        // "shared", and the write-ahead log otherwise.
        db::set_shared_data_folder(args.at(1) == QLatin1String("shared"));
        // A short busy wait makes a start that needed the parent's write lock fail within 300 ms
        // and exit with 1, instead of waiting through.
        db::set_busy_timeout(std::chrono::milliseconds(300));
        try {
            db::init_db();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "init_db failed: %s\n", e.what());
            return 1;
        }
        return 0;
    });

TEST_F(ShopTest, AStartTakesNoWriteLockWhenTheFileIsUpToDate) {
    // Runs once in each journal mode. The shared-folder flag is reset to false after the loop for
    // the tests that follow.
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "rollback journal (shared folder)" : "write-ahead log");
        db::set_shared_data_folder(shared);
        shop->init_db();  // the journal mode of the folder is set once
        const FileState before = settled_file_state(shop->db_path());
        QThread::msleep(30);
        {
            db::Conn sale = db::get_connection();
            // The immediate transaction holds the write lock for the child's whole run, standing
            // in for a sale in progress.
            sale.begin_immediate();
            auto till = testsupport::start_child(
                "init_db_no_wait",
                {shop->base_dir(), shared ? QStringLiteral("shared") : QStringLiteral("local")});
            // The child must finish on its own while the lock is still held, and exit with 0.
            ASSERT_TRUE(till->waitForFinished(60000));
            EXPECT_EQ(till->exitCode(), 0);
            // Rolling back means the held transaction writes nothing, so any change in the file
            // afterwards came from the child.
            sale.rollback();
        }
        EXPECT_TRUE(settled_file_state(shop->db_path()) == before);
    }
    db::set_shared_data_folder(false);
}

TEST_F(ShopTest, OwnersScaleSettingSurvivesTheNextStart) {
    db::get_connection().exec(
        QStringLiteral("UPDATE settings SET value = '21,22' WHERE key = 'scale_prefix'"));
    shop->init_db();
    EXPECT_EQ(db::get_connection()
                  .scalar(QStringLiteral("SELECT value FROM settings WHERE key='scale_prefix'"))
                  .toString(),
              QStringLiteral("21,22"));
}

// An older shop: the first release's tables only, a product and a sale, and
// user_version 0.
void build_first_release_shop(bool with_sale) {
    db::Conn c = db::get_connection();
    // Only the base tables, filled in one transaction, so the file matches an old shop at
    // user_version 0.
    c.begin_immediate();
    db::schema::create_base_tables(c);
    const QString now = QStringLiteral("2020-05-01T10:00:00");
    c.exec(QStringLiteral("INSERT INTO branches (uuid, name, code, created_at) VALUES ('b-old', "
                          "'Old', 'OLD', ?)"),
           {now});
    c.exec(QStringLiteral("INSERT INTO products (uuid, name, price, cost, created_at) VALUES "
                          "('p1', 'Tea', 2.5, 1, ?)"),
           {now});
    // The sale references the 'b-old' branch inserted above. Whether a sale exists decides whether
    // an upgrade takes a snapshot.
    if (with_sale)
        c.exec(QStringLiteral("INSERT INTO sales (uuid, branch_uuid, sale_number, subtotal, "
                              "total_amount, created_at) "
                              "VALUES ('s1', 'b-old', 'OLD-2020-00001', 2.5, 2.5, ?)"),
               {now});
    c.commit();
    // These checks confirm the file really lacks what later versions add before the test relies on
    // it.
    ASSERT_EQ(c.user_version(), 0);
    ASSERT_FALSE(c.has_column(QStringLiteral("products"), QStringLiteral("base_unit")));
    ASSERT_FALSE(c.has_column(QStringLiteral("sales"), QStringLiteral("shift_uuid")));
}

TEST_F(EmptyShopTest, OlderShopGetsOneSnapshotAndEveryMissingColumn) {
    build_first_release_shop(true);
    SnapshotSpy spy;
    shop->init_db();
    // Exactly one call, labelled "pre-upgrade", for a shop with a sale.
    EXPECT_EQ(spy.labels, QStringList{QStringLiteral("pre-upgrade")});

    QMap<QString, QSet<QString>> upgraded;
    {
        db::Conn c = db::get_connection();
        EXPECT_EQ(c.user_version(), 9);
        upgraded = columns_of_all(c);
        // The shop's own rows are still there.
        EXPECT_EQ(
            c.scalar(QStringLiteral("SELECT total_amount FROM sales WHERE uuid='s1'")).toDouble(),
            2.5);
        // The product that existed before the upgrade gets the default base unit filled in.
        EXPECT_EQ(
            c.scalar(QStringLiteral("SELECT base_unit FROM products WHERE uuid='p1'")).toString(),
            QStringLiteral("قطعة"));
        auto setting = [&](const char* key) {
            return c
                .scalar(QStringLiteral("SELECT value FROM settings WHERE key = ?"),
                        {QString::fromLatin1(key)})
                .toString();
        };
        // Unlike a fresh install (theme "paper", no business_type), an upgraded shop is marked as
        // an applied "general" shop with the "light" theme.
        EXPECT_EQ(setting("business_type"), QStringLiteral("general"));
        EXPECT_EQ(setting("profile_applied"), QStringLiteral("1"));
        EXPECT_EQ(setting("theme"), QStringLiteral("light"));
        EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
    }

    // Same layout as a shop created today.
    testsupport::TempShop fresh;
    {
        // The connection taken after `fresh` is built supplies the layout of a shop created now.
        // The tables and each table's column set must match the upgraded file.
        db::Conn c = db::get_connection();
        const auto want = columns_of_all(c);
        EXPECT_EQ(upgraded.keys(), want.keys());
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            EXPECT_EQ(upgraded.value(it.key()), it.value())
                << "columns of " << it.key().toStdString();
    }
}

TEST_F(EmptyShopTest, SnapshotIsTakenOnceAndOnlyForAShopThatHasSold) {
    build_first_release_shop(true);
    SnapshotSpy spy;
    shop->init_db();
    // The second start finds the file already at version 9, so the count stays at one.
    shop->init_db();
    EXPECT_EQ(spy.labels.size(), 1);
}

TEST_F(EmptyShopTest, OlderShopWithoutSalesGetsNoSnapshotButIsStillAShop) {
    build_first_release_shop(false);
    SnapshotSpy spy;
    shop->init_db();
    // With no sale there is no snapshot, yet the shop still gets the upgraded "light" theme rather
    // than the fresh "paper".
    EXPECT_TRUE(spy.labels.isEmpty());
    db::Conn c = db::get_connection();
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT value FROM settings WHERE key='theme'")).toString(),
              QStringLiteral("light"));
}

TEST_F(EmptyShopTest, AFailingSnapshotDoesNotStopTheUpgrade) {
    build_first_release_shop(true);
    // The hook throws. The start must log the reason and still finish the upgrade to version 9.
    db::set_backup_hook([](const QString&) { throw AppError(QStringLiteral("disk full")); });
    testing::internal::CaptureStdout();
    shop->init_db();
    const std::string out = testing::internal::GetCapturedStdout();
    db::set_backup_hook(nullptr);
    EXPECT_NE(out.find("[database] pre-upgrade backup skipped: disk full"), std::string::npos)
        << out;
    EXPECT_EQ(db::get_connection().user_version(), 9);
}

TEST_F(EmptyShopTest, WithoutABackupServiceTheSkippedSnapshotIsLogged) {
    build_first_release_shop(true);
    // No hook is installed here, so the skipped snapshot only appears as a log line.
    testing::internal::CaptureStdout();
    shop->init_db();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[database] pre-upgrade backup skipped"), std::string::npos) << out;
}

TEST_F(EmptyShopTest, AFileThatIsNotADatabaseIsReportedAndLeftAsItWas) {
    const QByteArray garbage(8192, 'x');
    {
        QFile f(shop->db_path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    // The start reports DbError, and the bytes read back afterwards must equal the garbage
    // written.
    EXPECT_THROW(shop->init_db(), DbError);
    QFile f(shop->db_path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), garbage);
}

TEST_F(EmptyShopTest, AFailureInsideTheBootstrapLeavesNothingHalfDone) {
    // A table of the same name but another shape makes a migration fail.
    db::get_connection().exec_script(QStringLiteral("CREATE TABLE shifts (x INTEGER)"));
    EXPECT_THROW(shop->init_db(), DbError);
    db::Conn c = db::get_connection();
    // Version still 0 and shifts the only table: what the failed bootstrap had created was not
    // kept.
    EXPECT_EQ(c.user_version(), 0);
    EXPECT_EQ(tables(c), QStringList{QStringLiteral("shifts")});
}

// ---- two tills starting at the same moment ---------------------------------

const bool kInitTask = testsupport::register_child_task("init_db", [](const QStringList& args) {
    // args[0] is the base folder. args[1] is the shared start instant in milliseconds since the
    // epoch.
    config::set_base_dir(args.at(0));
    // Both children wait for the same instant so their bootstraps overlap.
    const qint64 start_at = args.at(1).toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < start_at) QThread::msleep(1);
    try {
        db::init_db();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "init_db failed: %s\n", e.what());
        return 1;
    }
    return 0;
});

TEST_F(EmptyShopTest, TwoProcessesBootstrappingOneFileSeedOnce) {
    // Three rounds, to give the overlap more than one chance to happen.
    for (int round = 0; round < 3; ++round) {
        // Idle connections are closed before the database, log and shared-memory files are
        // removed, so each round starts with no file at all.
        db::close_idle_connections();
        QFile::remove(shop->db_path());
        QFile::remove(shop->db_path() + QStringLiteral("-wal"));
        QFile::remove(shop->db_path() + QStringLiteral("-shm"));
        // 700 ms ahead gives both children time to launch and wait for the same instant.
        const QString at = QString::number(QDateTime::currentMSecsSinceEpoch() + 700);
        auto a = testsupport::start_child("init_db", {shop->base_dir(), at});
        auto b = testsupport::start_child("init_db", {shop->base_dir(), at});
        ASSERT_TRUE(a->waitForFinished(60000));
        ASSERT_TRUE(b->waitForFinished(60000));
        EXPECT_EQ(a->exitCode(), 0);
        EXPECT_EQ(b->exitCode(), 0);

        QMap<QString, int> counts;
        {
            db::Conn c = db::get_connection();
            for (const QString& t : tables(c)) counts.insert(t, count(c, t));
        }
        // A single bootstrap of a fresh file gives the reference counts.
        testsupport::TempShop single;
        db::Conn ref = db::get_connection();
        for (const QString& t : tables(ref))
            EXPECT_EQ(counts.value(t), count(ref, t)) << t.toStdString() << " in round " << round;
        // Points the base folder back at this test's shop for the next round.
        config::set_base_dir(shop->base_dir());
    }
}

}  // namespace
