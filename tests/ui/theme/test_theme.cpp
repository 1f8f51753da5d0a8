// Themes: colour arithmetic, the generated sheet, the remapper and switching.

#include "core/settings/settings.h"
#include "core/themes/themes.h"
#include "ui/theme/theme.h"

#include "support/test_shop.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using themes::ColorMap;

TEST(ThemeColours, ShadesContrastAndReadableText) {
    // 0.85 of the mint accent reaches only 4.44, so the 0.8 shade is taken.
    EXPECT_EQ(themes::hover_shade(QStringLiteral("#16A34A")), QStringLiteral("#11823b"));
    // For blue the 0.85 shade is kept: 0x3B×0.85 = 50.15 gives 0x32, 0x6F gives 0x5e and 0xE8
    // gives 0xc5.
    EXPECT_EQ(themes::hover_shade(QStringLiteral("#3B6FE8")), QStringLiteral("#325ec5"));
    // #128a3e is the 0.85 mint shade (0x16×0.85 = 18.7 gives 0x12); against white it reaches about
    // 4.44, which is why the 0.85 shade was passed over.
    EXPECT_NEAR(themes::contrast(QStringLiteral("#128a3e"), QStringLiteral("#FFFFFF")), 4.44, 0.01);

    struct Case {
        const char* background;
        const char* expected;
    };
    // Light backgrounds get the dark text colour and dark ones get white. Text that is not a
    // colour falls back to white, and so does the three-digit "#FFF", which is not read as white:
    // "#FFFFFF" gets dark text.
    for (const Case& c : std::vector<Case>{{"#10B981", "#0F172A"},
                                           {"#2954C8", "#FFFFFF"},
                                           {"#FFFFFF", "#0F172A"},
                                           {"not a colour", "#FFFFFF"},
                                           {"#FFF", "#FFFFFF"}})
        EXPECT_EQ(themes::readable_on(QString::fromLatin1(c.background)),
                  QString::fromLatin1(c.expected))
            << c.background;
    // When the two candidates are given explicitly, a black background picks the light one.
    EXPECT_EQ(themes::readable_on(QStringLiteral("#000000"), QStringLiteral("#EEEEEE"),
                                  QStringLiteral("#111111")),
              QStringLiteral("#EEEEEE"));

    // Each channel is clamped at 255: 0x80×2 = 256 gives ff and 0×2 stays 00. The result is
    // written in lower case.
    EXPECT_EQ(themes::shade(QStringLiteral("#FF8000"), 2.0), QStringLiteral("#ffff00"));
    // A named colour is not a hex value, so it comes back unchanged.
    EXPECT_EQ(themes::shade(QStringLiteral("red"), 0.5), QStringLiteral("red"));
    EXPECT_DOUBLE_EQ(themes::luminance(QStringLiteral("#FFFFFF")), 1.0);
    EXPECT_DOUBLE_EQ(themes::luminance(QStringLiteral("#000000")), 0.0);
}

// The catalogue order is the picker order. Every base variable of every palette must be a hex
// colour, and paper is the only theme with a remap table, which holds 32 entries.
TEST(ThemeCatalogue, ElevenThemesInPickerOrderEachWithAFullPalette) {
    QStringList ids;
    for (const themes::Theme& t : themes::THEMES()) {
        ids << t.id;
        for (const QString& var : themes::BASE_VARS)
            EXPECT_TRUE(t.palette.value(var).startsWith(u'#'))
                << t.id.toStdString() << " " << var.toStdString();
        EXPECT_EQ(t.remap.isEmpty(), t.id != u"paper");
    }
    EXPECT_EQ(ids, (QStringList{"light", "dark", "navy", "emerald", "warm", "ocean", "mint", "rose",
                                "sand", "purple_light", "paper"}));
    EXPECT_EQ(themes::find_theme(QStringLiteral("paper"))->remap.size(), 32);
}

TEST(ThemeSheet, EveryThemeFillsEveryVariable) {
    // Matches an "@" followed by a lowercase letter or underscore, the shape of a variable name
    // left unreplaced in the sheet.
    static const QRegularExpression leftover(QStringLiteral("@[a-z_]"));
    for (const themes::Theme& t : themes::THEMES()) {
        const QString qss = themes::build_qss(t.id);
        EXPECT_TRUE(qss.startsWith(QStringLiteral("/* Davo Theme: ") + t.name_en))
            << t.id.toStdString();
        EXPECT_FALSE(qss.contains(leftover)) << t.id.toStdString();
        // Equal brace counts catch a rule left open by a substituted value.
        EXPECT_EQ(qss.count(u'{'), qss.count(u'}')) << t.id.toStdString();
        EXPECT_TRUE(qss.contains(t.palette.value(QStringLiteral("sidebar_bg"))));
    }
    // An unknown theme id builds the same sheet as dark.
    EXPECT_EQ(themes::build_qss(QStringLiteral("no such theme")),
              themes::build_qss(QStringLiteral("dark")));
    EXPECT_EQ(themes::get_theme_qss(QStringLiteral("mint")),
              themes::build_qss(QStringLiteral("mint")));
}

TEST(ThemeSheet, DerivedVariablesAndThemeExtras) {
    const themes::ThemeVars light = themes::theme_vars(QStringLiteral("light"));
    // This is hover_shade of #3B6FE8, the blue case above and the end colour of the gradient
    // checked below.
    EXPECT_EQ(light.value(QStringLiteral("accent_hover")), QStringLiteral("#325ec5"));
    EXPECT_EQ(light.value(QStringLiteral("on_accent")), QStringLiteral("#FFFFFF"));
    EXPECT_TRUE(light.value(QStringLiteral("primary_bg"))
                    .contains(QStringLiteral("stop:0 #2954C8, stop:1 #3B6FE8")));
    // "paper" defines its own fonts and buttons; they are not overwritten.
    const themes::ThemeVars paper = themes::theme_vars(QStringLiteral("paper"));
    EXPECT_TRUE(paper.value(QStringLiteral("font_ui"))
                    .startsWith(QStringLiteral("\"IBM Plex Sans Arabic\"")));
    EXPECT_EQ(paper.value(QStringLiteral("primary_bg")), QStringLiteral("#0F6B66"));
    EXPECT_EQ(paper.value(QStringLiteral("charge_fg")), QStringLiteral("#1F2A2B"));

    const QString paper_qss = themes::build_qss(QStringLiteral("paper"));
    EXPECT_TRUE(paper_qss.contains(QStringLiteral("#E35A1F")));
    EXPECT_TRUE(paper_qss.contains(QStringLiteral("border-bottom: 2px solid #F06A2E")));
    EXPECT_FALSE(themes::build_qss(QStringLiteral("light")).contains(QStringLiteral("#E35A1F")));
    // The selected-and-hovered table row uses the derived accent_hover and on_accent values.
    EXPECT_TRUE(themes::build_qss(QStringLiteral("light"))
                    .contains(QStringLiteral("QTableWidget::item:selected:hover { "
                                             "background-color: #325ec5; color: #FFFFFF; }")));
}

// Replacement matches exactly six hex digits, in any letter case, and writes the table's own
// spelling. Three-digit and eight-digit colours and colours that are not in the table pass through
// unchanged. A colour followed directly by "}" is still replaced, and an empty sheet stays empty.
TEST(ThemeRemap, OnlyExactSixDigitColoursInTheTable) {
    const ColorMap& paper = themes::find_theme(QStringLiteral("paper"))->remap;
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : std::vector<Case>{
             {"color:#64748b;", "color:#6B6458;"},  // any letter case
             {"color:#64748B; background:#F8FAFC", "color:#6B6458; background:#FBF8F2"},
             {"color:#FFF;", "color:#FFF;"},            // three digits
             {"color:#64748BFF;", "color:#64748BFF;"},  // eight digits
             {"color:#123456;", "color:#123456;"},      // not in the table
             {"border:1px solid #1E293B}", "border:1px solid #1F2A2B}"},
             {"", ""},
         })
        EXPECT_EQ(themes::remap_css(QString::fromLatin1(c.in), paper), QString::fromLatin1(c.out))
            << c.in;
}

// Installs themes on the test application; puts everything back afterwards.
class ThemeSwitch : public testsupport::ShopTest {
protected:
    // The theme is removed before the base teardown, so the next test starts with no application
    // sheet and no remapper.
    void TearDown() override {
        themes::uninstall_theme(*qApp);
        testsupport::ShopTest::TearDown();
    }
    // Processes pending events so widgets are polished and their sheets are applied before
    // anything is checked.
    static void settle() { QApplication::processEvents(); }
};

TEST_F(ThemeSwitch, SwitchingRewritesOwnSheetsAndSwitchingBackRestoresThemExactly) {
    // Both colours are in paper's remap table, while "untouched" has a colour outside it. The
    // swatch opts out of remapping through NO_REMAP_PROPERTY even though its colour is not checked
    // against the table here.
    const QString own = QStringLiteral("QLabel { color: #64748b; background: #F8FAFC; }");
    const QString untouched = QStringLiteral("color: #123456;");
    QWidget window;
    auto* label = new QLabel(QStringLiteral("x"), &window);
    label->setStyleSheet(own);
    auto* plain = new QLabel(QStringLiteral("y"), &window);
    plain->setStyleSheet(untouched);
    auto* swatch = new QPushButton(&window);
    swatch->setProperty(themes::NO_REMAP_PROPERTY, true);
    swatch->setStyleSheet(QStringLiteral("background:#3B82F6;"));
    window.show();
    settle();

    // Light has no remap table, so no remapper is installed and widget sheets are left as they
    // are.
    themes::install_theme(*qApp, QStringLiteral("light"));
    const QString light_sheet = qApp->styleSheet();
    EXPECT_EQ(light_sheet, themes::build_qss(QStringLiteral("light")));
    EXPECT_EQ(label->styleSheet(), own);
    EXPECT_EQ(themes::installed_remapper(), nullptr);

    themes::install_theme(*qApp, QStringLiteral("paper"));
    EXPECT_NE(qApp->styleSheet(), light_sheet);
    EXPECT_EQ(label->styleSheet(),
              QStringLiteral("QLabel { color: #6B6458; background: #FBF8F2; }"));
    // The widget's own sheet is kept on the widget, and this is what switching back restores.
    EXPECT_EQ(label->property(themes::ORIG_CSS_PROPERTY).toString(), own);
    // The palette follows the rewritten sheet, which shows that the new sheet has actually been
    // applied.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(QStringLiteral("#6B6458")));
    EXPECT_EQ(plain->styleSheet(), untouched);
    // A sheet with no colour in the table is neither rewritten nor given a saved original.
    EXPECT_FALSE(plain->property(themes::ORIG_CSS_PROPERTY).isValid());
    EXPECT_EQ(swatch->styleSheet(), QStringLiteral("background:#3B82F6;"));

    themes::install_theme(*qApp, QStringLiteral("light"));
    EXPECT_EQ(qApp->styleSheet(), light_sheet);
    EXPECT_EQ(label->styleSheet(), own);
    // Restoring also removes the saved original, so a later remap starts again from the widget's
    // own sheet.
    EXPECT_FALSE(label->property(themes::ORIG_CSS_PROPERTY).isValid());
    EXPECT_EQ(plain->styleSheet(), untouched);
}

TEST_F(ThemeSwitch, WidgetsThatAppearOrChangeTheirSheetLaterAreFollowed) {
    themes::install_theme(*qApp, QStringLiteral("paper"));
    QWidget window;
    auto* later = new QLabel(QStringLiteral("later"), &window);
    const QString own = QStringLiteral("color:#DC2626;");
    later->setStyleSheet(own);
    // The label exists only after paper is installed; it is rewritten when it is polished on show.
    window.show();  // polished now
    settle();
    EXPECT_EQ(later->styleSheet(), QStringLiteral("color:#B4372B;"));

    // The screen sets a new sheet: rewritten, and it is the one restored later.
    const QString status = QStringLiteral("color:#059669; font-weight:bold;");
    // A sheet set while paper is active is rewritten at once, without settle(), and becomes the
    // new saved original.
    later->setStyleSheet(status);
    EXPECT_EQ(later->styleSheet(), QStringLiteral("color:#2F7D4F; font-weight:bold;"));
    // The application sheet changing again rewrites nothing twice.
    qApp->setStyleSheet(themes::build_qss(QStringLiteral("paper")));
    EXPECT_EQ(later->styleSheet(), QStringLiteral("color:#2F7D4F; font-weight:bold;"));
    EXPECT_EQ(later->property(themes::ORIG_CSS_PROPERTY).toString(), status);

    // Then a sheet with no colour of the table: nothing to restore but itself.
    const QString neutral = QStringLiteral("color:#123456;");
    // A sheet with no colour in the table stays as written, and a later switch leaves it alone.
    later->setStyleSheet(neutral);
    EXPECT_EQ(later->styleSheet(), neutral);
    themes::install_theme(*qApp, QStringLiteral("dark"));
    EXPECT_EQ(later->styleSheet(), neutral);

    // Cleared by the screen while remapped: stays cleared.
    themes::install_theme(*qApp, QStringLiteral("paper"));
    later->setStyleSheet(own);
    // Clearing the sheet also drops the saved original, so switching to light keeps it empty
    // instead of bringing back "own".
    later->setStyleSheet(QString());
    themes::install_theme(*qApp, QStringLiteral("light"));
    EXPECT_TRUE(later->styleSheet().isEmpty());
}

TEST_F(ThemeSwitch, InstallingTwiceKeepsOneRemapperAndUninstallUndoesAll) {
    // A parentless label that is never shown is still rewritten when the theme is installed.
    QLabel label(QStringLiteral("x"));
    const QString own = QStringLiteral("color:#4F7EFF;");
    label.setStyleSheet(own);
    themes::install_theme(*qApp, QStringLiteral("paper"));
    QPointer<themes::StyleRemapper> first = themes::installed_remapper();
    ASSERT_NE(first, nullptr);
    themes::install_theme(*qApp, QStringLiteral("paper"));
    // The second install destroys the first remapper and puts a new one in its place.
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(themes::installed_remapper(), nullptr);
    EXPECT_EQ(label.styleSheet(), QStringLiteral("color:#0F6B66;"));
    EXPECT_EQ(label.property(themes::ORIG_CSS_PROPERTY).toString(), own);

    themes::uninstall_theme(*qApp);
    // After uninstalling, the application sheet is empty, no remapper is left, and the label has
    // its own sheet back.
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(themes::installed_remapper(), nullptr);
    EXPECT_EQ(label.styleSheet(), own);
}

TEST_F(ThemeSwitch, ApplyThemeInstallsAndSaves) {
    themes::apply_theme(QStringLiteral("ocean"));
    // The theme id is stored in the settings as well as installed.
    EXPECT_EQ(get_settings()->theme, QStringLiteral("ocean"));
    EXPECT_EQ(qApp->styleSheet(), themes::build_qss(QStringLiteral("ocean")));
}

TEST_F(ThemeSwitch, CardsFollowTheStoredTheme) {
    struct Case {
        const char* setting;
        const char* card;
        const char* tinted;
    };
    // Dark's tinted card keeps its own background and uses a 1px border, ignoring the given
    // #FFEEDD background. The other themes use the given background with a 0.5px border. Every
    // tinted card gets a radius of 10 where a plain card gets 12.
    const std::vector<Case> cases = {
        {"dark", "QWidget{background:#1A1D27; border:0.5px solid #2D3148; border-radius:12px;}",
         "QWidget{background:#141720; border:1px solid #AABBCC; border-radius:10px;}"},
        {"paper", "QWidget{background:#FBF8F2; border:0.5px solid #E0D6C6; border-radius:12px;}",
         "QWidget{background:#FFEEDD; border:0.5px solid #AABBCC; border-radius:10px;}"},
        // Unknown and empty read as "light".
        {"bogus", "QWidget{background:#FFFFFF; border:0.5px solid #E2E8F0; border-radius:12px;}",
         "QWidget{background:#FFEEDD; border:0.5px solid #AABBCC; border-radius:10px;}"},
        {"", "QWidget{background:#FFFFFF; border:0.5px solid #E2E8F0; border-radius:12px;}",
         "QWidget{background:#FFEEDD; border:0.5px solid #AABBCC; border-radius:10px;}"},
    };
    for (const Case& c : cases) {
        save_setting(QStringLiteral("theme"), QString::fromLatin1(c.setting));
        EXPECT_EQ(themes::card_style(), QString::fromLatin1(c.card)) << c.setting;
        EXPECT_EQ(themes::tinted_card_style(QStringLiteral("#FFEEDD"), QStringLiteral("#AABBCC")),
                  QString::fromLatin1(c.tinted))
            << c.setting;
    }
    save_setting(QStringLiteral("theme"), QStringLiteral("navy"));
    EXPECT_EQ(themes::primary_text_color(), QStringLiteral("#E8F4FD"));
    EXPECT_EQ(themes::muted_text_color(), QStringLiteral("#7FA8C8"));
    // The optional argument replaces the corner radius of the card.
    EXPECT_TRUE(themes::card_style(4).endsWith(QStringLiteral(" border-radius:4px;}")));
}

}  // namespace
