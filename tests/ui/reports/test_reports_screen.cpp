// The reports screen driven as a manager would: the figures of the default
// month and of today (by hour) arriving from the worker thread, a refresh
// asked for while one runs, a section that cannot be read left as it was
// while the others fill, the workbook export (and its cancelling), and
// pictures in Arabic and English.
//
// Tripoli is two hours ahead of UTC; today is the local 15 June 2026.
//   S1 14T22:30Z (local 00:30): 2 tea (10, cost 4) + 1 sugar (25, cost 15) = 45 cash
//   S2 15T08:00Z (local 10:00): 1 sugar = 25 card; one sugar returned at 09:00Z
//   S0 2026-05-01: 1 salt (2, cost 1) — a slow mover since
// Today: 2 sales, revenue 70, refunds 25, net 45, cost 38 − 15 = 23, profit 22,
// margin 48.9 %.

#include "modules/pos/pos_test_util.h"

#include "core/i18n/i18n.h"
#include "modules/debts/debts.h"
#include "modules/spreadsheet/xlsx_reader.h"
#include "support/people.h"
#include "support/ui/shots.h"
#include "ui/reports/reports_screen.h"
#include "ui/sale_docs/invoices_tab.h"
#include "ui/spreadsheet/background.h"
#include "ui/widgets/bar_chart.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

using namespace postest;

const QString kMain = QStringLiteral("00000000-0000-0000-0000-000000000001");

QString sell_at(const char* utc, const QList<pos::CartLine>& cart, const QList<PaymentLine>& pays) {
    const PinnedClock at(QString::fromLatin1(utc));
    return pos::create_sale(cart, pays).uuid;
}

QStringList row_of(SmartTable* t, int row) {
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << (t->item(row, c) ? t->item(row, c)->text() : QString());
    return out;
}

class ReportsScreenTest : public SaleTest {
protected:
    void SetUp() override {
        SaleTest::SetUp();
        i18n::set_language(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
        testsupport::login_as(QStringLiteral("manager"), kMain);
        tea = stocked(QStringLiteral("Tea"), "100", "10", "4");
        sugar = stocked(QStringLiteral("Sugar"), "50", "25", "15");
        salt = stocked(QStringLiteral("Salt"), "30", "2", "1");
        sell_at("2026-05-01T09:00:00", {line(salt, "1", "2")}, {pay("cash", "2")});
        sell_at("2026-06-14T22:30:00", {line(tea, "2", "10"), line(sugar, "1", "25")},
                {pay("cash", "45")});
        const QString s2 =
            sell_at("2026-06-15T08:00:00", {line(sugar, "1", "25")}, {pay("card", "25")});
        {
            const PinnedClock at(QStringLiteral("2026-06-15T09:00:00"));
            const QString item =
                db::get_connection()
                    .scalar(QStringLiteral("SELECT uuid FROM sale_items WHERE sale_uuid = ?"), {s2})
                    .toString();
            pos::create_return(s2, {{item, q("1")}});
        }
        debts::create_debt({.party_name = QStringLiteral("Salem"), .amount = m("80")});
        today.emplace(QStringLiteral("2026-06-15T10:00:00"));
    }
    void TearDown() override {
        screen.reset();
        today.reset();
        i18n::set_language(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        SaleTest::TearDown();
    }

    // Shows the screen and waits for the figures its first refresh reads.
    ReportsScreen& shown() {
        screen = std::make_unique<ReportsScreen>();
        screen->resize(1280, 860);
        QSignalSpy loaded(screen.get(), &ReportsScreen::loaded);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        screen->refresh();  // what the main window does when it shows a screen
        EXPECT_TRUE(loaded.wait(20000));
        return *screen;
    }
    // Runs `action` and waits until the figures it asked for are on screen.
    void and_wait(const std::function<void()>& action) {
        QSignalSpy loaded(screen.get(), &ReportsScreen::loaded);
        action();
        EXPECT_TRUE(screen->is_loading());
        EXPECT_TRUE(loaded.wait(20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->is_loading(); }, 20000));
    }

    const testsupport::LocalZone zone{"Africa/Tripoli"};
    std::optional<PinnedClock> today;
    std::unique_ptr<ReportsScreen> screen;
    QString tea, sugar, salt;
};

TEST_F(ReportsScreenTest, TheMonthOnShowAndTodayByHour) {
    ReportsScreen& s = shown();
    EXPECT_EQ(s.from_date()->date(), QDate(2026, 5, 16));
    EXPECT_EQ(s.to_date()->date(), QDate(2026, 6, 15));
    EXPECT_EQ(s.card(QStringLiteral("revenue"))->value_label()->text(),
              QStringLiteral("70.000 LYD"));
    EXPECT_EQ(s.card(QStringLiteral("sales"))->value_label()->text(), QStringLiteral("2"));
    EXPECT_EQ(s.card(QStringLiteral("returns"))->value_label()->text(),
              QStringLiteral("25.000 LYD"));
    EXPECT_EQ(s.card(QStringLiteral("profit"))->value_label()->text(),
              QStringLiteral("22.000 LYD"));
    EXPECT_EQ(s.card(QStringLiteral("margin"))->value_label()->text(), QStringLiteral("48.9%"));

    SmartTable* best = s.table(QStringLiteral("best"));
    ASSERT_EQ(best->rowCount(), 2);
    EXPECT_EQ(row_of(best, 0), (QStringList{"Tea", "2", "20.000", "8.000", "12.000"}));
    EXPECT_EQ(row_of(best, 1), (QStringList{"Sugar", "1", "25.000", "15.000", "10.000"}));
    // The net-profit cards add up the same best sellers: 45 − 23 = 22, 48.9 %.
    EXPECT_EQ(s.card(QStringLiteral("net_profit"))->value_label()->text(),
              QStringLiteral("22.000 LYD"));
    EXPECT_EQ(row_of(s.table(QStringLiteral("net")), 0).last(), QStringLiteral("60.0%"));
    EXPECT_EQ(row_of(s.table(QStringLiteral("methods")), 0),
              (QStringList{QStringLiteral("نقد"), "1", "45.000"}));
    EXPECT_EQ(row_of(s.table(QStringLiteral("branches")), 0).mid(1), (QStringList{"2", "70.000"}));
    // Salt last sold on 1 May: 45 days ago; 29 left in stock at cost 1.
    SmartTable* slow = s.table(QStringLiteral("slow"));
    ASSERT_EQ(slow->rowCount(), 1);
    EXPECT_EQ(row_of(slow, 0), (QStringList{"Salt", "29", "01/05/2026", "45 days", "29.000 LYD"}));
    EXPECT_EQ(row_of(s.table(QStringLiteral("debts")), 0).mid(0, 2),
              (QStringList{"Salem", "Customer"}));
    EXPECT_EQ(s.card(QStringLiteral("debt_customers"))->value_label()->text(),
              QStringLiteral("80.000 LYD"));
    EXPECT_EQ(s.card(QStringLiteral("stock_products"))->value_label()->text(), QStringLiteral("3"));
    EXPECT_EQ(s.table(QStringLiteral("expiry")), nullptr);  // lots are off

    // A 31-day range charts its last 30 days, the local 15th holding S1 and S2.
    ASSERT_EQ(s.chart()->count(), 30);
    EXPECT_EQ(s.chart()->bar(29).label, QStringLiteral("15/06"));
    EXPECT_EQ(s.chart()->bar(29).value, 70.0);
    EXPECT_EQ(s.chart()->bar(28).value, 0.0);
    EXPECT_EQ(s.chart_title()->text(), QStringLiteral("Sales by day"));
    EXPECT_EQ(s.invoices()->from_date()->date(), QDate(2026, 5, 16));

    // Today alone: by hour, S1 at 00:30 local and S2 at 10:00.
    and_wait([&] { QTest::mouseClick(s.quick_button(0), Qt::LeftButton); });
    EXPECT_EQ(s.from_date()->date(), QDate(2026, 6, 15));
    ASSERT_EQ(s.chart()->count(), 24);
    EXPECT_EQ(s.chart()->bar(0).value, 45.0);
    EXPECT_EQ(s.chart()->bar(10).value, 25.0);
    EXPECT_EQ(s.chart()->bar(10).tooltip,
              QStringLiteral("15/06/2026  10:00 — 1 invoices — 25.000 LYD"));
    EXPECT_EQ(s.chart_title()->text(), QStringLiteral("Sales by hour"));
    EXPECT_EQ(s.table(QStringLiteral("slow"))->rowCount(), 1);
    EXPECT_EQ(s.invoices()->to_date()->date(), QDate(2026, 6, 15));

    // Seven days back: the salt sale of May drops out of the cards' range.
    and_wait([&] { QTest::mouseClick(s.quick_button(7), Qt::LeftButton); });
    EXPECT_EQ(s.from_date()->date(), QDate(2026, 6, 8));
    EXPECT_EQ(s.chart()->count(), 8);
}

TEST_F(ReportsScreenTest, ARefreshDuringALoadRunsOnceMoreAndAFailingSectionKeepsItsRows) {
    ReportsScreen& s = shown();
    ASSERT_EQ(s.table(QStringLiteral("debts"))->rowCount(), 1);

    // The debts can no longer be read; a new sale comes in; two refreshes
    // while the first still runs give one more load, with the new sale.
    db::get_connection().exec_script(QStringLiteral("ALTER TABLE debts RENAME TO debts_gone"));
    sell_at("2026-06-15T09:30:00", {line(tea, "1", "10")}, {pay("cash", "10")});
    QSignalSpy loaded(&s, &ReportsScreen::loaded);
    s.refresh();
    s.refresh();
    QTest::mouseClick(s.refresh_button(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return loaded.count() == 2 && !s.is_loading(); }, 20000));
    QTest::qWait(200);
    EXPECT_EQ(loaded.count(), 2);
    EXPECT_EQ(s.card(QStringLiteral("revenue"))->value_label()->text(),
              QStringLiteral("80.000 LYD"));
    EXPECT_EQ(s.table(QStringLiteral("debts"))->rowCount(), 1);  // as it was
    EXPECT_EQ(s.card(QStringLiteral("debt_customers"))->value_label()->text(),
              QStringLiteral("80.000 LYD"));
}

TEST_F(ReportsScreenTest, ExportsTheWorkbookOrNothingWhenCancelled) {
    ReportsScreen& s = shown();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("month.xlsx"));
    ui::MessageBoxSeam boxes;
    spreadsheet_ui::FileChoiceSeam files;

    files.answer(QString());  // cancelled
    QTest::mouseClick(s.export_button(), Qt::LeftButton);
    EXPECT_EQ(files.suggested(), QStringList{QStringLiteral("report_2026-05-16.xlsx")});
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    files.answer(path);
    QTest::mouseClick(s.export_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown("info").size(), 1u);
    EXPECT_EQ(boxes.shown("info")[0].message, QStringLiteral("✅  Exported to ") + path);
    spreadsheet::XlsxReader book(path);
    EXPECT_EQ(book.sheet_names(),
              (QStringList{"Best sellers", "Net profit", "Cashier performance", "Debts"}));

    // A folder that cannot be written: the failure is shown.
    boxes.clear();
    files.answer(dir.filePath(QStringLiteral("month.xlsx/inside.xlsx")));
    QTest::mouseClick(s.export_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown("alert").size(), 1u);
    EXPECT_TRUE(boxes.shown("alert")[0].message.startsWith(QStringLiteral("The export failed: ")));
}

TEST_F(ReportsScreenTest, Pictures) {
    shots::Camera camera;
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        shots::Camera::language(lang);
        ReportsScreen& s = shown();
        s.tabs()->setCurrentIndex(1);
        camera.take(s, QStringLiteral("reports_best_") + QLatin1String(lang), QSize(1280, 860));
        and_wait([&] { QTest::mouseClick(s.quick_button(0), Qt::LeftButton); });
        s.tabs()->setCurrentIndex(2);
        camera.take(s, QStringLiteral("reports_today_") + QLatin1String(lang), QSize(1280, 860));
        s.tabs()->setCurrentIndex(7);
        camera.take(s, QStringLiteral("reports_debts_") + QLatin1String(lang), QSize(1280, 860));
        screen.reset();
    }
}

}  // namespace
