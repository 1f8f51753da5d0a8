#pragma once

// One stored sale, read-only: its lines and totals, and its receipt printed
// again (marked as a copy, as the till's reprint is).
//
//   ViewSaleDialog(this, sale_uuid).exec();

#include "core/records.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;
class SmartTable;

class ViewSaleDialog : public QDialog {
    Q_OBJECT
public:
    ViewSaleDialog(QWidget* parent, const QString& sale_uuid);

    // Prints the receipt again on the `printer_name` printer, marked as a copy.
    void print_copy();

    const std::optional<Sale>& sale() const { return sale_; }
    SmartTable* lines_table() const { return table_; }
    QLabel* total_label() const { return total_; }
    QPushButton* print_button() const { return print_; }
    QPushButton* close_button() const { return close_; }

private:
    std::optional<Sale> sale_;
    SmartTable* table_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* close_ = nullptr;
};
