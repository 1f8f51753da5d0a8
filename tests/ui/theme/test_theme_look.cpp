// The themed screens as they are drawn: the generated sheet really colours
// widgets by their object names, and Arabic shows right to left.
//
// Set DAVO_SCREENSHOT_DIR to a folder to keep the pictures as PNG files for a
// look by eye.

#include "core/i18n/i18n.h"
#include "core/themes/themes.h"
#include "ui/theme/theme.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"

#include "support/test_shop.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Pictures are kept only when DAVO_SCREENSHOT_DIR is set. The folder is created if needed, and the
// result of the save is not checked.
void keep(const QPixmap& picture, const QString& name) {
    const QString dir = qEnvironmentVariable("DAVO_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    picture.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// A customer list built from the shared widgets. Its buttons and badges carry the object names
// that the theme sheet styles, and its layout direction follows the current language.
struct Screen {
    QWidget window;
    PageTitle* title = nullptr;
    SmartTable* table = nullptr;
    TableToolbar* bar = nullptr;
    QPushButton* primary = nullptr;

    Screen() {
        window.setLayoutDirection(i18n::get_direction());
        window.resize(900, 560);
        auto* box = new QVBoxLayout(&window);
        title = new PageTitle(QStringLiteral("العملاء"), QStringLiteral("قائمة العملاء وأرصدتهم"));
        box->addWidget(title);
        auto* row = new ToolbarRow();
        primary = row->add_button(QStringLiteral("➕  عميل جديد"), QStringLiteral("btn_primary"));
        row->add_button(QStringLiteral("حذف"), QStringLiteral("btn_danger"));
        row->add_widget(new Badge(QStringLiteral("مسدد"), QStringLiteral("badge_green")));
        row->add_widget(new Badge(QStringLiteral("متأخر"), QStringLiteral("badge_red")));
        row->add_stretch();
        box->addWidget(row);
        QStringList theme_names;
        // The Arabic names of four themes are shown, so their text appears in the pictures.
        for (const char* id : {"light", "mint", "sand", "paper"})
            theme_names << themes::find_theme(QString::fromLatin1(id))->name_ar;
        box->addWidget(new QLabel(theme_names.join(QStringLiteral("   ·   "))));
        table = new SmartTable({i18n::tr("common.name"), i18n::tr("common.phone"),
                                i18n::tr("common.balance"), i18n::tr("common.date")});
        table->stretch_col(0);
        bar = new TableToolbar(table, QStringLiteral("العملاء"));
        box->addWidget(bar);
        box->addWidget(table);
        const char16_t* names[] = {u"أحمد علي الورفلي", u"فاطمة الزهراء", u"مُحَمَّد سالم",
                                   u"شركة النور للتجارة العامة والتوريدات", u"Sara Benali"};
        for (int i = 0; i < 5; ++i)
            table->add_row({QString::fromUtf16(names[i]), QStringLiteral("0912345%1").arg(i),
                            QStringLiteral("%1.500 د.ل").arg(i * 125),
                            QStringLiteral("15/06/2026  10:3%1").arg(i)});
        window.show();
        // Events are processed three times after show so layout and polish have run before the row
        // selection and the grabs.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        // Selecting a row puts the selected-row colour into the pictures.
        table->selectRow(1);
    }
};

class ThemeLook : public testsupport::ShopTest {
protected:
    void TearDown() override {
        themes::uninstall_theme(*qApp);
        // Arabic is restored because one test switches to English.
        i18n::set_language(QStringLiteral("ar"));
        testsupport::ShopTest::TearDown();
    }
};

// The colour near the start edge of a widget, clear of its text and corners.
QColor inside_edge(QWidget* w) {
    // Samples the pixel 6 from the left at half height. That is the start edge only in a
    // left-to-right layout.
    const QImage img = w->grab().toImage();
    return img.pixelColor(6, img.height() / 2);
}

TEST_F(ThemeLook, ObjectNamesTakeTheThemeColours) {
    Screen s;
    for (const char* id : {"paper", "dark", "light"}) {
        themes::install_theme(*qApp, QString::fromLatin1(id));
        QApplication::processEvents();
        const themes::ThemeVars v = themes::theme_vars(QString::fromLatin1(id));
        const QImage shot = s.window.grab().toImage();
        // The pixel at (2,2) of the window must be the theme's bg colour.
        EXPECT_EQ(shot.pixelColor(2, 2), QColor(v.value(QStringLiteral("bg")))) << id;
        // "paper" paints its primary button flat; the others with a gradient
        // whose middle is between its two ends.
        if (QString::fromLatin1(id) == u"paper") {
            // Only paper's primary button is checked, because its fill is flat and one pixel
            // equals primary_bg.
            EXPECT_EQ(inside_edge(s.primary), QColor(v.value(QStringLiteral("primary_bg"))));
        }
        const QImage header = s.table->horizontalHeader()->grab().toImage();
        // The middle of the header at y = 3 must be header_bg.
        EXPECT_EQ(header.pixelColor(header.width() / 2, 3),
                  QColor(v.value(QStringLiteral("header_bg"))))
            << id;
        keep(s.window.grab(), QStringLiteral("theme_%1_ar").arg(QString::fromLatin1(id)));
    }
}

TEST_F(ThemeLook, ArabicMessageBoxAndEnglishScreen) {
    themes::install_theme(*qApp, QStringLiteral("paper"));
    {
        Screen s;
        s.bar->search()->setText(QStringLiteral("احمد"));
        QApplication::processEvents();
        keep(s.window.grab(), QStringLiteral("theme_paper_ar_search"));
        // The search text uses a bare alef while the name is written with alef-hamza, yet one of
        // the five rows still matches.
        EXPECT_EQ(s.bar->count_label()->text(), QStringLiteral("1 / 5"));

        // ui::confirm runs a modal loop; this zero-delay timer fires inside that loop, checks the
        // box's direction and closes it.
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->layoutDirection(), Qt::RightToLeft);
            keep(box->grab(), QStringLiteral("theme_paper_ar_confirm"));
            box->close();
        });
        ui::confirm(&s.window, QStringLiteral("هل تريد حذف العميل «أحمد علي الورفلي» نهائياً؟"));
    }
    i18n::set_language(QStringLiteral("en"));
    themes::install_theme(*qApp, QStringLiteral("dark"));
    Screen en;
    // After switching to English, a newly built screen is laid out left to right.
    EXPECT_EQ(en.window.layoutDirection(), Qt::LeftToRight);
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        keep(box->grab(), QStringLiteral("theme_dark_en_print_format"));
        box->close();
    });
    // Closing the print-format box without a choice gives no format.
    EXPECT_EQ(ui::ask_print_format(&en.window), std::nullopt);
    keep(en.window.grab(), QStringLiteral("theme_dark_en"));
}

}  // namespace
