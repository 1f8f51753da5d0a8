#pragma once

// The end-of-shift report on screen: the cash count, the sales summary with
// the payment methods, the invoice range, the tax and the voided invoices, the
// returns, the cash session and the best sellers; printed on the receipt
// printer or, failing that, saved as a picture in the receipts folder.

#include "modules/shifts/z_report.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

class ZReportDialog : public QDialog {
    Q_OBJECT
public:
    // Shows nothing but the buttons when the shift does not exist.
    explicit ZReportDialog(const QString& shift_uuid, QWidget* parent = nullptr);

    const std::optional<shifts::ZReport>& report() const { return report_; }
    // The value label of a row, by its object name ("z_expected",
    // "z_difference", "z_method_cash", ...), or null.
    QLabel* value(const QString& name) const;
    QPushButton* print_button() const { return print_; }
    QPushButton* close_button() const { return close_; }

    // Prints the report, or saves it as a picture when it cannot be printed,
    // and says which in a message.
    void print();

private:
    void build(QVBoxLayout* column);
    void section(QVBoxLayout* column, const QString& title);
    // A caption and its value. A value that is a figure keeps its order
    // left to right; one made of words (`words`) reads in the language's way.
    QLabel* row(QVBoxLayout* column, const QString& name, const QString& label,
                const QString& value, const QString& colour = QString(), bool bold = false,
                bool words = false);

    std::optional<shifts::ZReport> report_;
    QPushButton* print_ = nullptr;
    QPushButton* close_ = nullptr;
};
