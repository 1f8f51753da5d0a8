// Pictures of every settings tab, in Arabic and in English, on a shop with a
// printer, a method of its own, weighed selling on and a backup, checked for
// squeezed labels and buttons.

#include "settings_fixture.h"

#include "core/settings/settings_edit.h"
#include "modules/backup/backup.h"
#include "modules/payments/payment_methods.h"
#include "support/ui/shots.h"
#include "ui/settings/payment_methods_group.h"
#include "ui/settings/settings_screen.h"

#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using namespace settingsui;

// Drives the settings screen through each of its tabs, and the payment method editor, in Arabic
// and then in English. Each view goes to the shots camera with a size and a name ending in the
// language code. Before that the test stores a shop with weighed selling on, adds a custom payment
// method, two printers and a manual backup, so the tabs have rows to show. The fixture type adds
// nothing to SettingsTest.
class SettingsShots : public SettingsTest {};

TEST_F(SettingsShots, EveryTabInArabicAndEnglish) {
    testsupport::login_as(QStringLiteral("admin"));
    settings_edit::save_values({{"store_name", "بقالة الزاوية"},
                                {"store_address", "طرابلس — شارع عمر المختار"},
                                {"store_phone", "0912345678"},
                                {"cap_weight", "1"}});
    payments::add_method(QStringLiteral("Bank transfer"), QStringLiteral("تحويل مصرفي"));
    printers::add_printer(QStringLiteral("الكاشير"), QStringLiteral("Till-80mm"),
                          QStringLiteral("receipt"), true, true);
    printers::add_printer(QStringLiteral("المطبخ"), QStringLiteral("Kitchen-58"),
                          QStringLiteral("kitchen"));
    backup::create_backup(QStringLiteral("manual"));

    shots::Camera camera;
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        // Set before the screen is built in this iteration, so each language gets a freshly built
        // screen.
        shots::Camera::language(lang);
        const QString suffix = QStringLiteral("_") + QLatin1String(lang);
        SettingsScreen screen;
        screen.refresh();
        // The store tab is taken before any tab is switched, and it gets the tallest frame.
        camera.take(screen, "settings_store" + suffix, QSize(1200, 1900));
        const struct {
            SettingsScreen::Tab tab;
            const char* name;
            int height;
        } tabs[]{{SettingsScreen::Printers, "settings_printers", 1500},
                 {SettingsScreen::Language, "settings_language", 520},
                 {SettingsScreen::Theme, "settings_theme", 720},
                 {SettingsScreen::Backup, "settings_backup", 900}};
        for (const auto& t : tabs) {
            // The Tab enum values serve as tab indices here, and each picture has its own height.
            screen.tabs()->setCurrentIndex(t.tab);
            camera.take(screen, t.name + suffix, QSize(1200, t.height));
        }
        // Looks the method up by the key bank_transfer; the test relies on add_method having
        // stored the name given above under that key.
        PaymentMethodEditor editor(payments::get_method(QStringLiteral("bank_transfer")));
        camera.take(editor, "settings_payment_method" + suffix);
    }
}

}  // namespace
