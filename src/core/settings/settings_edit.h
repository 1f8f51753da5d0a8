#pragma once
// Changing the shop's configuration from the settings screen: every value is
// checked against its key before anything is written, the values of one save
// are written together or not at all, and only a manager or an administrator
// may change them.
//
//   settings_edit::save_values({{"tax_rate", "15.0"}, {"currency", "د.ل"}});
//   settings_edit::switch_language("en");   // stores it and rebuilds the screens
//
// save_setting() stays the unchecked store for the program's own bookkeeping
// (the till's splitter sizes, the first-run setup); people's changes come here.
#include <QList>
#include <QString>
#include <utility>

namespace settings_edit {

using Values = QList<std::pair<QString, QString>>;

// Why `value` cannot be stored under `key` (Arabic / English), or an empty
// text when it can. Unknown keys are refused. Checks that involve several
// keys (the scale label's digits) are made by save_values().
QString check_value(const QString& key, const QString& value);

// Checks every value, then writes them all in one transaction and clears the
// settings cache. Refused as a whole: PermissionError below a manager, AppError
// with the first refusal's message for a bad value or a scale layout whose
// prefix, item and value digits do not make 12.
void save_values(const Values& values);

// Stores the language and switches the running program to it (manager).
// Refuses a language the program does not have.
void switch_language(const QString& code);

// Stores the theme (manager); the screen then installs it. Refuses an unknown
// theme.
void store_theme(const QString& theme_id);

}  // namespace settings_edit
