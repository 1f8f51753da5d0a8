#pragma once
// Backups from the settings screen: the automatic daily backup and the extra
// folder, a backup now, and the list of archives to restore or delete. A
// restore runs off the window's thread under a progress dialog, one at a
// time; afterwards the program returns to sign-in on the restored data.

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SmartTable;

class BackupTab : public QWidget {
    Q_OBJECT
public:
    explicit BackupTab(QWidget* parent = nullptr);

    // Settings, status line and the list.
    void load();
    void save_settings();
    void backup_now();
    void restore_from_file();
    // Asks first; true when the data was restored.
    bool restore(const QString& path);
    void delete_row(int row);
    bool restoring() const { return restoring_; }

    QCheckBox* auto_box() const { return auto_; }
    QLineEdit* folder_edit() const { return folder_; }
    QPushButton* save_button() const { return save_; }
    QPushButton* backup_button() const { return backup_; }
    QPushButton* restore_file_button() const { return restore_file_; }
    QLabel* status_label() const { return status_; }
    QLabel* result_label() const { return result_; }
    SmartTable* table() const { return table_; }

Q_SIGNALS:
    void data_restored();

private:
    void load_list();
    void show_menu(const QPoint& at);

    QCheckBox* auto_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* backup_ = nullptr;
    QPushButton* restore_file_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* result_ = nullptr;
    SmartTable* table_ = nullptr;
    bool restoring_ = false;
};
