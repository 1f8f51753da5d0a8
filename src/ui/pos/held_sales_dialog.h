#pragma once

// The branch's parked carts, newest first: resume one (the dialog closes and
// hands its uuid to the till), delete one after a question, or close.

#include <QDialog>
#include <QString>

class QPushButton;
class SmartTable;

class HeldSalesDialog : public QDialog {
    Q_OBJECT
public:
    explicit HeldSalesDialog(QWidget* parent = nullptr);

    // The held cart to resume once the dialog was accepted.
    QString chosen() const { return chosen_; }

    void reload();
    void resume_selected();
    void delete_selected();

    SmartTable* table() const { return table_; }
    QPushButton* resume_button() const { return resume_; }
    QPushButton* delete_button() const { return delete_; }

private:
    QString selected_uuid() const;

    SmartTable* table_ = nullptr;
    QPushButton* resume_ = nullptr;
    QPushButton* delete_ = nullptr;
    QString chosen_;
};
