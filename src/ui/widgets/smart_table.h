#pragma once

// The table every list screen uses: right-to-left aware, read-only, whole-row
// selection, and columns that widen themselves to fit what they hold.
//
//   auto* table = new SmartTable({i18n::tr("common.name"), i18n::tr("common.price")});
//   table->populate_start();
//   for (const Product& p : products) table->add_row({p.name, fmt_amount(p.price)}, p.uuid);
//   table->populate_end();
//
// Fitting is coalesced: any number of insertions and changes in one pass of
// the event loop lead to one fit_columns() run on the next pass.

#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QVariant>

#include <optional>

class SmartTable : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int MAX_COLUMN_WIDTH = 340;  // widest a fit ever grows a column
    static constexpr int MIN_COLUMN_WIDTH = 70;   // smallest section of every header
    static constexpr int STRETCH_RESERVE = 200;   // width kept for each stretching column
    static constexpr int FIT_SAMPLE_ROWS = 60;    // rows sampled when measuring columns
    static constexpr int ROW_HEIGHT = 40;

    explicit SmartTable(const QStringList& columns, QWidget* parent = nullptr);

    // An item holding `text`, aligned to the reading start and vertically
    // centred unless `align` says otherwise. A non-empty text is also the
    // tooltip, so an elided cell can be read by hovering. `color` is "#rrggbb"
    // (empty: the style sheet's colour).
    QTableWidgetItem* set_cell(int row, int col, const QString& text,
                               const QString& color = QString(), bool bold = false,
                               std::optional<Qt::Alignment> align = std::nullopt);
    // Appends a row of cells (a null value gives an empty cell), keeps `data`
    // on column 0 when it is valid, and returns the new row's index.
    int add_row(const QStringList& values, const QVariant& data = QVariant());

    void set_data(int row, int col, const QVariant& data);
    // Nothing for a cell without an item.
    QVariant get_data(int row, int col = 0) const;

    void clear_rows();
    // Around a bulk fill: sorting and repainting off and the table emptied;
    // then repainting on again with one repaint.
    void populate_start();
    void populate_end();

    // Selects the whole row and makes it current. Hides QTableView::selectRow,
    // which in a right-to-left table looks for the row's column past the
    // viewport's edge and selects nothing.
    void selectRow(int row);

    void stretch_col(int col);
    // Widens columns to their contents (never narrows one); see the .cpp.
    void fit_columns(int cap = MAX_COLUMN_WIDTH, int padding = 8);

    // The default alignment of cells and header: reading start, vertically centred.
    static Qt::Alignment start_alignment();

protected:
    // A new style sheet or font changes what the cells need: fit again.
    void changeEvent(QEvent* event) override;
    // A table filled while hidden is fitted again once it has its real width.
    void showEvent(QShowEvent* event) override;

Q_SIGNALS:
    // After every fit_columns run.
    void columns_fitted();

private:
    void schedule_fit();

    QTimer fit_timer_;
};
