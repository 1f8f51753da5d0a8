#pragma once

// Backups of the shop: a ZIP archive holding a consistent copy of the
// database ("orvane.db") and every file of the images folder ("images/...").
//
//   auto rec = backup::create_backup();            // "manual"
//   auto done = backup::restore_backup(rec.path);   // throws AppError when refused
//   if (!done.notice.isEmpty()) info(this, done.notice);
//
// Archives live in the data folder's "backups" folder, named
// "backup_<label>_<yyyyMMdd>_<HHmmss>.zip" in local time; only the 30 newest
// are kept. A configured extra folder gets a copy of each new archive.
//
// Anybody may create and list backups (the daily automatic backup runs before
// anyone signs in); restoring and deleting need a manager. The one restore
// without a sign-in is the start-up rescue of a database file that can no
// longer be used (see rescue_restore_allowed()).

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace backup {

inline constexpr int MAX_BACKUPS = 30;

struct BackupRecord {
    QString path;          // full path of the archive
    QString name;          // file name
    qint64 size = 0;       // bytes
    double size_mb = 0.0;  // size / 1024 / 1024, two decimals
    QString created_at;    // local "yyyy-MM-ddTHH:mm:ss"
    QString label;
    // Only for a new backup: "ok", "not_configured" or "failed: <reason>".
    QString cloud_status;

    QVariantMap to_map() const;
};

// Writes a new archive. Throws AppError when the database cannot be copied
// or the archive cannot be written; a failed extra copy is only reported in
// `cloud_status`.
BackupRecord create_backup(const QString& label = QStringLiteral("manual"));

// Every "backup_*.zip" of the backup folder, newest first.
std::vector<BackupRecord> list_backups();

struct RestoreResult {
    // The "pre_restore" archive of the data that was replaced; empty when
    // none could be taken (then `notice` says why).
    QString safety_backup;
    // True when the live file could not be read as a database at all and was
    // replaced whole instead of being copied into.
    bool replaced_unreadable_file = false;
    // What the owner should know besides "restored" (Arabic / English);
    // empty when there is nothing to add.
    QString notice;
};

// Replaces the shop's data with the archive's, keeping the data it replaces
// as a "pre_restore" backup first. Throws AppError with the reason when the
// archive is refused (the data is then left as it was), PermissionError when
// the signed-in user is below manager or, with nobody signed in, when the
// live database is still usable.
//
// A live file that SQLite cannot read (overwritten, not a database) cannot be
// copied into: it is then replaced by the checked copy, and no safety backup
// of it can be taken; the result says so.
RestoreResult restore_backup(const QString& path);

// True when a restore may run with nobody signed in: the live database file
// cannot be read, or fails SQLite's quick check. This is the start-up rescue
// of a shop whose database no longer opens; it reads the whole file.
bool rescue_restore_allowed();

// Deletes one archive of the backup folder; false when it did not exist or
// is not one of the backups. Needs a manager (PermissionError).
bool delete_backup(const QString& path);

// True unless today's automatic backup is already in the backup folder.
bool needs_backup_today();
// Today's automatic backup, or nothing when it already exists.
std::optional<BackupRecord> auto_daily_backup();
std::optional<BackupRecord> get_last_backup_info();
// The backup folder, created when missing.
QString get_backup_dir();

// Lets the database bootstrap take its pre-upgrade snapshot through this
// service.
void install_hooks();

// ---- module internals, open to the tests -------------------------------

// The label a listed file carries: the text between "backup_" and the date
// and time fields, "backup" when there is none.
QString _label_of(const QString& file_name);

// True when an archive member may be written under the images folder: a
// relative "images/..." path with no "..", ".", empty part, backslash,
// drive letter or colon.
bool _is_safe_image_member(const QString& name);

// Copies the open database into `target` with VACUUM INTO (the fallback when
// the online backup fails). `target` must not exist.
void _vacuum_into(const QString& target);

// Bounds on what a restore unpacks, so that a hostile archive cannot fill
// the disk. Tests lower them.
struct RestoreLimits {
    quint64 max_entries = 200000;
    quint64 max_total_bytes = 16ull << 30;  // uncompressed, database and images together
};
RestoreLimits restore_limits();
void set_restore_limits(const RestoreLimits& limits);

}  // namespace backup
