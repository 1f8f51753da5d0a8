// The small shared widgets show the shop's text as typed: a product or
// customer name that looks like markup is not read as markup.

#include "ui/widgets/simple_widgets.h"

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A name someone typed that would turn bold, load a picture and hide a word
// if it were read as markup.
const QString kMarkup = QStringLiteral(
    "<b>Ali</b><img src=\"file:///etc/passwd\"><span style=\"display:none\">x</span>");

TEST(PlainLabels, TextFromTheShopIsShownAsTyped) {
    struct Case {
        const char* name;
        std::function<QLabel*(std::unique_ptr<QWidget>&)> make;
    };
    const Case cases[] = {
        {"brand logo",
         [](auto& keep) {
             auto* w = new BrandLogo(26, kMarkup, false);
             keep.reset(w);
             return w->text_label();
         }},
        {"stat card caption",
         [](auto& keep) {
             auto* w = new StatCard(kMarkup);
             keep.reset(w);
             return w->findChild<QLabel*>(QStringLiteral("stat_card_label"));
         }},
        {"stat card value",
         [](auto& keep) {
             auto* w = new StatCard(QStringLiteral("Sales"));
             keep.reset(w);
             w->set_value(kMarkup, QStringLiteral("sub"));
             return w->value_label();
         }},
        {"stat card sub-line",
         [](auto& keep) {
             auto* w = new StatCard(QStringLiteral("Sales"));
             keep.reset(w);
             w->set_value(QStringLiteral("3"), kMarkup);
             return w->sub_label();
         }},
        {"page title",
         [](auto& keep) {
             auto* w = new PageTitle(kMarkup, QStringLiteral("sub"));
             keep.reset(w);
             return w->title_label();
         }},
        {"page subtitle",
         [](auto& keep) {
             auto* w = new PageTitle(QStringLiteral("Title"), kMarkup);
             keep.reset(w);
             return w->subtitle_label();
         }},
        {"badge",
         [](auto& keep) {
             auto* w = new Badge(kMarkup);
             keep.reset(w);
             return static_cast<QLabel*>(w);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> keep;
        QLabel* label = c.make(keep);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), kMarkup);
        // Laid out as the characters typed, every tag takes room; read as
        // markup, only "Ali" would (a small fraction of that width).
        const int literal = label->fontMetrics().horizontalAdvance(kMarkup);
        EXPECT_GT(label->sizeHint().width(), literal * 3 / 4);
    }
}

}  // namespace
