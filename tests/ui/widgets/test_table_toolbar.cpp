// TableToolbar: the in-place search, the count and printing the rows shown.

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"

#include "support/test_shop.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Same helper as in the table tests: a few passes so deferred fitting and refiltering both finish.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Turns the toolbar's visible row indices into first-column text, in the order visible_rows
// returns them.
QStringList shown_names(const TableToolbar& bar, const SmartTable& t) {
    QStringList out;
    for (int r : bar.visible_rows()) out << t.item(r, 0)->text();
    return out;
}

// table is declared before bar, so it is built first and outlives the toolbar that keeps a pointer
// to it.
struct Fixture {
    SmartTable table{
        {QStringLiteral("الاسم"), QStringLiteral("المدينة"), QStringLiteral("ملاحظة")}};
    TableToolbar bar{&table, QStringLiteral("العملاء")};
    Fixture() {
        table.add_row(
            {QStringLiteral("أحمد علي"), QStringLiteral("طرابلس"), QStringLiteral("مدرسه")});
        table.add_row({QStringLiteral("Sara"), QStringLiteral("Benghazi"), QString()});
        table.add_row({QStringLiteral("مُحَمَّد"), QStringLiteral("مصراتة"), QStringLiteral("نقدا")});
        table.add_row({QStringLiteral("إيمان"), QStringLiteral("طرابلس"), QStringLiteral("آجل")});
        // Lets any deferred filtering from the four add_row calls finish before a test starts
        // searching.
        settle();
    }
    // Setting the search text filters straight away; the tests check right after it with no
    // settle.
    void search(const QString& text) { bar.search()->setText(text); }
};

TEST(TableToolbar, SearchFoldsLettersMarksAndCase) {
    Fixture f;
    struct Case {
        QString query;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("احمد"), {QStringLiteral("أحمد علي")}},
        {QStringLiteral("مدرسة"), {QStringLiteral("أحمد علي")}},  // ة finds ه
        {QStringLiteral("محمد"), {QStringLiteral("مُحَمَّد")}},       // marks ignored
        {QStringLiteral("SARA"), {QStringLiteral("Sara")}},
        {QStringLiteral("  "),
         {QStringLiteral("أحمد علي"), QStringLiteral("Sara"), QStringLiteral("مُحَمَّد"),
          QStringLiteral("إيمان")}},
        // Every word must occur, in any cells and any order.
        {QStringLiteral("طرابلس ايمان"), {QStringLiteral("إيمان")}},
        {QStringLiteral("ايمان بنغازي"), {}},
    };
    for (const Case& c : cases) {
        f.search(c.query);
        EXPECT_EQ(shown_names(f.bar, f.table), c.expected) << c.query.toStdString();
    }
}

TEST(TableToolbar, CountShowsOnlyWhileRowsAreHidden) {
    Fixture f;
    // With every row shown the count label stays empty rather than showing "4 / 4".
    EXPECT_TRUE(f.bar.count_label()->text().isEmpty());
    f.search(QStringLiteral("طرابلس"));
    // Two of four rows list Tripoli in the city column, shown as visible over total.
    EXPECT_EQ(f.bar.count_label()->text(), QStringLiteral("2 / 4"));
    f.search(QString());
    EXPECT_TRUE(f.bar.count_label()->text().isEmpty());
    EXPECT_EQ(f.bar.visible_rows().size(), 4);
}

// The search is set before the rows exist, so the filter must be applied again after each
// populate_end.
TEST(TableToolbar, RefillIsFilteredAgainOnTheNextPass) {
    SmartTable table({QStringLiteral("n")});
    TableToolbar bar(&table);
    bar.search()->setText(QStringLiteral("match"));
    table.populate_start();
    for (int i = 0; i < 10; ++i)
        table.add_row({i % 3 == 0 ? QStringLiteral("match %1").arg(i) : QStringLiteral("other")});
    table.populate_end();
    // Four of ten: 0, 3, 6, 9.
    settle();
    EXPECT_EQ(bar.count_label()->text(), QStringLiteral("4 / 10"));
    table.populate_start();
    for (int i = 0; i < 10; ++i)
        table.add_row({i < 3 ? QStringLiteral("match") : QStringLiteral("other")});
    table.populate_end();
    settle();
    // The second fill matches only rows 0 to 2; the old count of 4 must not survive the refill.
    EXPECT_EQ(bar.count_label()->text(), QStringLiteral("3 / 10"));
    EXPECT_EQ(bar.visible_rows(), (QList<int>{0, 1, 2}));
}

TEST(TableToolbar, ACellChangedInPlaceIsSearchedByItsNewText) {
    Fixture f;
    f.search(QStringLiteral("ليبيا"));
    EXPECT_TRUE(f.bar.visible_rows().isEmpty());
    // One cell is edited through the item itself and one through set_cell; the filter must find
    // both.
    f.table.item(1, 1)->setText(QStringLiteral("طرابلس - ليبيا"));
    f.table.set_cell(2, 2, QStringLiteral("ليبيا"));
    // The search text changes only by a trailing blank, which the word split ignores, so the
    // filter runs again on the edited cells.
    f.search(QStringLiteral("ليبيا "));
    EXPECT_EQ(f.bar.visible_rows(), (QList<int>{1, 2}));
}

TEST(TableToolbar, WithoutSearchOrPrintTheLineHasNeither) {
    SmartTable table({QStringLiteral("n")});
    // The two false flags leave out the search field and print button, so their accessors return
    // null; the count label is still made.
    TableToolbar bar(&table, QString(), false, false);
    EXPECT_EQ(bar.search(), nullptr);
    EXPECT_EQ(bar.print_button(), nullptr);
    EXPECT_EQ(bar.count_label()->objectName(), QStringLiteral("muted"));
}

class TablePrinting : public testsupport::ShopTest {
protected:
    // The printer hook is shared by every test, and a test's lambda may capture locals by
    // reference, so it is cleared before the next test.
    void TearDown() override {
        ui::set_table_printer({});
        testsupport::ShopTest::TearDown();
    }
};

TEST_F(TablePrinting, SendsTheVisibleRowsAndColumnsWithTheFilterNote) {
    // The store name and phone come from settings and are copied into each report.
    save_setting(QStringLiteral("store_name"), QStringLiteral("متجر النور"));
    save_setting(QStringLiteral("store_phone"), QStringLiteral("091"));
    Fixture f;
    // A hidden column is left out of both headers and rows.
    f.table.setColumnHidden(2, true);
    // The blanks around the query are trimmed in the report's note.
    f.search(QStringLiteral(" طرابلس "));
    std::vector<ui::TableReport> sent;
    ui::set_table_printer([&](const ui::TableReport& r, QWidget*) {
        sent.push_back(r);
        return ui::PrintOutcome{true, {}};
    });
    // MessageBoxSeam records boxes instead of showing them; a successful print must leave it
    // empty.
    ui::MessageBoxSeam boxes;
    f.bar.print_button()->click();

    ASSERT_EQ(sent.size(), 1u);
    const ui::TableReport& r = sent[0];
    EXPECT_EQ(r.headers, (QStringList{QStringLiteral("الاسم"), QStringLiteral("المدينة")}));
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.rows[0], (QStringList{QStringLiteral("أحمد علي"), QStringLiteral("طرابلس")}));
    EXPECT_EQ(r.title, QStringLiteral("العملاء"));
    EXPECT_EQ(r.note, i18n::tr("common.filter") + QStringLiteral(": طرابلس"));
    EXPECT_EQ(r.store_name, QStringLiteral("متجر النور"));
    EXPECT_EQ(r.store_phone, QStringLiteral("091"));
    EXPECT_TRUE(boxes.shown().empty());
}

// Four outcomes: a "cancelled" error shows nothing, any other error is shown with its text, no
// printer shows print_unavailable, and no visible rows shows no_data without calling the printer.
TEST_F(TablePrinting, FailuresAreToldCancelIsSilentNothingToPrintSaysSo) {
    Fixture f;
    ui::MessageBoxSeam boxes;

    ui::set_table_printer([](const ui::TableReport&, QWidget*) {
        return ui::PrintOutcome{false, "cancelled"};
    });
    f.bar.print_table();
    EXPECT_TRUE(boxes.shown().empty());

    ui::set_table_printer([](const ui::TableReport&, QWidget*) {
        return ui::PrintOutcome{false, "paper jam"};
    });
    f.bar.print_table();
    ASSERT_EQ(boxes.shown("alert").size(), 1u);
    EXPECT_TRUE(boxes.shown("alert")[0].message.contains(QStringLiteral("paper jam")));

    // No printer installed: said, not pretended.
    ui::set_table_printer({});
    // Cleared before each step, so a count of one belongs to that step alone.
    boxes.clear();
    f.bar.print_table();
    ASSERT_EQ(boxes.shown("alert").size(), 1u);
    EXPECT_TRUE(boxes.shown("alert")[0].message.contains(i18n::tr("common.print_unavailable")));

    boxes.clear();
    int calls = 0;
    ui::set_table_printer([&](const ui::TableReport&, QWidget*) {
        ++calls;
        return ui::PrintOutcome{true, {}};
    });
    f.search(QStringLiteral("nobody"));
    f.bar.print_table();
    // With every row filtered out the printer is never called.
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(boxes.shown("alert").size(), 1u);
    EXPECT_EQ(boxes.shown("alert")[0].message, i18n::tr("common.no_data"));
}

TEST_F(TablePrinting, RetranslateFollowsTheLanguage) {
    Fixture f;
    // The language is set for the whole program, so the test sets it back to Arabic before it
    // ends.
    i18n::set_language(QStringLiteral("en"));
    f.bar.retranslate();
    EXPECT_EQ(f.bar.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(f.bar.search()->placeholderText(), QStringLiteral("Search"));
    // The print button's label is the emoji, two spaces, then the translated word.
    EXPECT_EQ(f.bar.print_button()->text(), QStringLiteral("🖨  Print"));
    i18n::set_language(QStringLiteral("ar"));
    f.bar.retranslate();
    EXPECT_EQ(f.bar.layoutDirection(), Qt::RightToLeft);
}

}  // namespace
