#pragma once

// The line above a SmartTable: an in-place search, a count of the rows shown
// and a print button.
//
// Searching hides rows and never removes or reloads them, so the filter can
// never fall out of step with the screen's own loading; after a refill it is
// applied again on the next pass of the event loop.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class SearchBar;
class SmartTable;

namespace ui {

// What a printed table holds.
struct TableReport {
    QStringList headers;
    QList<QStringList> rows;
    QString title;
    QString note;  // the active filter, or empty
    QString store_name;
    QString store_address;
    QString store_phone;
    bool rtl = true;
};

struct PrintOutcome {
    bool ok = false;
    QString error;  // "cancelled" when the user cancelled the print dialog
};

// Prints a table report on an A4 printer. The document printing installs it
// at start-up; until then print_table reports that printing is unavailable.
using TablePrinter = std::function<PrintOutcome(const TableReport&, QWidget* parent)>;
void set_table_printer(TablePrinter printer);

}  // namespace ui

class TableToolbar : public QWidget {
    Q_OBJECT
public:
    explicit TableToolbar(SmartTable* table, const QString& title = QString(),
                          bool searchable = true, bool printable = true, QWidget* parent = nullptr);

    // Indexes of the rows not hidden.
    QList<int> visible_rows() const;
    // The visible rows and columns as a report, the way print_table sends them.
    ui::TableReport report() const;
    void print_table();
    // Direction, placeholder and button text again, after a change of language.
    void retranslate();
    // Folds the search text and shows only the matching rows.
    void apply_filter();

    SearchBar* search() const { return search_; }  // null when not searchable
    QLabel* count_label() const { return count_; }
    QPushButton* print_button() const { return print_; }  // null when not printable

private:
    void update_count(int shown, int total);
    // Each row's folded cell texts joined by blanks, rebuilt after a change.
    const QStringList& row_texts();

    QPointer<SmartTable> table_;
    QString title_;
    SearchBar* search_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* print_ = nullptr;
    QTimer refilter_;
    QStringList row_texts_;
    bool texts_stale_ = true;
};
