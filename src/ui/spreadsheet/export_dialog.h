#pragma once

// Exporting the whole catalogue (under a progress dialog that can be
// cancelled) or saving the blank import template.

#include <QDialog>

class QLabel;
class QPushButton;

class ExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExportDialog(QWidget* parent = nullptr);

    QPushButton* export_button() const { return export_; }
    QPushButton* template_button() const { return template_; }
    QLabel* result_label() const { return result_; }

private:
    void export_all();
    void save_template();
    void show_result(const QString& text, bool ok);

    QPushButton* export_ = nullptr;
    QPushButton* template_ = nullptr;
    QLabel* result_ = nullptr;
};

namespace spreadsheet_ui {

// The two dialogs, modal. open_import returns true when rows were written.
bool open_import(QWidget* parent);
void open_export(QWidget* parent);
// Gives the inventory screen its import and export buttons.
void install_inventory_hooks();

}  // namespace spreadsheet_ui
