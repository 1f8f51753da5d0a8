#pragma once

// The import wizard: choose a file (and sheet), map its columns onto the
// catalogue's fields starting from the automatic guess, then run the import
// under a progress dialog that can be cancelled and read a result per row.
// The reading and the import run off the window's thread.

#include "modules/spreadsheet/catalogue_import.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class ImportResultsView;

class ImportWizardDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImportWizardDialog(QWidget* parent = nullptr);

    // True once an import has written something (the caller reloads).
    bool imported() const { return imported_; }
    int step() const;

    QPushButton* choose_button() const { return choose_; }
    QPushButton* template_button() const { return template_; }
    QComboBox* sheet_choice() const { return sheet_; }
    QLabel* file_label() const { return file_label_; }
    QPushButton* back_button() const { return back_; }
    QPushButton* next_button() const { return next_; }
    QComboBox* field_choice(const QString& field) const { return fields_.value(field); }
    QTableWidget* preview_table() const { return preview_; }
    QCheckBox* update_existing() const { return update_; }
    QPushButton* start_button() const { return start_; }
    ImportResultsView* results_table() const { return results_; }
    QLabel* summary_label() const { return summary_; }
    const spreadsheet::ImportReport& report() const { return report_; }

private:
    void choose_file();
    void load_preview(const QString& sheet);
    void save_template();
    void go_next();
    void go_back();
    void show_step(int step);
    void fill_mapping();
    spreadsheet::ColumnMapping mapping() const;
    void start();
    void show_report();

    QStackedWidget* pages_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* template_ = nullptr;
    QLabel* file_label_ = nullptr;
    QComboBox* sheet_ = nullptr;
    QHash<QString, QComboBox*> fields_;
    QTableWidget* preview_ = nullptr;
    QCheckBox* update_ = nullptr;
    QPushButton* start_ = nullptr;
    QLabel* start_hint_ = nullptr;
    ImportResultsView* results_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;

    QString path_;
    spreadsheet::SheetPreview preview_data_;
    spreadsheet::ImportReport report_;
    bool finished_ = false;
    bool imported_ = false;
};
