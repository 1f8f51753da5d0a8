/*
 * Turns the settings table's key/value text into a typed AppSettings and keeps one shared,
 * read-only record per database path. get_settings() first looks in the cache under g_mutex.
 * Otherwise it reads every row, converts them field by field through Reader in
 * settings_from_values(), and caches the result. save_setting() writes one row and then empties
 * the cache, so the next get_settings() reloads from the table. The mutex guards only the cache;
 * the database read runs without it.
 */
#include "core/settings/settings.h"

#include "core/config.h"
#include "core/db/db.h"

#include <QHash>

#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

std::mutex g_mutex;
QHash<QString, SettingsPtr> g_cache;  // by database path

class Reader {
public:
    // Keeps a reference to the map, so a Reader must not outlive it; settings_from_values uses it
    // only within the call.
    explicit Reader(const QHash<QString, QString>& stored) : stored_(stored) {}

    // Plain text: absent or empty takes the default.
    void text(const char* key, QString& field) const {
        auto it = stored_.constFind(QLatin1String(key));
        if (it != stored_.cend() && !it->isEmpty()) field = *it;
    }

    // Flags are on only for exactly "1"; absent keeps the default; anything
    // else, the empty text included, is off.
    void flag(const char* key, bool& field) const {
        auto it = stored_.constFind(QLatin1String(key));
        if (it != stored_.cend()) field = (*it == QLatin1String("1"));
    }

    // Surrounding blanks are trimmed: " 0.15 " gives 0.15. Blank text keeps the default without a
    // warning. Text that does not parse, or that gives an infinite or NaN value, keeps the default
    // with a warning.
    void decimal(const char* key, double& field) const {
        auto it = stored_.constFind(QLatin1String(key));
        if (it == stored_.cend() || it->trimmed().isEmpty()) return;
        bool ok = false;
        const double v = it->trimmed().toDouble(&ok);
        if (ok && std::isfinite(v))
            field = v;
        else
            warn(key, *it);
    }

    void whole(const char* key, int& field) const {
        auto it = stored_.constFind(QLatin1String(key));
        if (it == stored_.cend() || it->trimmed().isEmpty()) return;
        bool ok = false;
        // toInt fails on any value beyond int's range, e.g. "99999999999", and the default stays.
        const int v = it->trimmed().toInt(&ok);
        if (ok)
            field = v;
        else
            warn(key, *it);
    }

    void int_list(const char* key, QList<int>& field) const {
        auto it = stored_.constFind(QLatin1String(key));
        if (it == stored_.cend() || it->trimmed().isEmpty()) return;
        QList<int> out;
        // All or nothing: "300, 500" gives {300, 500}, but "300,x", or a trailing comma as in
        // "300,", leaves the whole default list in place.
        for (const QString& piece : it->split(QLatin1Char(','))) {
            bool ok = false;
            const int v = piece.trimmed().toInt(&ok);
            if (!ok) {
                warn(key, *it);
                return;
            }
            out.append(v);
        }
        field = out;
    }

private:
    static void warn(const char* key, const QString& value) {
        // Printed to stdout with the stored text as it was, before trimming.
        std::fprintf(stdout, "[settings] %s: cannot read \"%s\", using the default\n", key,
                     value.toUtf8().constData());
    }
    const QHash<QString, QString>& stored_;
};

}  // namespace

// Each key is read on its own, so the order of these calls does not matter; stored keys not named
// here are ignored.
AppSettings settings_from_values(const QHash<QString, QString>& stored) {
    AppSettings s;
    const Reader r(stored);
    r.text("store_name", s.store_name);
    r.text("store_address", s.store_address);
    r.text("store_phone", s.store_phone);
    r.text("currency", s.currency);
    r.decimal("tax_rate", s.tax_rate);
    r.decimal("points_rate", s.points_rate);
    r.flag("allow_negative_stock", s.allow_negative_stock);
    r.flag("auto_print_receipt", s.auto_print_receipt);
    r.text("receipt_footer", s.receipt_footer);
    r.text("printer_name", s.printer_name);
    r.text("printer_kitchen", s.printer_kitchen);
    r.text("printer_report", s.printer_report);
    r.flag("kitchen_auto_print", s.kitchen_auto_print);
    r.flag("drawer_open_on_cash", s.drawer_open_on_cash);
    r.text("drawer_printer", s.drawer_printer);
    r.whole("drawer_pin", s.drawer_pin);
    r.text("drawer_manual_min_role", s.drawer_manual_min_role);
    r.text("language", s.language);
    r.text("theme", s.theme);
    r.flag("backup_auto_enabled", s.backup_auto_enabled);
    r.text("backup_cloud_folder", s.backup_cloud_folder);
    r.text("business_type", s.business_type);
    r.flag("profile_applied", s.profile_applied);
    r.flag("cap_batches", s.cap_batches);
    r.flag("cap_serials", s.cap_serials);
    r.flag("cap_repairs", s.cap_repairs);
    r.flag("cap_tables", s.cap_tables);
    r.flag("cap_recipes", s.cap_recipes);
    r.flag("cap_variant_grid", s.cap_variant_grid);
    r.flag("cap_weight", s.cap_weight);
    r.text("scale_prefix", s.scale_prefix);
    r.text("scale_mode", s.scale_mode);
    r.text("scale_item_digits", s.scale_item_digits);
    r.text("scale_value_digits", s.scale_value_digits);
    r.text("scale_value_divisor", s.scale_value_divisor);
    r.int_list("pos_splitter_sizes", s.pos_splitter_sizes);
    return s;
}

SettingsPtr get_settings() {
    // The cache is keyed by database path, so pointing the program at another database loads that
    // database's own settings.
    const QString path = config::paths().db_path;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_cache.constFind(path);
        // Returns a copy of the shared pointer, so callers keep their record alive even after the
        // cache is cleared.
        if (it != g_cache.cend()) return *it;
    }
    QHash<QString, QString> stored;
    try {
        db::Conn c = db::get_connection();
        for (const db::Row& row : c.query(QStringLiteral("SELECT key, value FROM settings")))
            stored.insert(row.text(0), row.text(1));
    } catch (const std::exception& e) {
        // Unreadable table: defaults for now, and try again next time.
        std::fprintf(stdout, "[settings] cannot read settings: %s\n", e.what());
        return std::make_shared<const AppSettings>();
    }
    auto record = std::make_shared<const AppSettings>(settings_from_values(stored));
    // The lock is taken again only for the insert; if another thread stored a record in the
    // meantime, this one replaces it.
    std::lock_guard lock(g_mutex);
    g_cache.insert(path, record);
    return record;
}

void save_setting(const QString& key, const QString& value) {
    {
        // The connection lives only in this block, so it is released before the cache is cleared;
        // if exec throws, the cache is left as it was.
        db::Conn c = db::get_connection();
        // Each write gets a new random uuid of 32 lowercase hex digits.
        c.exec(QStringLiteral("INSERT OR REPLACE INTO settings (uuid, key, value, updated_at) "
                              "VALUES (lower(hex(randomblob(16))), ?, ?, ?)"),
               {key, value, db::now_iso()});
    }
    clear_settings_cache();
}

void save_settings(const AppSettings& record) {
    // An empty list writes nothing, so a stored layout is kept; {300, 500} is stored as "300,500",
    // the form int_list reads back.
    if (record.pos_splitter_sizes.isEmpty()) return;
    QStringList parts;
    for (int v : record.pos_splitter_sizes) parts << QString::number(v);
    save_setting(QStringLiteral("pos_splitter_sizes"), parts.join(QLatin1Char(',')));
}

void clear_settings_cache() {
    std::lock_guard lock(g_mutex);
    // Empties the cache for every database path, not only the current one.
    g_cache.clear();
}
