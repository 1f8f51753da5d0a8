#pragma once

// Where the program's files live. Computed once; tests get a fresh temporary
// base folder through set_base_dir(), never by writing these values by hand.

#include <QString>

namespace config {

struct Paths {
    QString base_dir;      // folder of the executable
    QString resource_dir;  // read-only resources (":/" when embedded)
    QString data_dir;      // base_dir/data, or the shared folder of the network mode
    QString db_path;       // data_dir/orvane.db
    QString images_dir;
    QString receipts_dir;
    QString logs_dir;
    QString backups_dir;
    QString style_file;
    QString icon_file;
};

// The folders in force. The first call without set_base_dir() uses the
// executable's folder.
const Paths& paths();

// Fixes the base folder (the program does this once in main(); tests once per
// temporary shop). Recomputes every derived path.
void set_base_dir(const QString& base_dir);
// Moves the data folder (network mode) while keeping the base folder.
void set_data_dir(const QString& data_dir);

// Creates data, images, receipts and logs folders with missing parents.
// Returns false when one of them cannot be created.
bool ensure_folders();

// The build number from "VERSION" in the resource folder, then the base
// folder; "1.0.0.0" when neither holds a non-blank text.
QString app_version();
QString read_version(const QString& resource_dir, const QString& base_dir);

// Application-wide constants.
inline constexpr const char* APP_NAME = "Davo";
inline constexpr const char* APP_USER_MODEL_ID = "Davo.POS.Davo";
inline constexpr const char* INSTANCE_MUTEX_NAME = "DavoMutex";
inline constexpr const char* DB_FILE_NAME = "orvane.db";
inline constexpr const char* MAIN_BRANCH_UUID = "00000000-0000-0000-0000-000000000001";

}  // namespace config
