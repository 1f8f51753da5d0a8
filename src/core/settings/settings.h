#pragma once

// The shop's configuration: key/value text pairs in the `settings` table and
// the typed, cached view of them that the rest of the program reads.

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

struct AppSettings {
    // store
    QString store_name = QStringLiteral("Davo");
    QString store_address;
    QString store_phone;
    QString currency = QStringLiteral("د.ل");
    double tax_rate = 0.0;
    double points_rate = 1.0;
    bool allow_negative_stock = false;
    bool auto_print_receipt = false;
    // printing and drawer
    QString receipt_footer = QStringLiteral("شكراً لزيارتكم");
    QString printer_name;
    QString printer_kitchen;
    QString printer_report;
    bool kitchen_auto_print = true;
    bool drawer_open_on_cash = true;
    QString drawer_printer;
    int drawer_pin = 2;
    QString drawer_manual_min_role;
    // look and language
    QString language = QStringLiteral("ar");
    QString theme = QStringLiteral("light");
    // backups
    bool backup_auto_enabled = true;
    QString backup_cloud_folder;
    // business profile and capabilities
    QString business_type = QStringLiteral("general");
    bool profile_applied = false;
    bool cap_batches = false;
    bool cap_serials = false;
    bool cap_repairs = false;
    bool cap_tables = false;
    bool cap_recipes = false;
    bool cap_variant_grid = false;
    bool cap_weight = false;
    // scale labels
    QString scale_prefix = QStringLiteral("20");
    QString scale_mode = QStringLiteral("weight");
    QString scale_item_digits = QStringLiteral("5");
    QString scale_value_digits = QStringLiteral("5");
    QString scale_value_divisor = QStringLiteral("1000");
    // screen layout
    QList<int> pos_splitter_sizes;
};

using SettingsPtr = std::shared_ptr<const AppSettings>;

// The cached record for the current database. The same record is returned
// until the next save_setting (or clear_settings_cache). When the table cannot
// be read at all, a record of pure defaults is returned and not cached; a
// value that does not parse falls back to that field's default only.
SettingsPtr get_settings();

// Writes one pair (replacing the key's row, with a fresh uuid), commits,
// then clears the cache. Database failures reach the caller; the cache is
// kept when the write failed.
void save_setting(const QString& key, const QString& value);

// Writes `pos_splitter_sizes`, and only when the list is not empty.
void save_settings(const AppSettings& record);

void clear_settings_cache();

// Builds a record from stored key/value pairs (absent keys are missing from
// the map), applying the defaults and conversions of the catalogue.
AppSettings settings_from_values(const QHash<QString, QString>& stored);
