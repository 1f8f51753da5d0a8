// SmartTable: cells, bulk fills and the columns that fit themselves.

#include "core/i18n/i18n.h"
#include "ui/widgets/smart_table.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Lets queued zero-delay timers (fitting, refiltering) run.
void settle() {
    // Three passes rather than one, so that work queued by the first round of events (a refilter
    // that then schedules a fit, say) also gets to run before the test looks.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// add_row gets two values for three columns, so column 2 shows how a row shorter than the header
// is stored; the second argument is row-level data that get_data(row) reads back without a column.
TEST(SmartTable, RowsCellsAndDataReadBack) {
    SmartTable t({QStringLiteral("الاسم"), QStringLiteral("السعر"), QStringLiteral("ملاحظة")});
    EXPECT_EQ(t.layoutDirection(), i18n::get_direction());
    const int row = t.add_row({QStringLiteral("شاي"), QString()}, QStringLiteral("uuid-1"));
    EXPECT_EQ(row, 0);
    // Every added row gets the fixed ROW_HEIGHT, whatever its text.
    EXPECT_EQ(t.rowHeight(0), SmartTable::ROW_HEIGHT);
    EXPECT_EQ(t.item(0, 0)->text(), QStringLiteral("شاي"));
    // The tooltip repeats the cell text, so text cut off by a capped column can still be read.
    EXPECT_EQ(t.item(0, 0)->toolTip(), QStringLiteral("شاي"));
    // An absent value is an empty cell without a tooltip; a column past the
    // given values has no item at all and gives no data.
    ASSERT_NE(t.item(0, 1), nullptr);
    EXPECT_TRUE(t.item(0, 1)->text().isEmpty());
    EXPECT_TRUE(t.item(0, 1)->toolTip().isEmpty());
    EXPECT_EQ(t.item(0, 2), nullptr);
    EXPECT_FALSE(t.get_data(0, 2).isValid());
    EXPECT_EQ(t.get_data(0).toString(), QStringLiteral("uuid-1"));

    // Data can go on a cell that has no item yet.
    t.set_data(0, 2, 42);
    EXPECT_EQ(t.get_data(0, 2).toInt(), 42);

    // set_cell returns the item it wrote, so the colour, bold flag and alignment it was given can
    // be checked on that same object.
    QTableWidgetItem* red =
        t.set_cell(0, 1, QStringLiteral("5.000"), QStringLiteral("#DC2626"), true, Qt::AlignCenter);
    EXPECT_EQ(red->foreground().color(), QColor(QStringLiteral("#DC2626")));
    EXPECT_TRUE(red->font().bold());
    EXPECT_EQ(red->textAlignment(), int(Qt::AlignCenter));

    // Default alignment: the reading start, absolute so that a right-to-left
    // view does not mirror it.
    EXPECT_EQ(t.item(0, 0)->textAlignment(), int(SmartTable::start_alignment()));
    EXPECT_TRUE(SmartTable::start_alignment() & Qt::AlignAbsolute);
    // Only the right-align bit depends on the language: set when i18n reports right-to-left, clear
    // otherwise.
    EXPECT_EQ(bool(SmartTable::start_alignment() & Qt::AlignRight), i18n::is_rtl());

    t.clear_rows();
    EXPECT_EQ(t.rowCount(), 0);
}

// A SmartTable is a read-only list: no editing, whole-row single selection, no row numbers.
TEST(SmartTable, ReadOnlySingleRowSelection) {
    SmartTable t({QStringLiteral("a")});
    EXPECT_EQ(t.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(t.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(t.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(t.verticalHeader()->isVisible());
    EXPECT_EQ(t.horizontalHeader()->minimumSectionSize(), SmartTable::MIN_COLUMN_WIDTH);
    // Fitting measures at most FIT_SAMPLE_ROWS rows per column, which keeps a fit cheap on long
    // tables.
    EXPECT_EQ(t.horizontalHeader()->resizeContentsPrecision(), SmartTable::FIT_SAMPLE_ROWS);
}

TEST(SmartTable, SelectRowWorksInBothDirections) {
    // Right-to-left mirrors the header geometry, so row selection is checked under both directions
    // with a stretched first column.
    for (Qt::LayoutDirection dir : {Qt::RightToLeft, Qt::LeftToRight}) {
        SmartTable t({QStringLiteral("a"), QStringLiteral("b")});
        t.setLayoutDirection(dir);
        t.stretch_col(0);
        for (int i = 0; i < 4; ++i) t.add_row({QStringLiteral("r%1").arg(i), QStringLiteral("x")});
        t.resize(500, 300);
        t.show();
        settle();
        t.selectRow(2);
        EXPECT_EQ(t.currentRow(), 2) << dir;
        ASSERT_EQ(t.selectionModel()->selectedRows().size(), 1) << dir;
        EXPECT_EQ(t.selectionModel()->selectedRows()[0].row(), 2);
        // Selecting row 1 replaces row 2, so the selection still holds one row.
        t.selectRow(1);  // single selection: the previous row is let go
        EXPECT_EQ(t.selectionModel()->selectedRows().size(), 1);
        // A row past the end is ignored and the current row stays at 1.
        t.selectRow(99);
        EXPECT_EQ(t.currentRow(), 1);
    }
}

TEST(SmartTable, BulkFillIsFittedOnceOnTheNextPass) {
    SmartTable t({QStringLiteral("name"), QStringLiteral("code")});
    t.resize(800, 400);
    t.show();
    settle();
    // The spy starts after the first settle, so any fit caused by show() is not counted.
    QSignalSpy fitted(&t, &SmartTable::columns_fitted);

    t.populate_start();
    EXPECT_FALSE(t.updatesEnabled());
    for (int i = 0; i < 500; ++i)
        t.add_row({QStringLiteral("product %1").arg(i), QString(30, u'x')});
    t.populate_end();
    EXPECT_TRUE(t.updatesEnabled());
    // populate_start turns updates off and populate_end only schedules the fit; 500 add_row calls
    // end in one columns_fitted signal after the event loop runs.
    EXPECT_EQ(fitted.count(), 0);  // nothing measured while filling
    settle();
    EXPECT_EQ(fitted.count(), 1);
    // Thirty 'x' characters need more than 100 pixels, so column 1 was really measured rather than
    // left at its default.
    EXPECT_GT(t.columnWidth(1), 100);

    // A refill empties the table first.
    t.populate_start();
    // populate_start clears the old rows, so a refill never appends to stale data.
    EXPECT_EQ(t.rowCount(), 0);
    t.populate_end();
}

TEST(SmartTable, LongTextIsCappedAndReadableInTheTooltip) {
    SmartTable t({QStringLiteral("a"), QStringLiteral("b")});
    t.resize(1200, 400);
    t.show();
    const QString longer(120, u'W');
    t.add_row({longer, QStringLiteral("x")});
    // Guard: the text must be wider than the cap, or the next check would prove nothing.
    ASSERT_GT(QFontMetrics(t.font()).horizontalAdvance(longer), SmartTable::MAX_COLUMN_WIDTH);
    settle();
    // The column stops at MAX_COLUMN_WIDTH even with 1200 pixels available, and the tooltip still
    // carries all 120 characters.
    EXPECT_EQ(t.columnWidth(0), SmartTable::MAX_COLUMN_WIDTH);
    EXPECT_EQ(t.item(0, 0)->toolTip(), longer);
}

TEST(SmartTable, FittingWidensForTitlesAndCellWidgetsButNeverNarrows) {
    SmartTable t({QStringLiteral("a very long column title here"), QStringLiteral("b"),
                  QStringLiteral("c")});
    t.resize(1200, 400);
    t.show();
    t.add_row({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    auto* button = new QPushButton(QStringLiteral("a wide button inside a cell"));
    t.setCellWidget(0, 1, button);
    t.setColumnWidth(2, 300);
    // fit_columns runs at once when called directly, so no settle is needed before the checks.
    t.fit_columns();

    const QFontMetrics header(t.horizontalHeader()->font());
    // A title wider than its cells sets the width: the header text plus 16 pixels of room.
    EXPECT_GE(t.columnWidth(0),
              header.horizontalAdvance(QStringLiteral("a very long column title here")) + 16);
    // A widget placed in a cell counts by its size hint, not by the empty item text under it.
    EXPECT_GE(t.columnWidth(1), button->sizeHint().width());
    EXPECT_EQ(t.columnWidth(2), 300);  // wider than needed: left alone
}

// Seven columns at 700 pixels wide: six date columns fitted to their text leave too little for the
// stretched name column.
TEST(SmartTable, SqueezedStretchColumnTurnsInteractiveAndScrolls) {
    QStringList cols{QStringLiteral("name")};
    for (int i = 0; i < 6; ++i) cols << QStringLiteral("date %1").arg(i);
    SmartTable t(cols);
    t.stretch_col(0);
    t.resize(700, 400);
    t.show();
    settle();
    for (int r = 0; r < 5; ++r) {
        QStringList values{QStringLiteral("customer %1").arg(r)};
        for (int i = 0; i < 6; ++i) values << QStringLiteral("2024-06-15  10:30");
        t.add_row(values);
    }
    settle();
    QList<int> before;
    for (int c = 1; c < 7; ++c) before << t.columnWidth(c);

    int dates = 0;
    for (int c = 1; c < 7; ++c) dates += t.columnWidth(c);
    // Precondition: the date columns plus STRETCH_RESERVE exceed the viewport, which is the case
    // that forces the switch.
    ASSERT_GT(dates + SmartTable::STRETCH_RESERVE, t.viewport()->width());
    EXPECT_EQ(t.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    // Instead of squeezing to nothing, the name column turns Interactive and is held at
    // STRETCH_RESERVE.
    EXPECT_EQ(t.columnWidth(0), SmartTable::STRETCH_RESERVE);
    settle();
    // The extra width becomes horizontal scrolling once layout has run in the next settle.
    EXPECT_GT(t.horizontalScrollBar()->maximum(), 0);

    // A second fit narrows nothing.
    t.fit_columns();
    // A refit keeps every date column at its earlier width and does not restore stretching to the
    // name column.
    for (int c = 1; c < 7; ++c) EXPECT_EQ(t.columnWidth(c), before[c - 1]);
    EXPECT_EQ(t.columnWidth(0), SmartTable::STRETCH_RESERVE);
}

// Changing the style sheet alone must trigger a new fit; no rows are added or changed.
TEST(SmartTable, ANewStyleSheetFitsAgain) {
    SmartTable t({QStringLiteral("a"), QStringLiteral("b")});
    t.resize(1000, 400);
    t.show();
    t.add_row({QStringLiteral("2024-06-15  10:30"), QStringLiteral("x")});
    settle();
    const int before = t.columnWidth(0);
    // A theme with larger cell padding and type: the cells need more room now.
    t.setStyleSheet(
        QStringLiteral("QTableWidget { font-size: 22px; } "
                       "QTableWidget::item { padding: 8px 40px; }"));
    settle();
    // With 22px type and 40px side padding the date text needs more room, so column 0 widens.
    EXPECT_GT(t.columnWidth(0), before);
}

// At 900 pixels two short columns fit easily, so the name column keeps Stretch.
TEST(SmartTable, RoomyStretchColumnKeepsStretching) {
    SmartTable t({QStringLiteral("name"), QStringLiteral("qty")});
    t.stretch_col(0);
    t.resize(900, 400);
    t.show();
    t.add_row({QStringLiteral("tea"), QStringLiteral("3")});
    settle();
    EXPECT_EQ(t.horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
}

}  // namespace
