#pragma once
// Printers and the cash drawer: registering printers by role, their cards
// (default, test page, delete), the receipt footer with a text preview of
// the receipt, and the drawer's printer and pin. After every printer change
// the older single-printer settings (printer_name, printer_kitchen,
// printer_report and the auto-print flags) follow the registry's defaults.

#include "modules/printing/printers.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

class PrintersTab : public QWidget {
    Q_OBJECT
public:
    explicit PrintersTab(QWidget* parent = nullptr);

    // Device list, printer cards, footer, preview and drawer from the services.
    void load();
    void add_printer();
    void save_footer();
    void save_drawer();
    void test_drawer();

    // The receipt preview for these texts: 38 columns, left to right.
    static QString preview_text(const QString& store_name, const QString& address,
                                const QString& phone, const QString& footer);
    // printer_name, printer_kitchen, printer_report, auto_print_receipt and
    // kitchen_auto_print from the registry's default printers.
    static void sync_printer_settings();

    QLineEdit* label_edit() const { return label_; }
    QComboBox* device_box() const { return device_; }
    QComboBox* role_box() const { return role_; }
    QCheckBox* default_box() const { return default_; }
    QCheckBox* auto_box() const { return auto_; }
    QPushButton* add_button() const { return add_; }
    QWidget* cards() const { return cards_; }
    QLineEdit* footer_edit() const { return footer_; }
    QPushButton* footer_save_button() const { return footer_save_; }
    QPlainTextEdit* preview() const { return preview_; }
    QCheckBox* drawer_on_cash_box() const { return drawer_on_cash_; }
    QComboBox* drawer_printer_box() const { return drawer_printer_; }
    QComboBox* drawer_pin_box() const { return drawer_pin_; }
    QPushButton* drawer_save_button() const { return drawer_save_; }
    QLabel* drawer_status() const { return drawer_status_; }

private:
    void load_devices();
    void load_cards();
    void load_drawer();
    void refresh_preview();
    QWidget* printer_card(const printers::Printer& printer);

    QLineEdit* label_ = nullptr;
    QComboBox* device_ = nullptr;
    QComboBox* role_ = nullptr;
    QCheckBox* default_ = nullptr;
    QCheckBox* auto_ = nullptr;
    QPushButton* add_ = nullptr;
    QWidget* cards_ = nullptr;
    QVBoxLayout* cards_column_ = nullptr;
    QLineEdit* footer_ = nullptr;
    QPushButton* footer_save_ = nullptr;
    QPlainTextEdit* preview_ = nullptr;
    QCheckBox* drawer_on_cash_ = nullptr;
    QComboBox* drawer_printer_ = nullptr;
    QComboBox* drawer_pin_ = nullptr;
    QPushButton* drawer_save_ = nullptr;
    QLabel* drawer_status_ = nullptr;
};
