#pragma once

// The repairs desk: the branch's repair jobs, searched by number, phone,
// serial, customer or device, open ones only at first. A new device is taken
// in through IntakeDialog (its ticket printed for the customer when the shop
// has a receipt printer); a job opens in JobDialog, where it is worked on and
// handed back. The list is read again after every dialog and action and
// whenever the screen is shown. Shown in the sidebar only while the shop has
// repairs switched on (cap_repairs).

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class SearchBar;
class SmartTable;
class TableToolbar;

class RepairsScreen : public QWidget {
    Q_OBJECT
public:
    // Table columns.
    enum Column { NUMBER, DEVICE, CUSTOMER, PHONE, FAULT, STATUS, TOTAL, RECEIVED };

    explicit RepairsScreen(QWidget* parent = nullptr);

    QLabel* title_label() const { return title_; }
    SearchBar* search_box() const { return search_; }
    QCheckBox* open_only_box() const { return open_only_; }
    QPushButton* new_button() const { return new_; }
    SmartTable* table() const { return table_; }
    QPushButton* open_button() const { return open_; }
    QPushButton* deliver_button() const { return deliver_; }
    QPushButton* cancel_button() const { return cancel_; }
    QPushButton* print_button() const { return print_; }

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    void navigate(const QString& screen);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The uuid of the selected job; an alert (repair.pick) when none.
    QString selected_job();
    void take_in();
    void open_job(const QString& job_uuid);
    void cancel_job();
    void print_ticket();

    QLabel* title_ = nullptr;
    SearchBar* search_ = nullptr;
    QCheckBox* open_only_ = nullptr;
    QPushButton* new_ = nullptr;
    TableToolbar* toolbar_ = nullptr;
    SmartTable* table_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* deliver_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* print_ = nullptr;
};
