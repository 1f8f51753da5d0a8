// Pictures of the barcode dialogs, the quantity-tier editor and the till's
// shortcut strip in Arabic and English, written to build/dev/shots/ for a
// person to look at.

#include "ui/pos/till_fixture.h"

#include "app/startup.h"
#include "modules/barcodes/barcodes.h"
#include "modules/discounts/discounts.h"
#include "modules/shortcuts/shortcuts.h"
#include "ui/barcodes/barcode_dialogs.h"
#include "ui/discounts/discount_rules_dialog.h"
#include "ui/pos/shortcut_strip.h"
#include "ui/theme/theme.h"

#include <QDir>

namespace {

using namespace tilltest;

// Picture fixture: the application font and light theme as at start-up, plus the till's shortcut
// hook installed, with the previous hook kept so it can be restored.
class BarcodeShots : public TillTest {
protected:
    void SetUp() override {
        TillTest::SetUp();
        app = qobject_cast<QApplication*>(QCoreApplication::instance());
        saved_font = app->font();
        app->setFont(startup::application_font());
        themes::install_theme(*app, QStringLiteral("light"));
        out_dir = QDir(QCoreApplication::applicationDirPath())
                      .absoluteFilePath(QStringLiteral("../shots"));
        QDir().mkpath(out_dir);
        // install_till_hook returns the hook it replaced; TearDown hands it back through
        // set_shortcut_hook so later tests see the till as it was.
        previous = shortcuts::install_till_hook();
    }
    void TearDown() override {
        pos::till::set_shortcut_hook(previous);
        QDir(barcodes::barcode_dir()).removeRecursively();
        themes::uninstall_theme(*app);
        app->setFont(saved_font);
        TillTest::TearDown();
    }
    // Saves the picture only, with no squeeze check and no close; each dialog closes when its
    // scope ends.
    void take(QWidget* w, const QString& name) {
        w->show();
        QApplication::processEvents();
        QTest::qWait(30);
        const QString path = out_dir + u'/' + name + QStringLiteral(".png");
        ASSERT_TRUE(w->grab().save(path)) << path.toStdString();
    }
    QApplication* app = nullptr;
    QFont saved_font;
    QString out_dir;
    std::shared_ptr<const pos::till::ShortcutHook> previous;
};

// Tea gets a barcode and two quantity rules; four bare products plus tea are pinned, giving five
// shortcut buttons, and the four bare ones are what the bulk dialog counts as missing.
TEST_F(BarcodeShots, DialogsAndShortcutStripInArabicAndEnglish) {
    const Product tea =
        make_product({.name = QStringLiteral("شاي أخضر ممتاز 500 غ"), .price = "12.5"});
    barcodes::assign_barcode_to_product(tea.uuid);
    const char* bare[] = {"أرز بسمتي", "Olive Oil 1L", "خبز عربي", "حليب طويل الأجل"};
    QStringList pinned;
    for (const char* n : bare) pinned << make_product({.name = QString::fromUtf8(n)}).uuid;
    // Rules at 6 (10% off) and at 12 (fixed price 10), so the rules dialog lists two rows.
    discounts::add_rule(tea.uuid, Qty::whole(6),
                        {.percentage = Rate::whole(10), .label = QStringLiteral("نصف دزينة")});
    discounts::add_rule(tea.uuid, Qty::whole(12),
                        {.type = discounts::FIXED, .fixed_price = Money::whole(10)});
    for (const QString& uuid : pinned) shortcuts::add_shortcut(uuid);
    shortcuts::add_shortcut(tea.uuid);

    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        i18n::set_language(QString::fromLatin1(lang));
        QApplication::setLayoutDirection(i18n::get_direction());
        const QString suffix = u'_' + QString::fromLatin1(lang);
        {
            BarcodeDialog d(nullptr, tea.uuid);
            take(&d, QStringLiteral("barcode_dialog") + suffix);
            EXPECT_FALSE(d.picture()->pixmap().isNull());
        }
        {
            BulkBarcodeDialog d;
            take(&d, QStringLiteral("barcode_bulk") + suffix);
            EXPECT_EQ(d.missing(), 4);
        }
        {
            DiscountRulesDialog d(nullptr, tea.uuid, tea.display_name(), tea.price);
            take(&d, QStringLiteral("discount_rules") + suffix);
            EXPECT_EQ(d.table()->rowCount(), 2);
        }
        // The till is shot after the dialogs; its strip must hold all five pinned products.
        screen.reset();
        till().refresh();
        take(&till(), QStringLiteral("pos_shortcuts") + suffix);
        EXPECT_EQ(till().shortcut_strip()->buttons().size(), 5);
    }
}

}  // namespace
