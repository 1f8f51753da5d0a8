#pragma once

// Shown at start-up when the database cannot be opened: what went wrong, the
// newest backups with their dates, and a choice between restoring one and
// quitting. Its texts are fixed Arabic / English: the language is a setting,
// and the settings live in the database that failed.

#include "modules/backup/backup.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

class DatabaseRescueDialog : public QDialog {
    Q_OBJECT
public:
    DatabaseRescueDialog(const QString& message, const std::vector<backup::BackupRecord>& backups,
                         QWidget* parent = nullptr);

    // The archive chosen with the restore button (or a double click); nothing
    // when the owner quit.
    std::optional<QString> chosen_path() const { return chosen_; }

    QLabel* message_label() const { return message_; }
    QTreeWidget* backup_list() const { return list_; }
    QPushButton* restore_button() const { return restore_; }
    QPushButton* quit_button() const { return quit_; }

    // The words a backup's label is shown with in the list.
    static QString label_text(const QString& label);

private:
    void restore_selected();

    QLabel* message_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* quit_ = nullptr;
    std::optional<QString> chosen_;
};
