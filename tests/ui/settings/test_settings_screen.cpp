// The settings screen driven as the owner would: who may use it, every tab's
// values kept by a new process on the same data folder, refused values that
// leave everything as it was, the scale example, payment methods, printers
// and the rebuild after a change of language.

#include "settings_fixture.h"

#include "core/config.h"
#include "core/profiles/profiles.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "core/settings/settings_edit.h"
#include "core/themes/themes.h"
#include "modules/payments/payment_methods.h"
#include "support/child_process.h"
#include "ui/login/modal.h"
#include "ui/main_window/main_window.h"
#include "ui/routing/routing_rules_editor.h"
#include "ui/settings/backup_tab.h"
#include "ui/settings/look_tabs.h"
#include "ui/settings/payment_methods_group.h"
#include "ui/settings/printers_tab.h"
#include "ui/settings/profile_group.h"
#include "ui/settings/scale_group.h"
#include "ui/settings/settings_screen.h"
#include "ui/settings/store_tab.h"
#include "ui/widgets/smart_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace settingsui;

// Every value the screen writes, one "key=value" line each, as this process
// reads them.
QString settings_dump() {
    // Numbers and flags go through QString::number, so the flags read 0 or 1 and the tax reads 15
    // rather than the stored text.
    const auto s = get_settings();
    QStringList out{
        "store_name=" + s->store_name,
        "store_address=" + s->store_address,
        "store_phone=" + s->store_phone,
        "currency=" + s->currency,
        "tax_rate=" + QString::number(s->tax_rate),
        "points_rate=" + QString::number(s->points_rate),
        "allow_negative_stock=" + QString::number(s->allow_negative_stock),
        "auto_print_receipt=" + QString::number(s->auto_print_receipt),
        "cap_weight=" + QString::number(s->cap_weight),
        "cap_batches=" + QString::number(s->cap_batches),
        "scale=" + s->scale_prefix + "/" + s->scale_mode + "/" + s->scale_item_digits + "/" +
            s->scale_value_digits + "/" + s->scale_value_divisor,
        "receipt_footer=" + s->receipt_footer,
        "printer_name=" + s->printer_name,
        "drawer=" + QString::number(s->drawer_open_on_cash) + "/" + s->drawer_printer + "/" +
            QString::number(s->drawer_pin),
        "theme=" + s->theme,
        "language=" + s->language,
        "backup=" + QString::number(s->backup_auto_enabled) + "/" + s->backup_cloud_folder,
    };
    QStringList methods;
    // Only methods that are not built in are listed, as name|Arabic name|active.
    for (const payments::PaymentMethod& m : payments::list_methods(false))
        if (!m.is_builtin) methods << m.name + "|" + m.name_ar + "|" + QString::number(m.is_active);
    out << "methods=" + methods.join(",");
    QStringList regs;
    for (const printers::Printer& p : printers::list_printers())
        regs << p.label + "|" + p.printer_name + "|" + p.role + "|" + QString::number(p.is_default);
    out << "printers=" + regs.join(",");
    return out.join("\n");
}

// Registration runs at static initialization through the bool. The child points config at the
// given data folder, prints the dump, and flushes so the parent reads all of it.
const bool kDump = testsupport::register_child_task("settings_dump", [](const QStringList& args) {
    config::set_base_dir(args.at(0));
    std::printf("%s\n", settings_dump().toUtf8().constData());
    std::fflush(stdout);
    return 0;
});

// Waits up to 60 seconds for the child. A timeout fails the EXPECT, but whatever output arrived is
// still returned, trimmed.
QString dump_in_new_process(const QString& base_dir) {
    auto child = testsupport::start_child("settings_dump", {base_dir});
    EXPECT_TRUE(child->waitForFinished(60000));
    return QString::fromUtf8(child->readAllStandardOutput()).trimmed();
}

class SettingsScreenTest : public SettingsTest {};

// Who may use the screen: the window refuses to open it below a manager, and
// a screen built for a cashier anyway shows its tabs disabled, so nothing can
// be changed from it (the services refuse too; see the service tests).
TEST_F(SettingsScreenTest, RoleTableOpenAndUsable) {
    struct Case {
        const char* role;
        bool allowed;
    };
    // A cashier is refused and a manager or admin is allowed.
    for (const Case& c : {Case{"cashier", false}, Case{"manager", true}, Case{"admin", true}}) {
        SCOPED_TRACE(c.role);
        testsupport::login_as(QString::fromLatin1(c.role));
        boxes->clear();
        {
            // The inner scope destroys the window before a screen is built directly, so the two
            // checks do not share widgets.
            MainWindow w;
            w.on_login();
            w.show_screen(QStringLiteral("settings"));
            EXPECT_EQ(w.screen(QStringLiteral("settings")) != nullptr, c.allowed);
            // Opening the screen as a cashier gives exactly one alert; the allowed roles get none.
            EXPECT_EQ(boxes->shown(QStringLiteral("alert")).size(), c.allowed ? 0u : 1u);
        }
        SettingsScreen screen;
        screen.refresh();
        // The role note is shown only when the user is not allowed.
        EXPECT_EQ(screen.role_note()->isHidden(), c.allowed);
        for (int i = 0; i < screen.tabs()->count(); ++i) {
            // Each tab is made current before its enabled state is read.
            screen.tabs()->setCurrentIndex(i);
            EXPECT_EQ(screen.tabs()->widget(i)->isEnabled(), c.allowed) << "tab " << i;
        }
        EXPECT_EQ(screen.store_tab()->save_button()->isEnabled(), c.allowed);
        EXPECT_EQ(screen.backup_tab()->backup_button()->isEnabled(), c.allowed);
        EXPECT_EQ(screen.printers_tab()->add_button()->isEnabled(), c.allowed);
        EXPECT_EQ(screen.store_tab()->profile_group()->save_button()->isEnabled(), c.allowed);
    }
}

// Every tab changed through its widgets, then read by a new process on the
// same data folder.
TEST_F(SettingsScreenTest, EveryTabsValuesKeptAfterRestart) {
    testsupport::login_as(QStringLiteral("admin"));
    // The backup folder must exist (the refused-values test shows a missing one is refused), so a
    // temporary folder is used.
    QTemporaryDir extra;
    // The starting dump is used only in the failure message, to show what changed.
    const QString before = dump_in_new_process(shop->base_dir());
    SettingsScreen screen;
    screen.resize(1100, 800);
    screen.show();
    screen.refresh();

    StoreTab* store = screen.store_tab();
    // retype sends each character as its own key event, so the Arabic text reaches the field.
    retype(store->name_edit(), QStringLiteral("بقالة الزاوية"));
    retype(store->address_edit(), QStringLiteral("Tripoli"));
    retype(store->phone_edit(), QStringLiteral("0912345678"));
    retype(store->currency_edit(), QStringLiteral("LYD"));
    // On the spin boxes, retype ends with Tab so the typed value is committed.
    retype(store->tax_box(), QStringLiteral("15"));
    retype(store->points_box(), QStringLiteral("2.5"));
    // Clicking the box turns negative stock on; the expected dump has 1.
    store->negative_stock_box()->click();
    click(store->save_button());
    EXPECT_EQ(last("info"), i18n::tr("settings.save_ok"));

    ProfileGroup* profile = store->profile_group();
    // The scale group stays hidden until weighed selling (cap_weight) is turned on and the profile
    // is saved.
    EXPECT_TRUE(store->scale_group()->isHidden());
    profile->capability_box(QStringLiteral("cap_weight"))->click();
    profile->capability_box(QStringLiteral("cap_batches"))->click();
    click(profile->save_button());
    EXPECT_EQ(profile->status_label()->text(), i18n::tr("settings.profile_saved"));
    EXPECT_FALSE(store->scale_group()->isHidden());  // weighed selling is on now

    ScaleGroup* scale = store->scale_group();
    // Only the prefix, the divisor and the mode change. Mode index 1 is stored as "price", and
    // both digit counts stay at 5, so the dump reads 21/price/5/5/100.
    retype(scale->prefix_edit(), QStringLiteral("21"));
    retype(scale->divisor_edit(), QStringLiteral("100"));
    scale->mode_box()->setCurrentIndex(1);
    click(scale->save_button());
    EXPECT_EQ(last("info"), i18n::tr("settings.saved"));

    // The callback runs when the payment method editor next opens modally from the add button; it
    // types both names and saves.
    modal::when_shown<PaymentMethodEditor>([](PaymentMethodEditor* d) {
        SettingsTest::type(d->name_ar_edit(), QStringLiteral("تحويل مصرفي"));
        SettingsTest::type(d->name_en_edit(), QStringLiteral("Bank transfer"));
        QTest::mouseClick(d->save_button(), Qt::LeftButton);
    });
    click(store->payment_methods()->add_button());

    screen.tabs()->setCurrentIndex(SettingsScreen::Printers);
    PrintersTab* printers_tab = screen.printers_tab();
    // The device list comes from the fixture's printer source, and findData picks Till-80mm. With
    // the default box ticked, this printer becomes printer_name.
    type(printers_tab->label_edit(), QStringLiteral("الكاشير"));
    printers_tab->device_box()->setCurrentIndex(printers_tab->device_box()->findData("Till-80mm"));
    printers_tab->default_box()->click();
    click(printers_tab->add_button());
    EXPECT_EQ(last("info"), i18n::tr("settings.printer_added"));
    retype(printers_tab->footer_edit(), QStringLiteral("Come again"));
    click(printers_tab->footer_save_button());
    // The expected dump has drawer-on-cash at 0 after this click, and index 1 of the pin box is
    // stored as pin 5.
    printers_tab->drawer_on_cash_box()->click();
    printers_tab->drawer_printer_box()->setCurrentIndex(
        printers_tab->drawer_printer_box()->findData("Till-80mm"));
    printers_tab->drawer_pin_box()->setCurrentIndex(1);
    click(printers_tab->drawer_save_button());
    EXPECT_EQ(printers_tab->drawer_status()->text(), i18n::tr("settings.drawer_saved"));

    screen.tabs()->setCurrentIndex(SettingsScreen::Theme);
    click(screen.theme_tab()->button(QStringLiteral("paper")));
    EXPECT_TRUE(screen.theme_tab()->status_label()->text().contains(
        themes::find_theme(QStringLiteral("paper"))->name_ar));

    screen.tabs()->setCurrentIndex(SettingsScreen::Backup);
    BackupTab* backup_tab = screen.backup_tab();
    // The expected dump has automatic backup at 0 after this click, with the temporary folder as
    // the extra folder.
    backup_tab->auto_box()->click();
    retype(backup_tab->folder_edit(), extra.path());
    click(backup_tab->save_button());
    EXPECT_EQ(last("info"), i18n::tr("settings.backup_saved"));

    screen.tabs()->setCurrentIndex(SettingsScreen::Language);
    // The language applies at once in this process and raises no alert.
    click(screen.language_tab()->button(QStringLiteral("en")));
    EXPECT_EQ(i18n::get_language(), "en");
    EXPECT_TRUE(boxes->shown(QStringLiteral("alert")).empty());

    // A new process reads the data folder, so the check covers what was written and not what is
    // held in memory.
    const QStringList after = dump_in_new_process(shop->base_dir()).split('\n');
    // Lines are in the same order that settings_dump writes them.
    const QStringList expected{
        "store_name=بقالة الزاوية",
        "store_address=Tripoli",
        "store_phone=0912345678",
        "currency=LYD",
        "tax_rate=15",
        "points_rate=2.5",
        "allow_negative_stock=1",
        // Adding the default receipt printer (not auto-printing) set this from it.
        "auto_print_receipt=0",
        "cap_weight=1",
        "cap_batches=1",
        "scale=21/price/5/5/100",
        "receipt_footer=Come again",
        "printer_name=Till-80mm",
        "drawer=0/Till-80mm/5",
        "theme=paper",
        "language=en",
        "backup=0/" + extra.path(),
        "methods=Bank transfer|تحويل مصرفي|1",
        "printers=الكاشير|Till-80mm|receipt|1",
    };
    EXPECT_EQ(after, expected) << "before:\n" << before.toStdString();
    // The database keeps the tax rate as the text "15.0", although the dump prints it as 15.
    EXPECT_EQ(db::get_connection()
                  .scalar(QStringLiteral("SELECT value FROM settings WHERE key='tax_rate'"))
                  .toString(),
              "15.0");
}

// A value refused on screen: the alert names it, and nothing of that save
// (nor of any other) reached the database.
TEST_F(SettingsScreenTest, RefusedValuesLeaveEverythingAsItWas) {
    // The general profile with cap_weight on makes the scale group visible, so its save can be
    // tried.
    testsupport::login_as(QStringLiteral("manager"));
    profiles::apply(QStringLiteral("general"), false);
    settings_edit::save_values({{"cap_weight", "1"}});
    // The dump is taken in this process; each case must leave it unchanged.
    const QString before = settings_dump();
    SettingsScreen screen;
    screen.resize(1100, 800);
    screen.show();
    screen.refresh();
    StoreTab* store = screen.store_tab();
    QTemporaryDir gone;
    struct Case {
        const char* name;
        std::function<void()> act;
        QString message_part;
    };
    // Each case does one refused action. Its alert must contain the given part, no info box may
    // appear, and the dump must match. The first case also changes the name, which must not be
    // saved either.
    const std::vector<Case> cases{
        {"empty currency",
         [&] {
             retype(store->name_edit(), QStringLiteral("Changed"));
             retype(store->currency_edit(), QString());
             click(store->save_button());
         },
         "currency: required"},
        {"scale digits not 12",
         [&] {
             // Prefix "2" with 5 and 5 digits adds up to 11 digits, so the example label falls
             // back to the hint.
             retype(store->scale_group()->prefix_edit(), QStringLiteral("2"));
             EXPECT_EQ(store->scale_group()->example_label()->text(),
                       i18n::tr("settings.scale_hint"));
             click(store->scale_group()->save_button());
         },
         "must add up to 12 digits"},
        {"missing extra folder",
         [&] {
             // The subfolder is made up inside a temporary folder and does not exist.
             retype(screen.backup_tab()->folder_edit(), gone.path() + "/nowhere");
             click(screen.backup_tab()->save_button());
         },
         "the folder does not exist"},
        {"printer without label", [&] { click(screen.printers_tab()->add_button()); },
         "يرجى إدخال اسم وصفي للطابعة"},
        {"payment method without a name",
         [&] {
             // Save with no name is refused and the editor stays open; reject then closes it, so
             // the add click can return.
             modal::when_shown<PaymentMethodEditor>([](PaymentMethodEditor* d) {
                 QTest::mouseClick(d->save_button(), Qt::LeftButton);  // refused, stays open
                 d->reject();
             });
             click(store->payment_methods()->add_button());
         },
         i18n::tr("settings.pm_name")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes->clear();
        c.act();
        ASSERT_FALSE(boxes->shown(QStringLiteral("alert")).empty());
        EXPECT_TRUE(last("alert").contains(c.message_part)) << last("alert").toStdString();
        EXPECT_TRUE(boxes->shown(QStringLiteral("info")).empty());
        EXPECT_EQ(settings_dump(), before);
    }
}

TEST_F(SettingsScreenTest, ScaleExampleAndWhenTheGroupShows) {
    struct Case {
        const char* prefix;
        const char* item;
        const char* value;
        const char* divisor;
        const char* code;  // "" when the hint shows instead
    };
    // Prefix 20, item 00001 and value 01400 make 12 digits, and the EAN-13 check digit 4 gives
    // 2000001014004. For "21,22" the first prefix is used, with a 4-digit item 0001 and a 6-digit
    // value 001400, and the check digit 5.
    const Case cases[]{
        {"20", "5", "5", "1000", "2000001014004"},
        {"", "", "", "", "2000001014004"},  // empty fields take 20, 5, 5, 1000
        {"21,22", "4", "6", "100", "2100010001405"},
        {"2", "5", "5", "1000", ""},  // 11 digits
        {"20", "5", "5", "0", ""},
        {"20", "x", "5", "1000", ""},
        {"20", "5", "2", "1000", ""},  // 1400 does not fit in 2 digits (and 9 ≠ 12)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + "/" + c.item + "/" + c.value + "/" + c.divisor);
        // No example comes back when the fields cannot make a code, and the case then expects an
        // empty code.
        const auto e = ScaleGroup::example(c.prefix, c.item, c.value, c.divisor);
        EXPECT_EQ(e ? e->code : QString(), QString::fromLatin1(c.code));
        if (e) {
            EXPECT_EQ(e->code.size(), 13);
        }
    }
    testsupport::login_as(QStringLiteral("manager"));
    SettingsScreen screen;
    screen.refresh();
    // Without cap_weight the group is hidden. A new screen is built after saving, and its example
    // uses the defaults: code 2000001014004, showing 1400 divided by 1000 as 1.4 kg.
    EXPECT_TRUE(screen.store_tab()->scale_group()->isHidden());
    settings_edit::save_values({{"cap_weight", "1"}});
    SettingsScreen rebuilt;
    rebuilt.refresh();
    EXPECT_FALSE(rebuilt.store_tab()->scale_group()->isHidden());
    EXPECT_EQ(rebuilt.store_tab()->scale_group()->example_label()->text(),
              i18n::tr("settings.scale_example",
                       {{"code", "2000001014004"}, {"value", "1.4 " + i18n::tr("weight.kg")}}));
}

TEST_F(SettingsScreenTest, PaymentMethodButtonsFollowTheCurrentRow) {
    testsupport::login_as(QStringLiteral("manager"));
    // The returned value is compared with each row's data to tell the new method from the built-in
    // ones.
    const QString own = payments::add_method(QStringLiteral("Wallet"), QStringLiteral("محفظة"));
    SettingsScreen screen;
    screen.refresh();
    PaymentMethodsGroup* g = screen.store_tab()->payment_methods();
    SmartTable* t = g->table();
    EXPECT_FALSE(g->edit_button()->isEnabled());
    int own_row = -1;
    for (int r = 0; r < t->rowCount(); ++r) {
        t->selectRow(r);
        // Any selected row enables edit, but delete is enabled only on the method added here.
        const bool builtin = t->get_data(r).toString() != own;
        EXPECT_TRUE(g->edit_button()->isEnabled());
        EXPECT_EQ(g->delete_button()->isEnabled(), !builtin) << r;
        if (!builtin) own_row = r;
    }
    ASSERT_GE(own_row, 0);
    t->selectRow(own_row);
    click(g->toggle_button());  // hidden on the till, still listed here
    EXPECT_FALSE(payments::get_method(QStringLiteral("wallet"))->is_active);
    // A deactivated method stays listed, giving 5 rows. Deleting it, after a confirmation that
    // names its Arabic name, leaves the 4 other rows.
    EXPECT_EQ(t->rowCount(), 5);
    boxes->answer_yes();
    click(g->delete_button());
    EXPECT_EQ(last("confirm"), i18n::tr("settings.pm_delete_confirm", {{"name", "محفظة"}}));
    EXPECT_FALSE(payments::get_method(QStringLiteral("wallet")).has_value());
    EXPECT_EQ(t->rowCount(), 4);
}

// The older single-printer settings follow the registry: a second receipt
// printer made default becomes printer_name; its card loses the button.
TEST_F(SettingsScreenTest, MakingAPrinterDefaultMovesPrinterName) {
    testsupport::login_as(QStringLiteral("manager"));
    SettingsScreen screen;
    screen.tabs()->setCurrentIndex(SettingsScreen::Printers);
    PrintersTab* tab = screen.printers_tab();
    // Both system printers are added as receipt printers, and only Till-80mm is ticked as the
    // default.
    for (const char* device : {"Till-80mm", "Kitchen-58"}) {
        retype(tab->label_edit(), QString::fromLatin1(device));
        tab->device_box()->setCurrentIndex(tab->device_box()->findData(device));
        if (QString::fromLatin1(device) == "Till-80mm") tab->default_box()->click();
        click(tab->add_button());
    }
    EXPECT_EQ(get_settings()->printer_name, "Till-80mm");
    QApplication::processEvents();  // the old cards go
    QList<QPushButton*> make_default;
    for (QPushButton* b : tab->cards()->findChildren<QPushButton*>())
        if (b->text() == i18n::tr("settings.make_default")) make_default << b;
    ASSERT_EQ(make_default.size(), 1);  // only on the printer that is not the default
    click(make_default.front());
    EXPECT_EQ(get_settings()->printer_name, "Kitchen-58");

    // A card's rules button opens the routing rules editor on that printer.
    QPushButton* what = nullptr;
    QApplication::processEvents();
    for (QPushButton* b : tab->cards()->findChildren<QPushButton*>())
        if (b->text() == i18n::tr("settings.what_prints")) what = what ? what : b;
    ASSERT_NE(what, nullptr);
    QString shown_printer;
    // The callback records which printer the editor was opened on and rejects, so the click can
    // return.
    modal::when_shown<RoutingRulesEditor>([&](RoutingRulesEditor* editor) {
        shown_printer = editor->printer() ? editor->printer()->printer_name : QString();
        editor->reject();
    });
    click(what);
    // The first card's rules button is expected to open the editor on the first printer listed in
    // the registry.
    EXPECT_EQ(shown_printer, printers::list_printers().front().printer_name);

    // The receipt preview starts with the store name and ends with the footer, and no line is
    // longer than 38 characters.
    const QStringList preview = tab->preview()->toPlainText().split('\n');
    EXPECT_EQ(preview.front().trimmed(), get_settings()->store_name);
    EXPECT_EQ(preview.back().trimmed(), get_settings()->receipt_footer);
    for (const QString& line : preview) EXPECT_LE(line.size(), 38) << line.toStdString();
}

// A change of language rebuilds the screen in the new language on the tab
// that was open.
TEST_F(SettingsScreenTest, LanguageSwitchRebuildsOnTheSameTab) {
    testsupport::login_as(QStringLiteral("manager"));
    MainWindow w;
    w.on_login();
    w.show_screen(QStringLiteral("settings"));
    auto* first = qobject_cast<SettingsScreen*>(w.screen(QStringLiteral("settings")));
    ASSERT_NE(first, nullptr);
    first->tabs()->setCurrentIndex(SettingsScreen::Language);
    // The QPointer becomes null once the old screen is deleted; the wait gives that deferred
    // deletion and the rebuild time to happen.
    QPointer<SettingsScreen> old(first);
    click(first->language_tab()->button(QStringLiteral("en")));
    QTest::qWait(20);
    EXPECT_TRUE(old.isNull());
    auto* again = qobject_cast<SettingsScreen*>(w.screen(QStringLiteral("settings")));
    ASSERT_NE(again, nullptr);
    // The rebuilt screen opens on the Language tab that was current, with English tab text and the
    // English button checked.
    EXPECT_EQ(again->tabs()->currentIndex(), int(SettingsScreen::Language));
    EXPECT_EQ(again->tabs()->tabText(SettingsScreen::Language), "🌐 Language");
    EXPECT_TRUE(again->language_tab()->button(QStringLiteral("en"))->isChecked());
}

}  // namespace
