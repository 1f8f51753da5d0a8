// The message boxes: the test seam, and the real boxes' default buttons.

#include "core/i18n/i18n.h"
#include "ui/widgets/message_box.h"

#include "support/test_shop.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxSeam, AnswersInOrderAndFallsBackToTheDefaultButton) {
    // Queued answers are consumed in order by `confirm` and `ask_print_format`. An empty format
    // string stands for a cancelled choice and comes back as `nullopt`.
    ui::MessageBoxSeam seam;
    seam.answer_yes();
    seam.answer_no();
    seam.answer_print_format(QStringLiteral("a4"));
    seam.answer_print_format(QString());

    EXPECT_TRUE(ui::confirm(nullptr, QStringLiteral("delete?")));
    EXPECT_FALSE(ui::confirm(nullptr, QStringLiteral("again?")));
    EXPECT_EQ(ui::ask_print_format(nullptr), std::optional<QString>(QStringLiteral("a4")));
    EXPECT_EQ(ui::ask_print_format(nullptr), std::nullopt);  // cancelled
    EXPECT_EQ(seam.pending_answers(), 0);
    // Nothing queued: what the default button gives.
    EXPECT_FALSE(ui::confirm(nullptr, QStringLiteral("unanswered")));
    EXPECT_EQ(ui::ask_print_format(nullptr), std::optional<QString>(QStringLiteral("thermal")));

    ui::alert(nullptr, QStringLiteral("bad"));
    ui::info(nullptr, QStringLiteral("saved"), QStringLiteral("title given"));
    // 4 answered boxes + 2 unanswered + alert + info = 8. Every box is recorded whether or not an
    // answer was queued.
    ASSERT_EQ(seam.shown().size(), 8u);
    EXPECT_EQ(seam.shown()[0].message, QStringLiteral("delete?"));
    EXPECT_EQ(seam.shown("alert").at(0).message, QStringLiteral("bad"));
    EXPECT_EQ(seam.shown("info").at(0).title, QStringLiteral("title given"));
}

TEST(MessageBoxSeam, NestedSeamHandsBack) {
    // While the inner seam lives, boxes go to it. Once it is destroyed they go back to the outer
    // one, which never sees the inner confirm.
    ui::MessageBoxSeam outer;
    {
        ui::MessageBoxSeam inner;
        inner.answer_yes();
        EXPECT_TRUE(ui::confirm(nullptr, QStringLiteral("inner")));
        EXPECT_EQ(inner.shown().size(), 1u);
    }
    ui::alert(nullptr, QStringLiteral("outer"));
    ASSERT_EQ(outer.shown().size(), 1u);
    EXPECT_EQ(outer.shown()[0].message, QStringLiteral("outer"));
}

class MessageBoxes : public testsupport::ShopTest {
protected:
    // The tests below switch language, so Arabic is restored before the base fixture tears down.
    void TearDown() override {
        i18n::set_language(QStringLiteral("ar"));
        testsupport::ShopTest::TearDown();
    }
};

TEST_F(MessageBoxes, DefaultTitlesComeFromTheCurrentLanguage) {
    ui::MessageBoxSeam seam;
    i18n::set_language(QStringLiteral("en"));
    ui::confirm(nullptr, QStringLiteral("m"));
    ui::alert(nullptr, QStringLiteral("m"));
    ui::info(nullptr, QStringLiteral("m"));
    ui::ask_print_format(nullptr);
    // An unsupported language code gives the error title from `tr("common.error")`, which differs
    // from the English one.
    i18n::set_language(QStringLiteral("fr"));
    ui::alert(nullptr, QStringLiteral("m"));
    const auto& s = seam.shown();
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].title, QStringLiteral("Confirm"));
    EXPECT_EQ(s[1].title, QStringLiteral("Error"));
    EXPECT_EQ(s[2].title, QStringLiteral("Done"));
    EXPECT_EQ(s[3].title, QStringLiteral("Print"));
    EXPECT_EQ(s[3].message, QStringLiteral("Choose the print layout"));
    EXPECT_EQ(s[4].title, i18n::tr("common.error"));
    EXPECT_NE(s[4].title, QStringLiteral("Error"));
}

// Presses a key on the modal box once it is up.
void press_on_box(Qt::Key key, QStringList* buttons_seen = nullptr) {
    // `confirm` and `ask_print_format` block inside the box's modal loop, so the key press is
    // posted to run once that loop starts. A failed `ASSERT_NE` only leaves the lambda.
    QTimer::singleShot(0, [key, buttons_seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (buttons_seen)
            for (QAbstractButton* b : box->buttons()) *buttons_seen << b->text();
        QTest::keyClick(box, key);
    });
}

TEST_F(MessageBoxes, RealBoxesUseTheirDefaultAndEscapeButtons) {
    i18n::set_language(QStringLiteral("en"));
    QStringList buttons;
    press_on_box(Qt::Key_Return, &buttons);
    // With no seam installed, the real box opens. Return picks its default button, which makes
    // `confirm` false.
    EXPECT_FALSE(ui::confirm(nullptr, QStringLiteral("sure?")));  // No is the default
    EXPECT_TRUE(buttons.contains(QStringLiteral("Yes")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("No")));

    buttons.clear();
    press_on_box(Qt::Key_Return, &buttons);
    EXPECT_EQ(ui::ask_print_format(nullptr), std::optional<QString>(QStringLiteral("thermal")));
    // Return selects "thermal" out of the three buttons, while Escape cancels to `nullopt`.
    EXPECT_EQ(buttons.size(), 3);

    press_on_box(Qt::Key_Escape);
    EXPECT_EQ(ui::ask_print_format(nullptr), std::nullopt);

    press_on_box(Qt::Key_Return);
    ui::alert(nullptr, QStringLiteral("closed by OK"));  // returns: the box was answered
}

}  // namespace
