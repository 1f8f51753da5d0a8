#pragma once

// The inventory screen's barcode dialogs: one product's code (its picture,
// generating or replacing it, printing shelf labels) and handing codes to
// every active product that has none.
//
//   BarcodeDialog(this, product_uuid).exec();
//   BulkBarcodeDialog(this).exec();   // accepted when codes were written

#include "core/money/money.h"

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

class BarcodeDialog : public QDialog {
    Q_OBJECT
public:
    BarcodeDialog(QWidget* parent, const QString& product_uuid);

    QLabel* picture() const { return picture_; }
    QLabel* digits() const { return digits_; }
    QLabel* status() const { return status_; }
    QPushButton* generate_button() const { return generate_; }
    QPushButton* print_button() const { return print_; }
    QSpinBox* copies() const { return copies_; }

    void generate();
    void print();

private:
    void redraw();

    QString uuid_;
    QString name_;
    Money price_;
    QString price_text_;
    QString barcode_;
    QLabel* picture_ = nullptr;
    QLabel* digits_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* generate_ = nullptr;
    QPushButton* print_ = nullptr;
    QSpinBox* copies_ = nullptr;
};

class BulkBarcodeDialog : public QDialog {
    Q_OBJECT
public:
    // Names shown at most; the rest are counted.
    static constexpr int MAX_NAMES = 50;

    explicit BulkBarcodeDialog(QWidget* parent = nullptr);

    int missing() const { return missing_; }
    QPushButton* generate_button() const { return generate_; }
    QProgressBar* progress() const { return progress_; }

    void generate();

private:
    int missing_ = 0;
    QPushButton* generate_ = nullptr;
    QProgressBar* progress_ = nullptr;
};
