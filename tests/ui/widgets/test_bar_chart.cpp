// BarChart: bars in reading order in both directions, heights to scale from a
// zero baseline, the bar under the pointer with its tooltip, labels thinned
// when they do not fit, and what is painted.

#include "ui/widgets/bar_chart.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

struct Chart {
    ui::BarChart chart;
    explicit Chart(Qt::LayoutDirection dir, QSize size = QSize(300, 200)) {
        chart.setLayoutDirection(dir);
        chart.resize(size);
    }
};

TEST(BarChart, BarsFollowTheReadingDirectionAndStandOnOneBaseline) {
    for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(dir == Qt::LeftToRight ? "ltr" : "rtl");
        Chart c(dir);
        c.chart.set_data({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                         {10, 20, 5});
        ASSERT_EQ(c.chart.count(), 3);
        const QRect a = c.chart.bar_rect(0), b = c.chart.bar_rect(1), cc = c.chart.bar_rect(2);
        if (dir == Qt::LeftToRight) {
            EXPECT_LT(a.center().x(), b.center().x());
            EXPECT_LT(b.center().x(), cc.center().x());
        } else {
            EXPECT_GT(a.center().x(), b.center().x());
            EXPECT_GT(b.center().x(), cc.center().x());
        }
        EXPECT_EQ(a.bottom(), b.bottom());
        EXPECT_EQ(b.bottom(), cc.bottom());
        // The tallest bar fills the plot; the others in proportion (to a pixel).
        EXPECT_NEAR(b.height(), 2 * a.height(), 1);
        EXPECT_NEAR(a.height(), 2 * cc.height(), 1);
        EXPECT_TRUE(c.chart.rect().contains(b));
        // Each bar is found under its own centre.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(c.chart.bar_at(c.chart.bar_rect(i).center()), i);
    }
}

TEST(BarChart, NegativeZeroAndBrokenValues) {
    Chart c(Qt::LeftToRight);
    c.chart.set_data({QStringLiteral("sold"), QStringLiteral("refunded"), QStringLiteral("none"),
                      QStringLiteral("nan")},
                     {30, -10, 0, std::numeric_limits<double>::quiet_NaN()});
    const QRect up = c.chart.bar_rect(0), down = c.chart.bar_rect(1);
    // A negative day hangs below the baseline the positive one stands on.
    EXPECT_EQ(down.top(), up.bottom() + 1);
    EXPECT_NEAR(up.height(), 3 * down.height(), 1);
    EXPECT_TRUE(c.chart.bar_rect(2).isEmpty());
    EXPECT_TRUE(c.chart.bar_rect(3).isEmpty());
    EXPECT_EQ(c.chart.bar(3).value, 0.0);
    // A zero day still answers under the pointer, in its own column (the
    // third of four equal columns across the plot, 6 px in from each side).
    const double column = (c.chart.width() - 12) / 4.0;
    EXPECT_EQ(c.chart.bar_at(QPoint(int(6 + 2.5 * column), up.bottom())), 2);
    EXPECT_EQ(c.chart.bar_at(QPoint(50, 0)), -1);  // above the plot
    EXPECT_EQ(c.chart.bar_rect(7), QRect());
    EXPECT_EQ(c.chart.bar_at(QPoint(-5, -5)), -1);

    // Lists of different lengths: the shorter decides; all-zero and empty charts paint.
    c.chart.set_data({QStringLiteral("x"), QStringLiteral("y")}, {0});
    EXPECT_EQ(c.chart.count(), 1);
    c.chart.set_empty_text(QStringLiteral("لا توجد مبيعات"));
    EXPECT_FALSE(c.chart.grab().isNull());
    c.chart.clear();
    EXPECT_EQ(c.chart.count(), 0);
    EXPECT_EQ(c.chart.bar_at(QPoint(150, 100)), -1);
    EXPECT_FALSE(c.chart.grab().isNull());
}

TEST(BarChart, TooltipsNameTheBarUnderThePointer) {
    Chart c(Qt::RightToLeft);
    c.chart.set_data({QStringLiteral("١٠:٠٠"), QStringLiteral("11:00")}, {12.5, 40},
                     {QString(), QStringLiteral("11:00 — 40.000 د.ل")});
    c.chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c.chart));
    EXPECT_EQ(c.chart.tooltip_text(0), QStringLiteral("١٠:٠٠: 12.5"));
    EXPECT_EQ(c.chart.tooltip_text(1), QStringLiteral("11:00 — 40.000 د.ل"));

    const auto hover = [&](int i) {
        const QPoint at = c.chart.bar_rect(i).center();
        QHelpEvent help(QEvent::ToolTip, at, c.chart.mapToGlobal(at));
        QApplication::sendEvent(&c.chart, &help);
    };
    hover(1);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("11:00 — 40.000 د.ل"));
    c.chart.set_value_format([](double v) { return QString::number(v, 'f', 3); });
    hover(0);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("١٠:٠٠: 12.500"));

    // Switched off: a hover over a bar asks for no tip of its own.
    c.chart.set_tooltips_enabled(false);
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    hover(1);
    EXPECT_TRUE(QToolTip::text().isEmpty() || !QToolTip::isVisible());

    QSignalSpy clicked(&c.chart, &ui::BarChart::bar_clicked);
    QTest::mouseClick(&c.chart, Qt::LeftButton, {}, c.chart.bar_rect(1).center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
}

TEST(BarChart, LabelsThinOutWhenTheyDoNotFit) {
    QStringList days;
    QList<double> values;
    for (int d = 1; d <= 30; ++d) {
        days << QStringLiteral("%1/12").arg(d, 2, 10, QLatin1Char('0'));
        values << d;
    }
    Chart narrow(Qt::LeftToRight, QSize(220, 160));
    narrow.chart.set_data(days, values);
    const QList<int> few = narrow.chart.shown_labels();
    ASSERT_GE(few.size(), 2);
    EXPECT_LT(few.size(), 30);
    EXPECT_EQ(few.first(), 0);
    const int step = few.at(1) - few.at(0);
    for (int i = 1; i < few.size(); ++i) EXPECT_EQ(few.at(i) - few.at(i - 1), step);

    Chart wide(Qt::LeftToRight, QSize(3000, 160));
    wide.chart.set_data(days, values);
    EXPECT_EQ(wide.chart.shown_labels().size(), 30);
}

TEST(BarChart, PaintsTheBarsInTheirColourOnTheirSide) {
    for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        Chart c(dir);
        c.chart.set_bar_color(QColor(QStringLiteral("#10B981")));
        c.chart.set_data({QStringLiteral("a"), QStringLiteral("b")}, {50, 0});
        const QImage img = c.chart.grab().toImage();
        const QRect first = c.chart.bar_rect(0);
        const QPoint centre = first.center();
        EXPECT_EQ(img.pixelColor(centre).name(), QStringLiteral("#10b981"));
        EXPECT_EQ(dir == Qt::RightToLeft, centre.x() > c.chart.width() / 2);
        // Nothing drawn where the zero bar's column stands, above the baseline.
        const QPoint empty(c.chart.width() - centre.x(), centre.y());
        EXPECT_NE(img.pixelColor(empty).name(), QStringLiteral("#10b981"));
    }
}

}  // namespace
