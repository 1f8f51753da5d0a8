#include "modules/backup/backup.h"

#include "core/caches.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/backup/zip_archive.h"
#include "platform/platform.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

namespace backup {
namespace {

namespace fs = std::filesystem;
using ziparchive::ZipError;
using ziparchive::ZipReader;
using ziparchive::ZipWriter;

const QString kMsgMissing = QStringLiteral("ملف النسخة الاحتياطية غير موجود");
const QString kMsgNoDatabase = QStringLiteral("النسخة الاحتياطية لا تحتوي على قاعدة بيانات صالحة");
const QString kMsgDamaged = QStringLiteral("ملف النسخة الاحتياطية تالف");
const QString kMsgSignIn = QStringLiteral(
    "سجّل الدخول بحساب مدير لاستعادة نسخة احتياطية / Sign in as a manager to restore a backup");
const QString kMsgNoSafetyBackup = QStringLiteral(
    "لم تُحفظ نسخة أمان من البيانات السابقة لأن ملفها تالف لا يُقرأ / "
    "No safety backup of the previous data was taken: its file was damaged and could not be "
    "read");
const QString kMsgSafetyBackupFailed = QStringLiteral(
    "تعذّر حفظ نسخة أمان من البيانات السابقة / "
    "The safety backup of the previous data could not be taken: ");
const QString kMsgRestoreFailed =
    QStringLiteral("تعذّرت استعادة قاعدة البيانات / The database could not be restored: ");

const QString kManager = QStringLiteral("manager");

const QString kPrefix = QStringLiteral("backup_");
const QString kSuffix = QStringLiteral(".zip");
const QString kImagesPrefix = QStringLiteral("images/");

// Tables every database of this program has had since its first version; a
// file without them is some other program's database.
const char* const kRequiredTables[] = {"branches", "users", "settings",
                                       "products", "sales", "sale_items"};

std::mutex g_limits_mutex;
RestoreLimits g_limits;

void log_line(const QString& text) {
    std::fprintf(stdout, "[backup] %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

QString error_text(const std::exception& e) {
    if (const auto* a = dynamic_cast<const AppError*>(&e)) return a->message();
    if (const auto* d = dynamic_cast<const DbError*>(&e)) return d->message();
    if (const auto* z = dynamic_cast<const ZipError*>(&e)) return z->message();
    return QString::fromUtf8(e.what());
}

fs::path to_fs(const QString& path) { return fs::path(path.toStdU16String()); }

QString local_iso(const QDateTime& t) {
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

double to_mb(qint64 size) {
    return std::round(static_cast<double>(size) / 1024.0 / 1024.0 * 100.0) / 100.0;
}

bool is_backup_name(const QString& name) {
    return name.startsWith(kPrefix) && name.endsWith(kSuffix);
}

// A label becomes part of a file name: anything but letters, digits, "_"
// and "-" is replaced, so a label can never point outside the folder.
QString safe_label(const QString& label) {
    QString out;
    for (QChar ch : label) {
        const bool ok = (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
                        (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ||
                        (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
                        ch == QLatin1Char('_') || ch == QLatin1Char('-');
        out += ok ? ch : QLatin1Char('_');
    }
    return out.isEmpty() ? QStringLiteral("manual") : out;
}

BackupRecord listed_record(const QFileInfo& fi) {
    BackupRecord r;
    r.path = fi.absoluteFilePath();
    r.name = fi.fileName();
    r.size = fi.size();
    r.size_mb = to_mb(r.size);
    r.created_at = local_iso(fi.lastModified());
    r.label = _label_of(r.name);
    return r;
}

const char* const kSideFiles[] = {"-wal", "-shm", "-journal"};

void remove_db_files(const QString& path) {
    QFile::remove(path);
    for (const char* suffix : kSideFiles) QFile::remove(path + QString::fromLatin1(suffix));
}

// ------------------------------------------------------- the live file ----

enum class LiveState {
    Readable,    // opens and its schema reads (or the reason it does not is
                 // not damage: busy, locked, an I/O error)
    Damaged,     // its schema reads, but the quick check finds faults
    Unreadable,  // not a database at all, or its header or schema is broken
};

// How the live database file stands. `deep` also runs the quick check,
// which reads every page.
LiveState live_state(bool deep) {
    // Pooled handles may still see what the file held before.
    db::close_idle_connections();
    bool schema_read = false;
    try {
        db::Conn c = db::open_connection(config::paths().db_path);
        c.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        schema_read = true;
        if (!deep) return LiveState::Readable;
        const db::Rows check = c.query(QStringLiteral("PRAGMA quick_check"));
        const bool ok = check.size() == 1 && check.front().text(0) == QStringLiteral("ok");
        return ok ? LiveState::Readable : LiveState::Damaged;
    } catch (const DbError& e) {
        if (!db::is_damage(e)) return LiveState::Readable;
        return schema_read ? LiveState::Damaged : LiveState::Unreadable;
    }
}

// Restoring replaces everything the shop holds: a manager's decision. With
// nobody signed in only a database that can no longer be used may be
// replaced, which is what start-up offers when the file does not open.
void check_may_restore() {
    if (session().is_logged_in()) {
        session().require_role(kManager);
        return;
    }
    if (live_state(true) == LiveState::Readable) throw PermissionError(kMsgSignIn);
}

// ------------------------------------------------------------ creating ----

// A consistent copy of the live database: the online backup, else VACUUM
// INTO. Copying the file itself is no fallback: it would miss whatever the
// write-ahead log still holds.
void snapshot_database(const QString& target) {
    remove_db_files(target);
    QString online_error;
    try {
        db::Conn c = db::get_connection();
        c.backup_to(target);
        return;
    } catch (const std::exception& e) {
        online_error = error_text(e);
    }
    remove_db_files(target);
    try {
        _vacuum_into(target);
        log_line(
            QStringLiteral("online backup failed (%1); copied with VACUUM INTO").arg(online_error));
        return;
    } catch (const std::exception& e) {
        remove_db_files(target);
        throw AppError(
            QStringLiteral("تعذّر نسخ قاعدة البيانات / The database could not be copied: ") +
            online_error + QStringLiteral("; ") + error_text(e));
    }
}

void write_archive(const QString& archive, const QString& db_copy) {
    ZipWriter w(archive);
    w.add_file(QString::fromLatin1(config::DB_FILE_NAME), db_copy);
    const QString images = config::paths().images_dir;
    if (QFileInfo(images).isDir()) {
        const QDir base(images);
        // Links are left out: they could carry files from anywhere on the disk.
        QDirIterator it(images, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            w.add_file(kImagesPrefix + base.relativeFilePath(file), file);
        }
    }
    w.close();
}

// Keeps the MAX_BACKUPS newest archives. `protect` is never deleted but
// counts towards the limit: the archive just written (a wrong clock could
// date it before the others) and the archive a restore is reading from.
void trim(const std::set<QString>& protect) {
    const std::vector<BackupRecord> all = list_backups();
    int room = MAX_BACKUPS;
    for (const BackupRecord& r : all)
        if (protect.count(QFileInfo(r.path).canonicalFilePath())) --room;
    for (const BackupRecord& r : all) {
        if (protect.count(QFileInfo(r.path).canonicalFilePath())) continue;
        if (room > 0) {
            --room;
            continue;
        }
        if (!QFile::remove(r.path)) log_line(QStringLiteral("cannot delete old backup ") + r.path);
    }
}

QString copy_to_extra_folder(const QString& archive) {
    const QString folder = get_settings()->backup_cloud_folder.trimmed();
    if (folder.isEmpty()) return QStringLiteral("not_configured");
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("failed: المجلد غير موجود (") + folder + QStringLiteral(")");

    const QString name = QFileInfo(archive).fileName();
    const QString target = QDir(folder).filePath(name);
    // Written under a temporary name first, so a pulled drive never holds a
    // half archive under a real backup name.
    const QString partial = target + QStringLiteral(".part");
    std::error_code ec;
    fs::copy_file(to_fs(archive), to_fs(partial), fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::last_write_time(to_fs(partial), fs::last_write_time(to_fs(archive)), ec);
    if (!ec) fs::rename(to_fs(partial), to_fs(target), ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(to_fs(partial), ignored);
        return QStringLiteral("failed: ") + QString::fromLocal8Bit(ec.message().c_str());
    }
    return QStringLiteral("ok");
}

BackupRecord create_backup_keeping(const QString& label_in, const QString& keep) {
    const QString dir = get_backup_dir();
    if (!QFileInfo(dir).isDir())
        throw AppError(QStringLiteral("تعذّر إنشاء مجلد النسخ الاحتياطية / "
                                      "The backup folder could not be created: ") +
                       dir);
    const QString db_path = config::paths().db_path;
    if (!QFileInfo(db_path).isFile())
        throw AppError(QStringLiteral("قاعدة البيانات غير موجودة / The database does not exist: ") +
                       db_path);

    const QString label = safe_label(label_in);
    const QDateTime now = clock_::now_utc();
    const QString stamp = now.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // Tills sharing one data folder may back up in the same second: the
    // temporary files carry a random part so they never write into each other.
    const QString unique =
        stamp + QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString tmp_db =
        QDir(dir).filePath(QStringLiteral("_tmp_") + unique + QStringLiteral(".db"));
    const QString tmp_zip =
        QDir(dir).filePath(QStringLiteral("_tmp_") + unique + QStringLiteral(".zip.part"));
    const QString name = kPrefix + label + QLatin1Char('_') + stamp + kSuffix;
    const QString path = QDir(dir).filePath(name);

    snapshot_database(tmp_db);
    try {
        write_archive(tmp_zip, tmp_db);
    } catch (const std::exception& e) {
        QFile::remove(tmp_zip);
        remove_db_files(tmp_db);
        throw AppError(QStringLiteral("تعذّرت كتابة النسخة الاحتياطية / "
                                      "The backup archive could not be written: ") +
                       error_text(e));
    }
    remove_db_files(tmp_db);

    // Only a complete archive gets its real name.
    std::error_code ec;
    fs::rename(to_fs(tmp_zip), to_fs(path), ec);
    if (ec) {
        QFile::remove(tmp_zip);
        throw AppError(QStringLiteral("تعذّرت كتابة النسخة الاحتياطية / "
                                      "The backup archive could not be written: ") +
                       QString::fromLocal8Bit(ec.message().c_str()));
    }

    BackupRecord r;
    r.path = QFileInfo(path).absoluteFilePath();
    r.name = name;
    r.size = QFileInfo(path).size();
    r.size_mb = to_mb(r.size);
    r.created_at = local_iso(now);
    r.label = label;

    std::set<QString> protect{QFileInfo(r.path).canonicalFilePath()};
    if (!keep.isEmpty()) protect.insert(QFileInfo(keep).canonicalFilePath());
    trim(protect);

    try {
        r.cloud_status = copy_to_extra_folder(r.path);
    } catch (const std::exception& e) {
        r.cloud_status = QStringLiteral("failed: ") + error_text(e);
    }
    return r;
}

// ------------------------------------------------------------ restoring ---

// Everything a restore unpacks before it touches the shop: the database
// copy and the staged pictures. Removed on every way out.
struct Unpacked {
    QString db_file;
    QString images_dir;
    ~Unpacked() {
        db::close_idle_connections();  // a pooled handle may still hold the copy
        remove_db_files(db_file);
        QDir(images_dir).removeRecursively();
    }
};

// Reads the archive and checks everything in it; throws with the message
// for the owner and leaves the shop as it was.
void unpack(const QString& archive, const Unpacked& out) {
    const RestoreLimits limits = restore_limits();
    std::unique_ptr<ZipReader> zip;
    try {
        zip = std::make_unique<ZipReader>(archive);
    } catch (const ZipError& e) {
        log_line(QStringLiteral("cannot open %1: %2").arg(archive, e.message()));
        throw AppError(kMsgDamaged);
    }

    try {
        const quint64 count = zip->count();
        if (count > limits.max_entries) {
            log_line(QStringLiteral("%1 holds %2 entries, refused").arg(archive).arg(count));
            throw AppError(kMsgDamaged);
        }
        quint64 declared = 0;
        for (quint64 i = 0; i < count; ++i) {
            const quint64 size = zip->entry(i).size;
            if (size > limits.max_total_bytes - declared) {
                log_line(QStringLiteral("%1 unpacks to more than %2 bytes, refused")
                             .arg(archive)
                             .arg(limits.max_total_bytes));
                throw AppError(kMsgDamaged);
            }
            declared += size;
        }

        const auto db_index = zip->find(QString::fromLatin1(config::DB_FILE_NAME));
        if (!db_index) throw AppError(kMsgNoDatabase);
        quint64 budget = limits.max_total_bytes;
        zip->extract_to(*db_index, out.db_file, budget);
        budget -= QFileInfo(out.db_file).size();

        const QDir staging(out.images_dir);
        for (quint64 i = 0; i < count; ++i) {
            const auto e = zip->entry(i);
            if (!e.name.startsWith(kImagesPrefix) || e.is_dir) continue;
            if (e.is_symlink || !_is_safe_image_member(e.name)) {
                log_line(QStringLiteral("skipped unsafe archive member: ") + e.name);
                continue;
            }
            const QString target =
                QDir::cleanPath(staging.filePath(e.name.mid(kImagesPrefix.size())));
            if (!target.startsWith(QDir::cleanPath(out.images_dir) + QLatin1Char('/'))) {
                log_line(QStringLiteral("skipped unsafe archive member: ") + e.name);
                continue;
            }
            if (!QDir().mkpath(QFileInfo(target).absolutePath()))
                throw ZipError(QStringLiteral("cannot create a folder for ") + target);
            zip->extract_to(i, target, budget);
            budget -= QFileInfo(target).size();
        }
    } catch (const ZipError& e) {
        log_line(QStringLiteral("cannot read %1: %2").arg(archive, e.message()));
        throw AppError(kMsgDamaged);
    }

    // The database copy must be a sound database of this program, not newer
    // than this build.
    try {
        db::Conn c = db::open_connection(out.db_file);
        const db::Rows check = c.query(QStringLiteral("PRAGMA quick_check"));
        if (check.size() != 1 || check.front().text(0) != QStringLiteral("ok")) {
            log_line(QStringLiteral("quick_check failed: ") +
                     (check.empty() ? QString() : check.front().text(0)));
            throw AppError(kMsgDamaged);
        }
        const int version = c.user_version();
        if (version > db::SCHEMA_VERSION) {
            log_line(QStringLiteral("archive schema %1 is newer than %2")
                         .arg(version)
                         .arg(db::SCHEMA_VERSION));
            throw AppError(kMsgNoDatabase);
        }
        for (const char* table : kRequiredTables) {
            if (!c.table_exists(QString::fromLatin1(table))) {
                log_line(QStringLiteral("archive database has no table ") +
                         QString::fromLatin1(table));
                throw AppError(kMsgNoDatabase);
            }
        }
    } catch (const DbError& e) {
        log_line(QStringLiteral("archive database unreadable: ") + e.message());
        throw AppError(kMsgDamaged);
    }
}

// Copies the checked database into the live file page by page through
// SQLite, so connections of this and other tills stay valid and the live
// write-ahead log is never left to replay over the restored data.
void copy_into_live(const QString& source) {
    const QString live = config::paths().db_path;
    db::close_idle_connections();
    try {
        db::Conn src = db::open_connection(source);
        // A database in write-ahead mode only takes pages of its own size.
        const qint64 live_page =
            db::open_connection(live).scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        if (src.scalar(QStringLiteral("PRAGMA page_size")).toLongLong() != live_page) {
            src.exec_script(
                QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA page_size=%1; VACUUM")
                    .arg(live_page));
        }
        src.backup_to(live);
    } catch (const std::exception& e) {
        db::close_idle_connections();
        throw AppError(kMsgRestoreFailed + error_text(e));
    }
    db::close_idle_connections();
}

// Puts the checked copy in place of a live file that SQLite cannot read, so
// cannot copy into. SQLite writes the copy beside the live file and syncs it
// to disk as it commits; the broken file's journal and write-ahead files go
// next, so none of them can be replayed onto the restored data; one rename
// then replaces the file (an interruption leaves either the old file or the
// new one).
void replace_live_file(const QString& source) {
    const QString live = config::paths().db_path;
    const QString fresh = live + QStringLiteral(".restore_new");
    db::close_idle_connections();
    remove_db_files(fresh);
    try {
        db::open_connection(source).backup_to(fresh);
        db::close_idle_connections();
        for (const char* suffix : kSideFiles) {
            const QString side = live + QString::fromLatin1(suffix);
            if (QFileInfo::exists(side) && !QFile::remove(side))
                throw AppError(QStringLiteral("cannot remove ") + side);
        }
        std::error_code ec;
        fs::rename(to_fs(fresh), to_fs(live), ec);
        if (ec) throw AppError(QString::fromLocal8Bit(ec.message().c_str()));
        // Without it a power cut could bring the broken file back by name.
        if (!platform::sync_folder(QFileInfo(live).absolutePath()))
            log_line(QStringLiteral("data folder not synced after the restore"));
    } catch (const std::exception& e) {
        remove_db_files(fresh);
        db::forget_file(live);
        throw AppError(kMsgRestoreFailed + error_text(e));
    }
    db::forget_file(live);
}

// Moves the staged pictures into the images folder, replacing files of the
// same name and keeping the others. Returns the pictures that failed.
QStringList place_images(const QString& staging_dir) {
    QStringList failed;
    if (!QFileInfo(staging_dir).isDir()) return failed;
    const QDir staging(staging_dir);
    const QDir images(config::paths().images_dir);
    QDirIterator it(staging_dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = staging.relativeFilePath(file);
        const QString target = images.filePath(rel);
        const bool ok = QDir().mkpath(QFileInfo(target).absolutePath()) &&
                        (!QFileInfo::exists(target) || QFile::remove(target)) &&
                        (QFile::rename(file, target) || QFile::copy(file, target));
        if (!ok) failed << rel;
    }
    return failed;
}

}  // namespace

// ------------------------------------------------------------ interface ---

QVariantMap BackupRecord::to_map() const {
    QVariantMap m{{QStringLiteral("path"), path},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("size"), size},
                  {QStringLiteral("size_mb"), size_mb},
                  {QStringLiteral("created_at"), created_at},
                  {QStringLiteral("label"), label}};
    if (!cloud_status.isEmpty()) m.insert(QStringLiteral("cloud_status"), cloud_status);
    return m;
}

QString get_backup_dir() {
    const QString dir = config::paths().backups_dir;
    QDir().mkpath(dir);
    return dir;
}

BackupRecord create_backup(const QString& label) { return create_backup_keeping(label, QString()); }

std::vector<BackupRecord> list_backups() {
    std::vector<BackupRecord> out;
    const QDir dir(get_backup_dir());
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (is_backup_name(fi.fileName())) out.push_back(listed_record(fi));
    }
    std::vector<std::pair<QDateTime, std::size_t>> order;
    for (std::size_t i = 0; i < out.size(); ++i)
        order.emplace_back(QFileInfo(out[i].path).lastModified(), i);
    // Newest first; the name (which carries the time) settles equal times.
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return out[a.second].name > out[b.second].name;
    });
    std::vector<BackupRecord> sorted;
    sorted.reserve(out.size());
    for (const auto& o : order) sorted.push_back(std::move(out[o.second]));
    return sorted;
}

RestoreResult restore_backup(const QString& path) {
    check_may_restore();
    if (path.isEmpty() || !QFileInfo(path).isFile()) throw AppError(kMsgMissing);
    const config::Paths& p = config::paths();
    const QString archive = QFileInfo(path).absoluteFilePath();

    Unpacked unpacked{p.db_path + QStringLiteral(".restore_tmp"),
                      QDir(p.data_dir).filePath(QStringLiteral("images.restore_tmp"))};
    db::close_idle_connections();
    remove_db_files(unpacked.db_file);  // leftovers of an interrupted restore
    QDir(unpacked.images_dir).removeRecursively();

    unpack(archive, unpacked);

    RestoreResult result;
    result.replaced_unreadable_file = live_state(false) == LiveState::Unreadable;
    if (result.replaced_unreadable_file) {
        // Nothing of it can be read, so there is nothing to keep.
        result.notice = kMsgNoSafetyBackup;
        log_line(QStringLiteral("the live database cannot be read; replacing it whole"));
    } else {
        // The state being replaced is kept first. Its failure does not stop
        // the restore: a damaged live database is the usual reason for
        // restoring.
        try {
            result.safety_backup =
                create_backup_keeping(QStringLiteral("pre_restore"), archive).path;
        } catch (const std::exception& e) {
            log_line(QStringLiteral("pre-restore backup skipped: ") + error_text(e));
            result.notice = kMsgSafetyBackupFailed + error_text(e);
        }
    }

    if (result.replaced_unreadable_file)
        replace_live_file(unpacked.db_file);
    else
        copy_into_live(unpacked.db_file);
    const QStringList failed_images = place_images(unpacked.images_dir);

    // The restored file may come from an older build: bring it up to date,
    // then drop everything cached from the data it replaced.
    try {
        db::init_db();
    } catch (const std::exception& e) {
        caches::clear_all();
        throw AppError(QStringLiteral("استُعيدت البيانات لكن تعذّر تحديثها / "
                                      "The data was restored but could not be upgraded: ") +
                       error_text(e));
    }
    caches::clear_all();

    if (!failed_images.isEmpty())
        throw AppError(QStringLiteral("استُعيدت البيانات لكن تعذّر نسخ بعض الصور / "
                                      "The data was restored but some pictures could not be "
                                      "copied: ") +
                       failed_images.join(QStringLiteral(", ")));
    return result;
}

bool rescue_restore_allowed() {
    return !session().is_logged_in() && live_state(true) != LiveState::Readable;
}

bool delete_backup(const QString& path) {
    session().require_role(kManager);
    const QFileInfo fi(path);
    if (!fi.isFile() || !is_backup_name(fi.fileName())) return false;
    // Only archives of the backup folder: the path comes from a list row,
    // never a reason to delete anything else.
    if (fi.canonicalPath() != QFileInfo(get_backup_dir()).canonicalFilePath()) return false;
    return QFile::remove(fi.absoluteFilePath());
}

bool needs_backup_today() {
    const QString today = kPrefix + QStringLiteral("auto_") +
                          clock_::today_local().toString(QStringLiteral("yyyyMMdd"));
    const QDir dir(get_backup_dir());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(today)) return false;
    return true;
}

std::optional<BackupRecord> auto_daily_backup() {
    if (!needs_backup_today()) return std::nullopt;
    return create_backup(QStringLiteral("auto"));
}

std::optional<BackupRecord> get_last_backup_info() {
    auto all = list_backups();
    if (all.empty()) return std::nullopt;
    return all.front();
}

void install_hooks() {
    db::set_backup_hook([](const QString& label) {
        create_backup(label);
        // The snapshot read the settings of the database about to be
        // upgraded; the upgrade may add settings, so nothing stays cached.
        clear_settings_cache();
    });
}

// ------------------------------------------------------------ internals ---

QString _label_of(const QString& file_name) {
    QString stem = file_name;
    if (stem.endsWith(kSuffix)) stem.chop(kSuffix.size());
    const QStringList fields = stem.split(QLatin1Char('_'));
    if (fields.size() < 3) return QStringLiteral("backup");
    const QString label = fields.mid(1, fields.size() - 3).join(QLatin1Char('_'));
    return label.isEmpty() ? QStringLiteral("backup") : label;
}

bool _is_safe_image_member(const QString& name) {
    if (!name.startsWith(kImagesPrefix)) return false;
    const QString rel = name.mid(kImagesPrefix.size());
    if (rel.isEmpty()) return false;
    for (QChar ch : rel) {
        if (ch.unicode() < 0x20 || ch == QLatin1Char('\\') || ch == QLatin1Char(':') ||
            ch == QLatin1Char('*') || ch == QLatin1Char('?') || ch == QLatin1Char('"') ||
            ch == QLatin1Char('<') || ch == QLatin1Char('>') || ch == QLatin1Char('|'))
            return false;
    }
    for (const QString& part : rel.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

void _vacuum_into(const QString& target) {
    db::Conn c = db::get_connection();
    c.exec(QStringLiteral("VACUUM INTO ?"), {target});
}

RestoreLimits restore_limits() {
    std::lock_guard lock(g_limits_mutex);
    return g_limits;
}

void set_restore_limits(const RestoreLimits& limits) {
    std::lock_guard lock(g_limits_mutex);
    g_limits = limits;
}

}  // namespace backup
