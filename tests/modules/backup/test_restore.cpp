// Restoring archives: the round trip, refused archives, hostile member names,
// and backups and restores while another process uses the database.

#include "modules/backup/backup.h"

#include "backup_test_util.h"
#include "core/clock.h"
#include "core/db/schema.h"
#include "core/errors.h"
#include "core/settings/settings.h"
#include "support/child_process.h"
#include "support/test_shop.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace backuptest;
using testsupport::PinnedClock;
using testsupport::ShopTest;

// The three refusal messages a restore can raise; each refused-archive case below names the one it
// expects, and the test compares it exactly with AppError::message().
const QString kMissing = QStringLiteral("ملف النسخة الاحتياطية غير موجود");
const QString kNoDatabase = QStringLiteral("النسخة الاحتياطية لا تحتوي على قاعدة بيانات صالحة");
const QString kDamaged = QStringLiteral("ملف النسخة الاحتياطية تالف");

// The images root that restores unpack pictures into and that the tests snapshot with dump_files.
QString images_dir() { return config::paths().images_dir; }

// No file of an unpacked archive may stay beside the database.
void expect_no_leftovers() {
    // The listing is not recursive and includes folders and hidden entries, so a leftover
    // extraction folder or temporary file sitting directly in the data folder fails the check.
    const QStringList left =
        QDir(config::paths().data_dir)
            .entryList({QStringLiteral("*restore_*")}, QDir::Files | QDir::Dirs | QDir::Hidden);
    // The failure message joins the stray names so it shows exactly which ones remain.
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

// Restores are a manager's: every test here runs signed in as one.
class BackupRestore : public ShopTest {
protected:
    // The base setup runs first so the manager signs in to the shop it creates; TearDown signs out
    // before the base teardown, the reverse order.
    void SetUp() override {
        ShopTest::SetUp();
        manager = std::make_unique<SignedIn>(QStringLiteral("manager"));
    }
    void TearDown() override {
        manager.reset();
        ShopTest::TearDown();
    }
    // Kept alive for the whole test, which keeps the manager signed in until TearDown resets it.
    std::unique_ptr<SignedIn> manager;
};

// Backs up, then changes rows, a setting and pictures, and restores. It checks that the data
// matches the backup, that pictures missing from the archive stay, and that a safety backup holds
// the state that was replaced.
TEST_F(BackupRestore, RoundTripBringsBackTheDataAndPictures) {
    seed_shop();
    // A start with products on file settles what the bootstrap writes for a
    // trading shop, so the restore's own bootstrap has nothing to add.
    shop->init_db();
    // The name is changed again after the backup, so the check after the restore catches a cached
    // setting that outlives it.
    save_setting(QStringLiteral("store_name"), QStringLiteral("متجر الأمس"));
    // These snapshots are taken before the backup, and the restore must reproduce them exactly.
    const std::string data_before = dump_database();
    const auto images_before = dump_files(images_dir());
    backup::BackupRecord saved;
    {
        // The pinned clock fixes this archive's timestamp at 09:00; the restore runs at 18:00, so
        // the two archive names differ.
        PinnedClock clock(QStringLiteral("2024-05-01T09:00:00"));
        saved = backup::create_backup();
    }

    // A day of changes after the backup.
    db::transaction([](db::Conn& c) {
        // An update, an insert and deletes. Sale s-1's payments and items are deleted before the
        // sale row itself.
        c.exec(QStringLiteral("UPDATE products SET price = 99 WHERE uuid = 'p-3'"));
        c.exec(
            QStringLiteral("INSERT INTO products (uuid, name, price) VALUES ('p-new', 'new', 1)"));
        c.exec(QStringLiteral("DELETE FROM payments WHERE sale_uuid = 's-1'"));
        c.exec(QStringLiteral("DELETE FROM sale_items WHERE sale_uuid = 's-1'"));
        c.exec(QStringLiteral("DELETE FROM sales WHERE uuid = 's-1'"));
    });
    save_setting(QStringLiteral("store_name"), QStringLiteral("متجر اليوم"));
    // Confirms the new name is live before the restore, so the later comparison means something.
    ASSERT_EQ(get_settings()->store_name, QStringLiteral("متجر اليوم"));
    // Covers three kinds of picture change: one file overwritten, one deleted, one added.
    write_file(images_dir() + QStringLiteral("/products/tea.png"), "changed");
    QFile::remove(images_dir() + QStringLiteral("/products/sub/cola.jpg"));
    write_file(images_dir() + QStringLiteral("/new.png"), "added after the backup");
    // Guards against a test that proves nothing: the changes must show in the dump before
    // restoring.
    ASSERT_NE(dump_database(), data_before);

    {
        PinnedClock clock(QStringLiteral("2024-05-01T18:00:00"));
        // With the clock at 2024-05-01T18:00:00, the safety backup is expected to be named
        // backup_pre_restore_20240501_180000.zip.
        const backup::RestoreResult done = backup::restore_backup(saved.path);
        // A readable archive must not take the replaced-unreadable path and must produce no
        // notice.
        EXPECT_FALSE(done.replaced_unreadable_file);
        EXPECT_TRUE(done.notice.isEmpty()) << done.notice.toStdString();
        EXPECT_TRUE(
            done.safety_backup.endsWith(QStringLiteral("/backup_pre_restore_20240501_180000.zip")))
            << done.safety_backup.toStdString();
    }

    // new.png is absent from the archive, so the restore must leave it in place rather than empty
    // the images folder.
    EXPECT_EQ(dump_database(), data_before);
    auto expected_images = images_before;
    expected_images.insert(QStringLiteral("new.png"),
                           "added after the backup");  // not in the archive: stays
    EXPECT_EQ(dump_files(images_dir()), expected_images);
    // Read after the restore: a settings cache from before the restore would still return the
    // later name.
    EXPECT_EQ(get_settings()->store_name, QStringLiteral("متجر الأمس"));  // no stale cache
    expect_no_leftovers();

    // The program keeps working on the restored file.
    {
        db::Conn c = db::get_connection();
        // integrity_check returns the single value "ok" when the file is sound.
        EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
        // The count is back at 20, so the p-new row added after the backup is gone.
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM products")).toInt(), 20);
    }
    // A write after the restore shows that the restored file accepts transactions.
    db::transaction([](db::Conn& c) {
        c.exec(
            QStringLiteral("INSERT INTO products (uuid, name, price) VALUES ('p-after', 'x', 2)"));
    });

    // The state it replaced was kept, and the restored archive too.
    EXPECT_TRUE(QFileInfo::exists(saved.path));
    // Only two archives exist: the one restored and the safety backup, which is expected at
    // front().
    const auto listed = backup::list_backups();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed.front().name, QStringLiteral("backup_pre_restore_20240501_180000.zip"));
    QTemporaryDir scratch;
    {
        // Unpacks the safety backup's database into a scratch file so the replaced state can be
        // read.
        db::Conn kept =
            open_archived_database(listed.front().path, scratch.filePath(QStringLiteral("k.db")));
        // Price 99 and a single remaining sale are the afternoon's changes, so the safety copy
        // holds the state as it was just before the restore.
        EXPECT_EQ(
            kept.scalar(QStringLiteral("SELECT price FROM products WHERE uuid = 'p-3'")).toDouble(),
            99.0);
        EXPECT_EQ(kept.scalar(QStringLiteral("SELECT count(*) FROM sales")).toInt(), 1);
    }
    // Idle pooled connections, including the one to the scratch file, are closed before the
    // scratch folder is removed at the end of the scope.
    db::close_idle_connections();
    // new.png was not in the restored archive but was captured in the safety backup.
    EXPECT_EQ(zip_member(listed.front().path, QStringLiteral("images/new.png")),
              QByteArray("added after the backup"));
}

// Fills the backup folder to MAX_BACKUPS with the restored archive as the oldest; adding the
// safety backup then forces pruning, and the archive being restored must survive it.
TEST_F(BackupRestore, RestoringTheOldestOfThirtyKeepsThatArchive) {
    seed_shop();
    const auto oldest = backup::create_backup();
    // Set 40 days back, older than every filler; the fillers range from 30 days back upward, one
    // day apart.
    set_mtime(oldest.path, QDateTime::currentDateTime().addDays(-40));
    // MAX_BACKUPS - 1 fillers plus the oldest archive fill the folder exactly. Names are
    // zero-padded, so i = 0 gives backup_auto_20240101_000000.zip.
    for (int i = 0; i < backup::MAX_BACKUPS - 1; ++i) {
        const QString p = QDir(backup::get_backup_dir())
                              .filePath(QStringLiteral("backup_auto_202401%1_000000.zip")
                                            .arg(i + 1, 2, 10, QLatin1Char('0')));
        write_file(p, "older");
        set_mtime(p, QDateTime::currentDateTime().addDays(-30 + i));
    }
    backup::restore_backup(oldest.path);
    EXPECT_TRUE(QFileInfo::exists(oldest.path));
    // The count stays at MAX_BACKUPS and the oldest archive still exists, so a filler was pruned
    // in its place.
    EXPECT_EQ(backup::list_backups().size(), std::size_t(backup::MAX_BACKUPS));
    EXPECT_EQ(backup::list_backups().front().label, QStringLiteral("pre_restore"));
}

TEST_F(BackupRestore, AnArchiveWithAnotherPageSizeIsRestored) {
    // A database written by another SQLite build may use larger pages; the
    // live file in write-ahead mode only accepts pages of its own size.
    seed_shop();
    QTemporaryDir work;
    // Builds a separate database with a marker row, then leaves WAL mode and runs VACUUM. In
    // SQLite a new page_size only takes effect through VACUUM outside WAL mode, so the file ends
    // up with 8192-byte pages.
    const QByteArray other = database_bytes(work.filePath(QStringLiteral("o.db")), [](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO products (uuid, name) VALUES ('marker', 'm')"));
        c.exec_script(QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA page_size=8192; VACUUM"));
    });
    const QString archive = work.filePath(QStringLiteral("o.zip"));
    // The database bytes are the archive's only member; there are no images.
    make_zip(archive, {{QStringLiteral("orvane.db"), other}});

    // Reading the marker through a fresh connection shows the live file was replaced, and
    // integrity_check shows the different page size did not corrupt it.
    backup::restore_backup(archive);
    db::Conn c = db::get_connection();
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT count(*) FROM products WHERE uuid = 'marker'")).toInt(), 1);
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// ---- archives that must be refused ------------------------------------------------------

struct BadArchive {
    // Label shown through SCOPED_TRACE when a case fails.
    const char* what;
    // The exact message the refusal must carry.
    QString expected;
    // Writes the archive into `dir` and returns its path.
    std::function<QString(const QString& dir)> make;
    // Default-constructed limits are the normal ones. The test installs these before the restore
    // and resets them to {} afterwards.
    backup::RestoreLimits limits = {};
};

// Returns the bytes of a fresh database, optionally altered first by change.
QByteArray shop_database(const QString& dir, std::function<void(db::Conn&)> change = {}) {
    return database_bytes(QDir(dir).filePath(QStringLiteral("scratch.db")), [&](db::Conn& c) {
        // An empty std::function is skipped, because calling it would throw
        // std::bad_function_call.
        if (change) change(c);
    });
}

// A database whose pages were overwritten in the middle: the header still
// says SQLite, the tables do not hold together.
QByteArray damaged_database(const QString& dir) {
    // 400 rows of 200 characters, about 80,000 bytes, so the table spans many 4096-byte pages for
    // the damage loop to hit.
    QByteArray bytes = database_bytes(QDir(dir).filePath(QStringLiteral("d.db")), [](db::Conn& c) {
        c.exec_script(QStringLiteral("CREATE TABLE filler (x TEXT)"));
        for (int i = 0; i < 400; ++i)
            c.exec(QStringLiteral("INSERT INTO filler VALUES (?)"),
                   {QString(200, QChar(u'a' + i % 26))});
    });
    // Starts at offset 12288, the fourth 4096-byte page, and damages every fourth page from there
    // (12288, 28672, 45056, ...). Bytes 8 to 3999 of each are overwritten, and page one with the
    // file header stays intact. The at + 4096 < size bound keeps each write inside the buffer.
    for (qsizetype at = 3 * 4096; at + 4096 < bytes.size(); at += 4 * 4096)
        std::fill(bytes.begin() + at + 8, bytes.begin() + at + 4000, char(0x5a));
    return bytes;
}

// Writes the members as a zip called name inside dir and returns its path.
QString put(const QString& dir, const char* name, const std::vector<Member>& members) {
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    make_zip(path, members);
    return path;
}

// Writes value little-endian, the byte order of zip header fields.
void put_le32(QByteArray& bytes, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

// Reads a little-endian 16-bit field, such as a header's name length.
quint16 le16(const QByteArray& bytes, qsizetype at) {
    return quint16(quint8(bytes[at])) | quint16(quint8(bytes[at + 1])) << 8;
}

// Makes the archive declare `size` as the unpacked size of `member`, in its
// local and its central header alike, while the deflated data and its
// checksum stay those of the real, larger content: a zip bomb that lies
// about itself.
void declare_size(const QString& archive, const QString& member, quint32 size) {
    // Scans for local headers (PK\3\4, name length at +26, name at +30) and central entries
    // (PK\1\2, name length at +28, name at +46) that name the member. The unpacked size is patched
    // at +22 in the local header and at +24 in the central entry.
    QByteArray bytes = read_file(archive);
    const QByteArray name = member.toUtf8();
    int patched = 0;
    // The i + 46 bound keeps the fixed part of either header inside the buffer before it is read.
    for (qsizetype i = 0; i + 46 <= bytes.size(); ++i) {
        if (bytes.mid(i, 4) == QByteArray("PK\x03\x04", 4) &&
            bytes.mid(i + 30, le16(bytes, i + 26)) == name) {
            put_le32(bytes, i + 22, size);
            ++patched;
        } else if (bytes.mid(i, 4) == QByteArray("PK\x01\x02", 4) &&
                   bytes.mid(i + 46, le16(bytes, i + 28)) == name) {
            put_le32(bytes, i + 24, size);
            ++patched;
        }
    }
    // Exactly one local header and one central entry must match. Any other count throws, and the
    // archive is left unwritten.
    if (patched != 2) throw std::runtime_error("declare_size: member headers not found");
    write_file(archive, bytes);
}

// An archive whose `member` inflates to `real` bytes while it declares `declared`.
QString lying_archive(const QString& dir, const char* file, const QString& member,
                      const QByteArray& data, std::vector<Member> others, quint32 declared) {
    // The lying member is added after the others.
    others.push_back({member, data});
    const QString path = put(dir, file, others);
    declare_size(path, member, declared);
    return path;
}

// Each case builds its archive inside the work folder only when the test calls make.
std::vector<BadArchive> bad_archives() {
    // The member name the restore looks for as the database.
    const QString db = QStringLiteral("orvane.db");
    return {
        {"missing file", kMissing,
         [](const QString& d) { return QDir(d).filePath(QStringLiteral("gone.zip")); }},
        {"a folder instead of a file", kMissing,
         [](const QString& d) {
             // A folder named like an archive must be reported as missing, not as damaged.
             QDir(d).mkpath(QStringLiteral("folder.zip"));
             return QDir(d).filePath(QStringLiteral("folder.zip"));
         }},
        {"no database member", kNoDatabase,
         [](const QString& d) {
             // The database sits under the wrong name, so only the member name decides this case.
             return put(
                 d, "a.zip",
                 {{QStringLiteral("images/a.png"), "pic"}, {QStringLiteral("shop.db"), "x"}});
         }},
        {"member is not a database", kDamaged,
         [db](const QString& d) {
             // 5000 bytes of 'n' with no SQLite header at all.
             return put(d, "b.zip", {{db, QByteArray(5000, 'n')}});
         }},
        {"member fails quick_check", kDamaged,
         [db](const QString& d) {
             // The header is intact but the pages are damaged, so only a check that reads pages
             // can catch it.
             return put(d, "c.zip", {{db, damaged_database(d)}});
         }},
        {"member from a newer program", kNoDatabase,
         [db](const QString& d) {
             // A sound shop database whose only change is its user_version.
             return put(d, "e.zip",
                        {{db, shop_database(d, [](db::Conn& c) { c.set_user_version(10); })}});
         }},
        {"database of another program", kNoDatabase,
         [db](const QString& d) {
             // A valid SQLite file that lacks one of the shop's tables.
             return put(d, "f.zip", {{db, shop_database(d, [](db::Conn& c) {
                                          c.exec_script(QStringLiteral("DROP TABLE sale_items"));
                                      })}});
         }},
        {"truncated archive", kDamaged,
         [](const QString& d) {
             const QString full = QDir(d).filePath(QStringLiteral("full.zip"));
             // Built from a real backup, then cut to its first half. The backups that
             // create_backup made are deleted so the backup folder matches its earlier state.
             QFile::copy(backup::create_backup().path, full);
             const QString cut = QDir(d).filePath(QStringLiteral("cut.zip"));
             write_file(cut, read_file(full).left(read_file(full).size() / 2));
             for (const auto& r : backup::list_backups()) QFile::remove(r.path);
             return cut;
         }},
        {"garbage bytes", kDamaged,
         [](const QString& d) {
             const QString p = QDir(d).filePath(QStringLiteral("g.zip"));
             QByteArray junk;
             // 70,000 bytes from (i * 7919) % 251: deterministic, so a failure repeats on every
             // run.
             for (int i = 0; i < 70000; ++i) junk.append(char((i * 7919) % 251));
             write_file(p, junk);
             return p;
         }},
        {"empty file", kDamaged,
         [](const QString& d) {
             const QString p = QDir(d).filePath(QStringLiteral("h.zip"));
             // A zero-byte file.
             write_file(p, "");
             return p;
         }},
        {"damaged picture data", kDamaged,
         [db](const QString& d) {
             // A fault in the last member must still stop the restore before
             // the database is replaced.
             const QString p =
                 put(d, "i.zip",
                     {{db, shop_database(d)},
                      {QStringLiteral("images/x.png"), QByteArray(4000, 'Q'), false, true}});
             // The 4000 'Q' bytes appear verbatim in the archive, so the byte in the middle can be
             // flipped to 'R' and the member no longer matches its own data.
             QByteArray bytes = read_file(p);
             bytes[bytes.indexOf(QByteArray(4000, 'Q')) + 2000] = 'R';
             write_file(p, bytes);
             return p;
         }},
        {"more entries than allowed", kDamaged,
         [db](const QString& d) {
             // One database plus 10 pictures makes 11 entries against a limit of 5, while the
             // unpacked limit of 16 GiB is far out of reach, so only the entry count trips.
             std::vector<Member> m{{db, shop_database(d)}};
             for (int i = 0; i < 10; ++i)
                 m.push_back({QStringLiteral("images/%1.png").arg(i), "p"});
             return put(d, "j.zip", m);
         },
         backup::RestoreLimits{5, 16ull << 30}},
        {"a picture inflating far past its declared size", kDamaged,
         [db](const QString& d) {
             // 16 MiB of zeros declared as 4096 bytes; the refusal expected is kDamaged.
             return lying_archive(d, "bomb1.zip", QStringLiteral("images/bomb.bin"),
                                  QByteArray(16 << 20, 0), {{db, shop_database(d)}}, 4096);
         }},
        {"the database inflating past its declared size", kDamaged,
         [db](const QString& d) {
             // The real database followed by 8 MiB of zeros, declared as the plain database's
             // size.
             const QByteArray real = shop_database(d);
             return lying_archive(d, "bomb2.zip", db, real + QByteArray(8 << 20, 0), {},
                                  quint32(real.size()));
         }},
        {"unpacks to more than allowed", kDamaged,
         [db](const QString& d) {
             // A 1 MiB picture against an unpacked limit of 512 KiB; the entry limit of 1000 is
             // not reached.
             return put(d, "k.zip",
                        {{db, shop_database(d)},
                         {QStringLiteral("images/big.bin"), QByteArray(1 << 20, 0)}});
         },
         backup::RestoreLimits{1000, 512 * 1024}},
    };
}

TEST_F(BackupRestore, RefusedArchivesLeaveEverythingAsItWas) {
    seed_shop();
    QTemporaryDir work;
    for (const BadArchive& bad : bad_archives()) {
        SCOPED_TRACE(bad.what);
        // The archive is made before the snapshots, so anything a maker leaves behind is already
        // part of the baseline.
        const QString archive = bad.make(work.path());
        const std::string data_before = dump_database();
        const auto images_before = dump_files(images_dir());
        const auto backups_before = dump_files(backup::get_backup_dir());

        // The case's limits apply only to this restore and are reset to the defaults right after
        // the try block.
        backup::set_restore_limits(bad.limits);
        try {
            backup::restore_backup(archive);
            // Reaching this line means the archive was accepted, which fails the case.
            ADD_FAILURE() << "restored";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), bad.expected) << e.message().toStdString();
        }
        backup::set_restore_limits({});

        // A refusal must leave the data, the pictures and the backup folder unchanged, including
        // no leftover safety backup.
        EXPECT_EQ(dump_database(), data_before);
        EXPECT_EQ(dump_files(images_dir()), images_before);
        EXPECT_EQ(dump_files(backup::get_backup_dir()), backups_before);
        expect_no_leftovers();
    }
}

// ---- member names that point elsewhere ---------------------------------------------

TEST_F(BackupRestore, HostileMemberNamesAreSkippedAndNothingLandsOutsideTheImages) {
    QTemporaryDir work;
    // An absolute path inside the work folder; no file may appear there after the restore.
    const QString outside_abs = work.filePath(QStringLiteral("abs_evil.txt"));
    std::vector<Member> members;
    members.push_back(
        {QStringLiteral("orvane.db"), shop_database(work.path(), [](db::Conn& c) {
             c.exec(QStringLiteral("INSERT INTO products (uuid, name) VALUES ('marker', 'm')"));
         })});
    members.push_back({QStringLiteral("images/ok/pic.png"), "fine"});
    // Each name tries a different way out: .. segments, absolute paths, a double slash, drive
    // letters, backslashes and a dot segment. The final check allows only ok/pic.png, so all of
    // them must be skipped.
    for (const QString& name :
         {QStringLiteral("images/../outside.txt"), QStringLiteral("images/ok/../../../escape.txt"),
          QStringLiteral("../evil.txt"), outside_abs,
          QString(QStringLiteral("images/") + outside_abs), QStringLiteral("images//abs.txt"),
          QStringLiteral("images/C:/evil.txt"), QStringLiteral("images/C:evil.txt"),
          QStringLiteral("images/sub\\..\\..\\bs.txt"), QStringLiteral("images/./dot.txt")})
        members.push_back({name, "evil"});
    // Two members named as links whose contents are targets outside the images folder; images/link
    // must not end up as a symbolic link.
    members.push_back({QStringLiteral("images/link"), "../../orvane.db", true});
    members.push_back({QStringLiteral("images/link2"), outside_abs.toUtf8(), true});
    const QString archive = put(work.path(), "evil.zip", members);
    // Snapshot of the whole base folder, so any file written outside the images folder can be
    // found afterwards.
    const auto base_before = dump_files(shop->base_dir());

    // Expected to succeed: hostile members are skipped, and the rest of the archive is restored.
    backup::restore_backup(archive);

    EXPECT_EQ(db::get_connection()
                  .scalar(QStringLiteral("SELECT count(*) FROM products WHERE uuid='marker'"))
                  .toInt(),
              1);
    // The one good picture is the only file in the images folder.
    EXPECT_EQ(dump_files(images_dir()),
              (QMap<QString, QByteArray>{{QStringLiteral("ok/pic.png"), "fine"}}));
    EXPECT_FALSE(QFileInfo::exists(outside_abs));
    EXPECT_FALSE(QFileInfo(images_dir() + QStringLiteral("/link")).isSymLink());
    // Outside the images folder only the database and the safety backup changed.
    for (const auto& [rel, bytes] : dump_files(shop->base_dir()).asKeyValueRange()) {
        // The images, backups and database may change; the database prefix also covers files whose
        // names merely extend it.
        if (rel.startsWith(QStringLiteral("data/images/")) ||
            rel.startsWith(QStringLiteral("data/backups/")) ||
            rel.startsWith(QStringLiteral("data/orvane.db")))
            continue;
        EXPECT_TRUE(base_before.contains(rel)) << "new file " << rel.toStdString();
        // No other file may contain the hostile payload.
        EXPECT_FALSE(bytes.contains("evil")) << rel.toStdString();
    }
    expect_no_leftovers();
}

// ---- another process on the same database ---------------------------------------------

// Writes one product per transaction and keeps a counter in the same
// transaction, until the stop file appears.
const bool kWriter = testsupport::register_child_task("backup_writer", [](const QStringList& args) {
    // args[0] is the shop's base folder, shared with the parent; args[1] is the stop file's path.
    config::set_base_dir(args.at(0));
    const QString stop = args.at(1);
    try {
        // Each pass inserts product w-i and sets writer_count to i + 1 in one transaction, so any
        // consistent snapshot has exactly as many w- products as the counter says.
        for (int i = 0; !QFileInfo::exists(stop); ++i) {
            db::transaction([&](db::Conn& c) {
                c.exec(QStringLiteral("INSERT INTO products (uuid, name, price) VALUES (?, ?, 1)"),
                       {QStringLiteral("w-%1").arg(i), QStringLiteral("written %1").arg(i)});
                c.exec(QStringLiteral("INSERT OR REPLACE INTO settings (uuid, key, value) "
                                      "VALUES ('writer', 'writer_count', ?)"),
                       {QString::number(i + 1)});
            });
        }
    } catch (const std::exception& e) {
        // A failure is reported on stderr with exit code 1, which the parent checks.
        std::fprintf(stderr, "writer failed: %s\n", e.what());
        return 1;
    }
    return 0;
});

// A missing counter row gives a null value, which toInt reads as 0.
int written_count(db::Conn& c) {
    return c.scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'writer_count'"))
        .toInt();
}

TEST_F(BackupRestore, BackupsTakenWhileAnotherProcessWritesAreConsistent) {
    seed_shop();
    QTemporaryDir work;
    const QString stop = work.filePath(QStringLiteral("stop"));
    // The child writes to the same base folder while this process takes backups.
    auto writer = testsupport::start_child("backup_writer", {shop->base_dir(), stop});
    ASSERT_TRUE(writer->waitForStarted(10000));
    // Waits up to 600 × 10 ms, about 6 s, for at least 50 commits so the backups overlap writing;
    // the loop goes on regardless after that.
    for (int tries = 0; tries < 600; ++tries) {
        db::Conn c = db::get_connection();
        if (written_count(c) >= 50) break;
        QThread::msleep(10);
    }

    std::vector<backup::BackupRecord> taken;
    // Four backups pinned at 09:00:00 to 09:00:03, so their names differ.
    for (int i = 0; i < 4; ++i) {
        PinnedClock clock(QStringLiteral("2024-05-01T09:00:0%1").arg(i));
        taken.push_back(backup::create_backup());
    }
    // The stop file ends the child's loop; it then has up to 60 s to finish.
    write_file(stop, "");
    ASSERT_TRUE(writer->waitForFinished(60000));
    ASSERT_EQ(writer->exitCode(), 0);

    int previous = 0;
    for (const auto& r : taken) {
        SCOPED_TRACE(r.name.toStdString());
        // Each archive is unpacked to its own scratch file.
        db::Conn c = open_archived_database(r.path, work.filePath(r.name + QStringLiteral(".db")));
        EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
        const int counted =
            c.scalar(QStringLiteral("SELECT count(*) FROM products WHERE uuid LIKE 'w-%'")).toInt();
        // Count equal to the counter means only whole transactions were captured; a count that
        // never decreases means a later backup never shows less than an earlier one.
        EXPECT_EQ(counted, written_count(c));
        EXPECT_GE(counted, previous);
        previous = counted;
    }
    // At least one write must have been captured.
    EXPECT_GT(previous, 0);
    db::close_idle_connections();
}

// Holds one connection open across the restore, then reports what it reads.
const bool kReader = testsupport::register_child_task("backup_reader", [](const QStringList& args) {
    config::set_base_dir(args.at(0));
    // Pooling is off, so the child works through a single connection of its own.
    db::set_pooling(false);
    // The same connection serves both reads, so the second one shows whether an already open
    // connection sees the restored file.
    db::Conn c = db::get_connection();
    std::printf("before %lld\n",
                c.scalar(QStringLiteral("SELECT count(*) FROM products")).toLongLong());
    // Flushed so that the parent's waitForReadyRead receives the line while the child is still
    // waiting.
    std::fflush(stdout);
    while (!QFileInfo::exists(args.at(1))) QThread::msleep(10);
    std::printf("after %lld\n",
                c.scalar(QStringLiteral("SELECT count(*) FROM products")).toLongLong());
    std::fflush(stdout);
    return 0;
});

TEST_F(BackupRestore, AnotherTillsOpenConnectionSeesTheRestoredData) {
    seed_shop();
    const auto saved = backup::create_backup();
    // LIKE 'p-1_' matches p-1 plus exactly one character, p-10 to p-19, which leaves 10 of the 20
    // products; the backup taken earlier holds all 20.
    db::transaction(
        [](db::Conn& c) { c.exec(QStringLiteral("DELETE FROM products WHERE uuid LIKE 'p-1_'")); });

    QTemporaryDir work;
    const QString go = work.filePath(QStringLiteral("go"));
    auto reader = testsupport::start_child("backup_reader", {shop->base_dir(), go});
    // The child's first line must report 10 products before the restore.
    ASSERT_TRUE(reader->waitForReadyRead(20000));
    EXPECT_EQ(reader->readLine().trimmed(), QByteArray("before 10"));

    // Restores while the child holds its connection open; the go file then lets it read again, and
    // it must see 20.
    backup::restore_backup(saved.path);
    write_file(go, "");
    ASSERT_TRUE(reader->waitForFinished(20000));
    EXPECT_EQ(reader->readAll().trimmed(), QByteArray("after 20"));
}

}  // namespace
