#pragma once

// The receipt on screen after a sale, when no paper receipt came out (or to
// print it again): the plain-text receipt to read, copy or print. A receipt
// printed again from here is marked as a copy.

#include "core/records.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class ReceiptDialog : public QDialog {
    Q_OBJECT
public:
    ReceiptDialog(const QString& text, const QString& sale_number, bool already_printed,
                  std::optional<Sale> sale = std::nullopt, QWidget* parent = nullptr);

    // Puts the text on the clipboard.
    void copy_text();
    // Prints the receipt again on the `printer_name` printer, marked as a copy:
    // the sale's receipt picture when the sale is at hand, else the text.
    void print_again();

    QLabel* banner() const { return banner_; }
    QPlainTextEdit* text_view() const { return view_; }
    QPushButton* copy_button() const { return copy_; }
    QPushButton* print_button() const { return print_; }
    QPushButton* close_button() const { return close_; }

private:
    QString text_;
    std::optional<Sale> sale_;
    QLabel* banner_ = nullptr;
    QPlainTextEdit* view_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* close_ = nullptr;
};
