#pragma once

// The list of sales between two days, searchable by number or customer: a
// widget the reports and accounting screens embed. From a row: the sale view,
// a reprint marked as a copy, a return, and for a manager an edit or a void.
// At most MAX_ROWS sales are listed; the table holds plain items (no widget
// per cell), so a long day costs no more than its text.
//
//   auto* tab = new InvoicesTab();
//   tab->refresh();   // reloads with the dates and search shown

#include <QList>
#include <QString>
#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class SmartTable;
class TableToolbar;

class InvoicesTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int MAX_ROWS = 500;

    explicit InvoicesTab(QWidget* parent = nullptr);

    // Reloads the list.
    void refresh();
    // Sets "from" that many days before today (and "to" to today), then loads.
    void quick_range(int days_back);
    void show_all();

    // The row's actions, as its right-click menu offers them (the caller owns
    // the menu). Null for a row that is not there.
    QMenu* menu_for_row(int row);
    void view_sale(int row);
    void reprint(int row);
    void return_from(int row);
    void edit_sale(int row);
    void void_sale(int row);

    QDateEdit* from_date() const { return from_; }
    QDateEdit* to_date() const { return to_; }
    QLineEdit* search_field() const { return search_; }
    QPushButton* search_button() const { return search_btn_; }
    SmartTable* table() const { return table_; }
    TableToolbar* toolbar() const { return toolbar_; }
    QLabel* summary_label() const { return summary_; }

private:
    struct RowSale {
        QString uuid;
        QString number;
        QString status;
        QString total;  // 3 decimals
    };
    RowSale row_sale(int row) const;

    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* search_btn_ = nullptr;
    SmartTable* table_ = nullptr;
    TableToolbar* toolbar_ = nullptr;
    QLabel* summary_ = nullptr;
    QList<RowSale> rows_;
};
