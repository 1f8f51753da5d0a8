#pragma once

// The start-up sequence, one step after another. Steps owned by services that
// arrive later are hooks: an empty hook is skipped, never imitated.

#include "modules/backup/backup.h"

#include <QFont>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QApplication;

namespace startup {

struct Hooks {
    // Returns false when the owner declined to create the first administrator.
    std::function<bool()> ensure_admin_exists;
    std::function<void()> auto_daily_backup;
    // Posts to the journal what a till left unposted (it stopped between a
    // sale's commit and its posting); writes nothing when nothing is missing.
    std::function<void()> post_unposted;
    // Loads the stored language; returns true for a right-to-left language.
    std::function<bool()> load_language;
    std::function<void(QApplication&, const QString& theme_id)> install_theme;
};

Hooks& hooks();

// Step 0: which data folder, from the network settings file beside the
// executable. When the file asks for a shared folder that cannot be used (or
// cannot itself be read) the owner is told why and chooses: try again, work on
// this computer's own data (a red banner then says so on every screen), or
// quit. Never switches to the local data on its own. Without `interactive`
// a problem only prints "[network] ..." and returns false. Returns false when
// the owner quit.
bool choose_data_folder(bool interactive = true);
// The question asked when the shared folder cannot be used.
QString share_problem_question(const QString& problem);

// Step 1: the data folders. Returns false when one cannot be created.
bool create_folders();
// Steps 2-5: application direction, font and name; taskbar identity; icon;
// instance marker.
void prepare_application(QApplication& app);
// The font the program asks for, with fallbacks where "Segoe UI" is missing.
QFont application_font();
// Step 6: the database. A failure prints "[database] ..."; with `interactive`
// the owner then sees the bilingual message and, when the file can no longer
// be used and backups exist, the newest of them to restore one and go on.
// Returns false when the database stays closed (the owner quit).
bool open_database(bool interactive = true);

// How many of the newest backups start-up offers.
inline constexpr int RESCUE_BACKUPS_SHOWN = 5;
// Asks the owner what to do about a database that does not open: the path of
// one of `backups` (newest first) to restore, or nothing to quit. `message`
// is the failure, or why the last restore was refused. With no backups to
// offer it only shows the message.
using RescueChooser = std::function<std::optional<QString>(
    const QString& message, const std::vector<backup::BackupRecord>& backups)>;
// Replaces the dialog that asks (tests); an empty chooser puts it back.
void set_rescue_chooser(RescueChooser chooser);
// The text shown when the database cannot be opened or upgraded.
QString bootstrap_failure_text(const QString& error);
// Steps 7-10 as far as their services exist, with the journal's catch-up after
// the daily backup; false ends the process (exit 0).
bool run_service_steps(QApplication& app);
// The theme id start-up installs: the stored one, "light" when empty.
QString startup_theme_id();

// The whole sequence: returns the process exit status.
int run(QApplication& app);

}  // namespace startup
