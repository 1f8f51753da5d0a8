#pragma once

// Taking goods back: against an invoice found by its number or its
// customer's name, or (a manager's choice) without one at the prices typed.
// The refund shown is the one the sale service will pay: the share of the
// invoice's discount and tax, worked out by the service itself.
//
//   ReturnDialog dialog(this, sale.sale_number);   // the invoice loaded at once
//   dialog.exec();

#include "core/money/money.h"
#include "core/records.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QTimer>

#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

class ReturnDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int SEARCH_DELAY_MS = 250;
    static constexpr int MAX_RESULTS = 15;

    explicit ReturnDialog(QWidget* parent = nullptr,
                          const QString& prefill_sale_number = QString());

    // Lists the completed sales of the branch matching the search text.
    void run_search();
    // Loads the invoice with that number (or shows that there is none).
    void load_sale(const QString& sale_number);
    // Ticks every line that can still be returned, at its whole quantity.
    void return_all();
    // Adds the first product matching the product field (without an invoice).
    void add_product();
    void confirm();
    // The refund shown.
    Money total() const { return total_; }

    QRadioButton* invoice_choice() const { return have_invoice_; }
    QRadioButton* no_invoice_choice() const { return no_invoice_; }
    QLineEdit* search_field() const { return search_; }
    QTimer* search_timer() { return &search_timer_; }
    QListWidget* result_list() const { return results_; }
    QLabel* info_label() const { return info_; }
    QTableWidget* lines_table() const { return lines_; }
    QPushButton* return_all_button() const { return return_all_; }
    QCheckBox* line_check(int row) const;
    QDoubleSpinBox* line_quantity(int row) const;
    QLabel* manager_notice() const { return manager_notice_; }
    QLineEdit* product_field() const { return product_; }
    QPushButton* add_button() const { return add_; }
    QTableWidget* manual_table() const { return manual_; }
    QDoubleSpinBox* manual_quantity(int row) const;
    QDoubleSpinBox* manual_price(int row) const;
    QLineEdit* reason_field() const { return reason_; }
    QComboBox* method_box() const { return method_; }
    QLabel* total_label() const { return total_label_; }
    QPushButton* confirm_button() const { return confirm_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    QWidget* build_invoice_panel();
    QWidget* build_manual_panel();
    void on_search_text(const QString& text);
    void pick_result(const QString& sale_number);
    void show_info(const QString& text, const QString& color, bool bold = false);
    void clear_lines();
    void add_line_row(const SaleItem& item);
    // The ticked lines with their quantities.
    QList<std::pair<QString, Qty>> ticked() const;
    void add_manual_row(const Product& product);
    void refresh_manual_row(int row);
    void recompute();
    void confirm_from_invoice();
    void confirm_without_invoice();
    bool without_invoice() const;

    QRadioButton* have_invoice_ = nullptr;
    QRadioButton* no_invoice_ = nullptr;
    QStackedWidget* panels_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTimer search_timer_;
    QListWidget* results_ = nullptr;
    QLabel* info_ = nullptr;
    QTableWidget* lines_ = nullptr;
    QPushButton* return_all_ = nullptr;
    QLabel* manager_notice_ = nullptr;
    QLineEdit* product_ = nullptr;
    QPushButton* add_ = nullptr;
    QTableWidget* manual_ = nullptr;
    QLineEdit* reason_ = nullptr;
    QComboBox* method_ = nullptr;
    QLabel* total_label_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;

    std::optional<Sale> sale_;
    QList<Product> manual_products_;
    Money total_;
};
