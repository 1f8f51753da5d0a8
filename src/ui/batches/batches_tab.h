#pragma once

// A product's lots (batches with expiry) as an editor: what the stock, the
// lots and the loose rest hold, every lot in the order sales draw on them,
// a card to record a lot, deleting one, and the sales that still hold goods
// of the selected lot (for a recall). The product dialog shows it as a tab;
// BatchesDialog shows it alone. Lots of the session's branch.
//
//   auto* tab = new BatchesTab(product.uuid, this);

#include "modules/batches/batches.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>

class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SmartTable;

class BatchesTab : public QWidget {
    Q_OBJECT
public:
    explicit BatchesTab(const QString& product_uuid, QWidget* parent = nullptr);

    // Reads the lots and the figures again.
    void load();
    // What the buttons do.
    void add_lot();
    void delete_lot();
    void show_sales_of_lot();

    QLabel* summary_label() const { return summary_; }
    SmartTable* table() const { return table_; }
    SmartTable* sales_table() const { return sales_; }
    QLineEdit* number_edit() const { return number_; }
    QDateEdit* expiry_edit() const { return expiry_; }
    QDoubleSpinBox* quantity_box() const { return quantity_; }
    QDoubleSpinBox* cost_box() const { return cost_; }
    QPushButton* add_button() const { return add_; }
    QPushButton* delete_button() const { return delete_; }
    QPushButton* sales_button() const { return recall_; }
    const QList<batches::Batch>& shown() const { return shown_; }

private:
    const batches::Batch* selected() const;

    QString product_uuid_;
    QList<batches::Batch> shown_;
    QLabel* summary_ = nullptr;
    SmartTable* table_ = nullptr;
    QLabel* sales_title_ = nullptr;
    SmartTable* sales_ = nullptr;
    QLineEdit* number_ = nullptr;
    QDateEdit* expiry_ = nullptr;
    QDoubleSpinBox* quantity_ = nullptr;
    QDoubleSpinBox* cost_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* recall_ = nullptr;
};

// The lots of one product in a dialog of their own, with a close button.
class BatchesDialog : public QDialog {
    Q_OBJECT
public:
    BatchesDialog(QWidget* parent, const QString& product_uuid);
    BatchesTab* tab() const { return tab_; }

private:
    BatchesTab* tab_ = nullptr;
};
