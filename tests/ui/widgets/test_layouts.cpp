// Sizing helpers, the flow layout, lazily built tabs and the brand logo.

#include "core/config.h"
#include "core/i18n/i18n.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/lazy_tabs.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/sizing.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Where a widget has text, the pinned width works as a floor: 55 is too narrow for this label, so
// width grows to the size hint while minimum and maximum stay equal. A textless frame keeps the
// exact size.
TEST(Sizing, FixedSizesAreFloorsForTextAndExactWithout) {
    QPushButton apply(QStringLiteral("تطبيق مع نص أطول قليلاً"));
    ui::pin_size(&apply, 55, 0);
    EXPECT_GE(apply.width(), apply.sizeHint().width());
    EXPECT_GT(apply.minimumWidth(), 55);
    EXPECT_EQ(apply.minimumWidth(), apply.maximumWidth());

    QFrame divider;
    ui::pin_size(&divider, 0, 1);
    EXPECT_EQ(divider.minimumHeight(), 1);
    EXPECT_EQ(divider.maximumHeight(), 1);

    // A generous width is kept as given.
    QPushButton ok(QStringLiteral("OK"));
    // A width larger than the text needs, such as 300 for "OK", is kept as given.
    ui::pin_size(&ok, 300, 0);
    EXPECT_EQ(ok.maximumWidth(), 300);
}

TEST(Sizing, PinRowGivesTheRowOneHeight) {
    QPushButton a(QStringLiteral("a"));
    QPushButton b(QStringLiteral("b\nsecond line"));
    // The returned height is shared by every widget in the row and is at least the two-line
    // button's hint, so the one-line button is stretched to match.
    const int h = ui::pin_row({&a, &b}, 10);
    EXPECT_GE(h, b.sizeHint().height());
    EXPECT_EQ(a.height(), h);
    EXPECT_EQ(b.maximumHeight(), h);
}

TEST(Sizing, FitRowFromCellWidgets) {
    QTableWidget t(2, 2);
    auto* tall = new QPushButton(QStringLiteral("x\ny\nz"));
    t.setCellWidget(0, 1, tall);
    // Here the row height is max(minimum, tallest cell widget's hint + 8). A row with no cell
    // widget gets exactly the minimum, and that height is applied to the table.
    EXPECT_EQ(ui::fit_row(&t, 0, 20, 8), std::max(20, tall->sizeHint().height() + 8));
    EXPECT_EQ(ui::fit_row(&t, 1, 63), 63);  // no cell widget: the minimum
    EXPECT_EQ(t.rowHeight(1), 63);
}

TEST(Sizing, UnclipGrowsFixedDimensionsThatCutText) {
    QWidget root;
    auto* clipped =
        new QPushButton(QStringLiteral("a label much longer than twenty pixels"), &root);
    clipped->setFixedSize(20, 5);
    auto* line = new QFrame(&root);  // no text: stays as fixed
    line->setFixedSize(300, 1);
    EXPECT_EQ(ui::unclip(&root), 2);
    EXPECT_GE(clipped->width(), clipped->sizeHint().width());
    EXPECT_GE(clipped->height(), clipped->sizeHint().height());
    EXPECT_EQ(line->height(), 1);
    // A second pass over the already grown tree reports 0 changes, so repeating `unclip` is
    // harmless.
    EXPECT_EQ(ui::unclip(&root), 0);
}

TEST(Sizing, MinimumIsClampedToTheScreenLessChrome) {
    struct Case {
        QSize requested, available, chrome, expected;
    };
    // First case: 1366×728 less chrome 8×31 leaves 1358×697, so the 720 height is cut to 697 and
    // the width kept. Third case: 292×168 is left, which is under the 320×240 floor, so the floor
    // wins.
    const std::vector<Case> cases = {
        {{1280, 720}, {1366, 728}, {8, 31}, {1280, 697}},
        {{1280, 720}, {1920, 1040}, {8, 32}, {1280, 720}},
        {{1280, 720}, {300, 200}, {8, 32}, {320, 240}},  // never below 320 × 240
        {{200, 100}, {300, 200}, {8, 32}, {200, 100}},   // a small request stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::minimum_within(c.requested, c.available, c.chrome), c.expected);

    const QSize chrome = ui::window_chrome();
    EXPECT_GE(chrome.width(), 8);
    EXPECT_GE(chrome.height(), 32);
    QWidget w;
    ui::set_minimum_within_screen(&w, 1280, 720);
    const QSize avail = QGuiApplication::primaryScreen()->availableSize();
    // `set_minimum_within_screen` gives the same result as `minimum_within` applied to the primary
    // screen's available size and the measured chrome.
    EXPECT_EQ(w.minimumSize(), ui::minimum_within({1280, 720}, avail, chrome));
}

// A widget of a fixed size hint for placing in the flow layout.
class Box : public QWidget {
public:
    // Both hints return the same fixed size, so every layout position in the flow tests can be
    // computed exactly.
    Box(int w, int h) : hint_(w, h) {}
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return hint_; }

private:
    QSize hint_;
};

TEST(FlowLayout, RightToLeftStartsAtTheRightEdgeAndWraps) {
    QWidget host;
    host.setLayoutDirection(Qt::RightToLeft);
    // The arguments give a margin of 2 and spacing of 6: a 250-wide host leaves x 2..247 for
    // items.
    auto* flow = new FlowLayout(&host, 2, 6);
    auto* a = new Box(100, 30);
    auto* b = new Box(100, 40);
    auto* c = new Box(100, 30);
    flow->addWidget(a);
    flow->addWidget(b);
    flow->addWidget(c);
    flow->setGeometry(QRect(0, 0, 250, 200));
    // Area 2..247 (inclusive); first item ends just before the right edge.
    EXPECT_EQ(a->geometry(), QRect(247 - 100, 2, 100, 30));
    // b sits at 247−100−6−100 = 41. c would need x = 41−6−100 = −65, which is below the left
    // margin, so it wraps.
    EXPECT_EQ(b->geometry().x(), 247 - 100 - 6 - 100);
    // The third does not fit: a new row under the tallest of the first.
    EXPECT_EQ(c->geometry(), QRect(247 - 100, 2 + 40 + 6, 100, 30));
    // 2 margin + 40 (tallest item in row one) + 6 spacing + 30 + 2 margin = 80.
    EXPECT_EQ(flow->heightForWidth(250), 2 + 40 + 6 + 30 + 2);
}

TEST(FlowLayout, LeftToRightAndOneWideItem) {
    QWidget host;
    host.setLayoutDirection(Qt::LeftToRight);
    auto* flow = new FlowLayout(&host, 0, 4);
    auto* wide = new Box(500, 20);
    auto* small = new Box(50, 20);
    flow->addWidget(wide);
    flow->addWidget(small);
    flow->setGeometry(QRect(0, 0, 200, 100));
    // An item wider than the whole area is still placed at the row's start rather than dropped.
    // The next item begins a new row 20 + 4 spacing lower.
    EXPECT_EQ(wide->geometry(), QRect(0, 0, 500, 20));  // overflows, alone on its row
    EXPECT_EQ(small->geometry(), QRect(0, 24, 50, 20));
}

TEST(FlowLayout, OneRowModePansInsteadOfWrapping) {
    QWidget host;
    auto* flow = new FlowLayout(&host, 2, 6);
    flow->addWidget(new Box(100, 30));
    flow->addWidget(new Box(80, 44));
    EXPECT_TRUE(flow->hasHeightForWidth());
    // When wrapping, the minimum is the widest item (100) and tallest item (44), each plus the 2+2
    // margins.
    EXPECT_EQ(flow->minimumSize(), QSize(100 + 4, 44 + 4));
    flow->set_wrap(false);
    EXPECT_FALSE(flow->wrap());
    EXPECT_FALSE(flow->hasHeightForWidth());
    // Without wrapping, the hint and the minimum are the whole row: 100 + 80 + 6 spacing + 4
    // margin by the tallest height.
    const QSize row(100 + 80 + 6 + 4, 44 + 4);
    EXPECT_EQ(flow->sizeHint(), row);
    EXPECT_EQ(flow->minimumSize(), row);
    flow->setGeometry(QRect(0, 0, 120, 100));
    // Even at 120 wide, narrower than the 190 row, the second item stays on the first row.
    EXPECT_EQ(flow->itemAt(1)->geometry().y(), 2);  // still the first row
}

TEST(LazyTabs, BuiltOnceLoadedEveryTime) {
    QTabWidget tabs;
    int built = 0;
    int loaded = 0;
    const int lazy = ui::add_lazy_tab(
        &tabs,
        [&] {
            ++built;
            return new QPushButton(QStringLiteral("contents"));
        },
        QStringLiteral("lazy"), [&] { ++loaded; });
    const int plain = tabs.addTab(new QWidget, QStringLiteral("plain"));
    const int no_loader = ui::add_lazy_tab(
        &tabs, [] { return new QWidget; }, QStringLiteral("no loader"));
    // Adding a lazy tab does not call its builder.
    EXPECT_EQ(built, 0);

    ui::ensure_tab_built(&tabs, lazy);
    ui::ensure_tab_built(&tabs, lazy);
    // Two calls build once but run the loader twice, once per call.
    EXPECT_EQ(built, 1);
    EXPECT_EQ(loaded, 2);
    EXPECT_NE(tabs.widget(lazy)->findChild<QPushButton*>(), nullptr);

    // A plain tab, a lazy tab without a loader, and indexes −1 and 99 are all accepted without
    // failing.
    ui::ensure_tab_built(&tabs, plain);
    ui::ensure_tab_built(&tabs, no_loader);
    ui::ensure_tab_built(&tabs, -1);
    ui::ensure_tab_built(&tabs, 99);
    // The holder the lazy contents are placed in has zero contents margins.
    EXPECT_EQ(tabs.widget(lazy)->layout()->contentsMargins(), QMargins());
}

TEST(LazyTabs, ABuilderThatOpensItsOwnTabBuildsOnce) {
    QTabWidget tabs;
    int built = 0;
    int index = -1;
    // `index` is captured by reference and only assigned once `add_lazy_tab` returns, which works
    // because the builder does not run before then.
    index = ui::add_lazy_tab(
        &tabs,
        [&] {
            ++built;
            // This nested request for the tab being built does not start a second build.
            ui::ensure_tab_built(&tabs, index);
            return new QWidget;
        },
        QStringLiteral("t"));
    ui::ensure_tab_built(&tabs, index);
    EXPECT_EQ(built, 1);
}

TEST(BrandLogo, ShipsWithTheApplicationIcon) {
    // The default logo depends on the icon file existing at the configured path.
    ASSERT_TRUE(QFileInfo::exists(config::paths().icon_file));
    BrandLogo logo;
    ASSERT_NE(logo.icon_label(), nullptr);
    // The default logo shows a 26×26 icon whose pixmap is loaded.
    EXPECT_EQ(logo.icon_label()->size(), QSize(26, 26));
    EXPECT_FALSE(logo.icon_label()->pixmap().isNull());
    EXPECT_EQ(logo.text_label()->text(), QStringLiteral("Davo"));
}

TEST(BrandLogo, TextAloneWithoutIconAndSizedAtLeastSixteen) {
    // A requested size of 10 is raised to a 16px font, and `false` leaves the logo with no icon
    // label.
    BrandLogo small(10, QStringLiteral("Davo"), false);
    EXPECT_EQ(small.icon_label(), nullptr);
    EXPECT_EQ(small.text_label()->objectName(), QStringLiteral("brand_text"));
    EXPECT_TRUE(small.text_label()->styleSheet().contains(QStringLiteral("font-size:16px")));
    BrandLogo big(40, QStringLiteral("Davo"), false);
    EXPECT_TRUE(big.text_label()->styleSheet().contains(QStringLiteral("font-size:40px")));
}

TEST(SimpleWidgets, ObjectNamesForTheStyleSheet) {
    // The object names asserted here are the hooks the style sheet targets.
    StatCard card(QStringLiteral("sales"));
    EXPECT_EQ(card.objectName(), QStringLiteral("stat_card"));
    // The card shows a dash until `set_amount` is called. The amount is then written with a
    // thousands separator, three decimals and the currency.
    EXPECT_EQ(card.value_label()->text(), QStringLiteral("—"));
    card.set_amount(1234.5, QStringLiteral("LYD"), QStringLiteral("today"));
    EXPECT_EQ(card.value_label()->text(), QStringLiteral("1,234.500 LYD"));
    EXPECT_EQ(card.sub_label()->text(), QStringLiteral("today"));

    SearchBar search;
    EXPECT_EQ(search.objectName(), QStringLiteral("search_bar"));
    EXPECT_EQ(search.placeholderText(), i18n::tr("common.search"));
    EXPECT_GE(search.minimumHeight(), 36);

    ToolbarRow row;
    QPushButton* b =
        row.add_button(QStringLiteral("حفظ التغييرات الآن"), QStringLiteral("btn_primary"), 20);
    EXPECT_EQ(b->objectName(), QStringLiteral("btn_primary"));
    EXPECT_GE(b->minimumHeight(), 36);
    EXPECT_GE(b->width(), b->sizeHint().width());

    PageTitle title(QStringLiteral("t"));
    EXPECT_EQ(title.subtitle_label(), nullptr);
    Divider line;
    EXPECT_EQ(line.maximumHeight(), 1);
    Badge badge(QStringLiteral("paid"), QStringLiteral("badge_green"));
    EXPECT_EQ(badge.objectName(), QStringLiteral("badge_green"));
}

}  // namespace
