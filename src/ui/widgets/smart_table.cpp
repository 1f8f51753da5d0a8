#include "ui/widgets/smart_table.h"

#include "core/i18n/i18n.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <vector>

SmartTable::SmartTable(const QStringList& columns, QWidget* parent) : QTableWidget(parent) {
    setColumnCount(static_cast<int>(columns.size()));
    setHorizontalHeaderLabels(columns);
    setLayoutDirection(i18n::get_direction());
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    verticalHeader()->setVisible(false);
    setSortingEnabled(false);
    setMinimumHeight(200);

    QHeaderView* header = horizontalHeader();
    header->setDefaultAlignment(start_alignment());
    header->setMinimumSectionSize(MIN_COLUMN_WIDTH);
    // The header's own content measuring reads no more rows than fitting does.
    header->setResizeContentsPrecision(FIT_SAMPLE_ROWS);

    fit_timer_.setSingleShot(true);
    fit_timer_.setInterval(0);
    connect(&fit_timer_, &QTimer::timeout, this, [this] { fit_columns(); });
    connect(model(), &QAbstractItemModel::rowsInserted, this, &SmartTable::schedule_fit);
    connect(model(), &QAbstractItemModel::dataChanged, this, &SmartTable::schedule_fit);
}

Qt::Alignment SmartTable::start_alignment() {
    // Absolute: a right-to-left view would otherwise mirror "right" to the left.
    const Qt::Alignment side = i18n::is_rtl() ? Qt::AlignRight : Qt::AlignLeft;
    return side | Qt::AlignAbsolute | Qt::AlignVCenter;
}

void SmartTable::changeEvent(QEvent* event) {
    QTableWidget::changeEvent(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::StyleChange || type == QEvent::FontChange) schedule_fit();
}

void SmartTable::showEvent(QShowEvent* event) {
    QTableWidget::showEvent(event);
    schedule_fit();
}

void SmartTable::schedule_fit() {
    // One run on the next pass of the event loop, however many changes come first.
    if (!fit_timer_.isActive()) fit_timer_.start();
}

QTableWidgetItem* SmartTable::set_cell(int row, int col, const QString& text, const QString& color,
                                       bool bold, std::optional<Qt::Alignment> align) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align ? *align : start_alignment());
    if (!text.isEmpty()) item->setToolTip(text);
    if (!color.isEmpty()) item->setForeground(QColor(color));
    if (bold) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
    setItem(row, col, item);
    return item;
}

int SmartTable::add_row(const QStringList& values, const QVariant& data) {
    const int row = rowCount();
    insertRow(row);
    const int n = std::min(static_cast<int>(values.size()), columnCount());
    for (int c = 0; c < n; ++c) set_cell(row, c, values[c].isNull() ? QString() : values[c]);
    if (data.isValid()) set_data(row, 0, data);
    setRowHeight(row, ROW_HEIGHT);
    return row;
}

void SmartTable::set_data(int row, int col, const QVariant& data) {
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem();
        it->setTextAlignment(start_alignment());
        setItem(row, col, it);
    }
    it->setData(Qt::UserRole, data);
}

QVariant SmartTable::get_data(int row, int col) const {
    const QTableWidgetItem* it = item(row, col);
    return it ? it->data(Qt::UserRole) : QVariant();
}

void SmartTable::clear_rows() { setRowCount(0); }

void SmartTable::populate_start() {
    setSortingEnabled(false);
    setUpdatesEnabled(false);
    clearContents();
    setRowCount(0);
}

void SmartTable::populate_end() {
    setUpdatesEnabled(true);
    viewport()->update();
}

void SmartTable::selectRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    int col = 0;
    while (col < columnCount() && isColumnHidden(col)) ++col;
    if (col >= columnCount()) return;
    selectionModel()->setCurrentIndex(
        model()->index(row, col), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void SmartTable::stretch_col(int col) {
    horizontalHeader()->setSectionResizeMode(col, QHeaderView::Stretch);
}

// Widens each fixed-width column to what its cells, cell widgets and title
// need (capped), never narrowing one. Then, when the stretching columns would
// be squeezed below STRETCH_RESERVE, they turn into ordinary columns of that
// width and the table scrolls sideways instead of crushing them.
void SmartTable::fit_columns(int cap, int padding) {
    ensurePolished();
    QHeaderView* header = horizontalHeader();
    header->ensurePolished();
    const QFontMetrics header_metrics(header->font());
    const int sample = std::min(rowCount(), FIT_SAMPLE_ROWS);

    auto stretching = [header](int c) {
        const auto mode = header->sectionResizeMode(c);
        return mode == QHeaderView::Stretch || mode == QHeaderView::ResizeToContents;
    };

    std::vector<std::pair<int, int>> grow;  // column, width
    for (int c = 0; c < columnCount(); ++c) {
        if (isColumnHidden(c) || stretching(c)) continue;
        // The view asks the delegate, so bold cells and the sheet's padding count.
        int widest = sizeHintForColumn(c);
        const QTableWidgetItem* head = horizontalHeaderItem(c);
        if (head && !head->text().isEmpty())
            widest = std::max(widest, header_metrics.horizontalAdvance(head->text()) + 2 * padding);
        for (int r = 0; r < sample; ++r)
            if (QWidget* w = cellWidget(r, c)) widest = std::max(widest, w->sizeHint().width());
        const int needed = std::min(widest + padding, cap);
        if (needed > columnWidth(c)) grow.emplace_back(c, needed);
    }
    for (const auto& [c, width] : grow) setColumnWidth(c, width);

    std::vector<int> stretch_cols;
    int sized = 0;
    for (int c = 0; c < columnCount(); ++c) {
        if (isColumnHidden(c)) continue;
        if (stretching(c))
            stretch_cols.push_back(c);
        else
            sized += columnWidth(c);
    }
    // A hidden table's viewport is not its real width: judging the room then
    // would fix its stretching columns for good at a guess.
    const int room = isVisible() ? viewport()->width() : 0;
    if (!stretch_cols.empty() && room > 0 &&
        sized + static_cast<int>(stretch_cols.size()) * STRETCH_RESERVE > room) {
        for (int c : stretch_cols) {
            if (header->sectionResizeMode(c) != QHeaderView::Stretch) continue;
            const int width = std::max(columnWidth(c), STRETCH_RESERVE);
            header->setSectionResizeMode(c, QHeaderView::Interactive);
            setColumnWidth(c, width);
        }
    }
    Q_EMIT columns_fitted();
}
