// The shifts screen driven as a cashier and a manager would: open a shift,
// watch its figures, close it with a count and read the Z report; correct a
// closed shift; print (or save) the report; and pictures of it all in Arabic
// and English for a person to look at.

#include "modules/shifts/shift_test_util.h"

#include "app/startup.h"
#include "core/config.h"
#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "ui/login/modal.h"
#include "ui/shifts/close_shift_dialog.h"
#include "ui/shifts/edit_shift_dialog.h"
#include "ui/shifts/open_shift_dialog.h"
#include "ui/shifts/shift_screen.h"
#include "ui/shifts/shift_ui.h"
#include "ui/shifts/z_report_dialog.h"
#include "ui/theme/theme.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "utils/printing/zreport_image.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

using namespace shifttest;

// Tests the shifts screen and its dialogs end to end on a ShiftTest fixture that supplies sale,
// refund and shift helpers. Each test builds the screen lazily with shown(). Modal dialogs are
// driven by registering a callback with modal::when_shown before clicking the button that opens
// them, and the MessageBoxSeam member records what message boxes would have shown. SetUp switches
// to English left to right, so amounts read like "100.000 LYD"; TearDown drops the screen, clears
// any report printer a test installed and restores Arabic right to left. The cell helpers read the
// history table, whose row 0 is the newest shift.
class ShiftScreenTest : public ShiftTest {
protected:
    void SetUp() override {
        ShiftTest::SetUp();
        i18n::set_language(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
    void TearDown() override {
        screen.reset();
        shift_ui::set_report_printer({});
        i18n::set_language(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        ShiftTest::TearDown();
    }
    ShiftScreen& shown() {
        // Built once per test and reused; a test that needs it rebuilt in another language resets
        // the pointer first.
        if (!screen) {
            screen = std::make_unique<ShiftScreen>();
            screen->resize(1200, 800);
            screen->show();
            // Waits until the window is exposed so clicks and grabs reach a painted widget; a
            // failure is recorded but the screen is still returned.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        }
        return *screen;
    }
    static void type_amount(QDoubleSpinBox* box, const QString& amount) {
        // Selecting first makes the typed text replace the current value rather than add to it.
        // interpretText commits it at once, so banners driven by the value update before the next
        // read.
        box->selectAll();
        QTest::keyClicks(box, amount);
        box->interpretText();
    }
    QStringList messages(const char* kind) const {
        QStringList out;
        // Keeps only the messages of one kind, such as info or alert, in the order they were
        // shown.
        for (const ui::ShownBox& b : boxes.shown(QString::fromLatin1(kind))) out << b.message;
        return out;
    }
    // A cell's text without the marks that keep a figure left to right.
    QString cell(int row, int col) const {
        return screen->history()->item(row, col)->text().remove(QChar(0x200E));
    }
    QString cell_colour(int row, int col) const {
        // QColor::name gives lower-case #rrggbb, which is why expected colours are lowered before
        // comparing.
        return screen->history()->item(row, col)->foreground().color().name();
    }

    ui::MessageBoxSeam boxes;
    std::unique_ptr<ShiftScreen> screen;
};

TEST_F(ShiftScreenTest, OpenSellCloseWithACountAndReadTheReport) {
    ShiftScreen& s = shown();
    EXPECT_EQ(s.status_title()->text(), i18n::tr("shift.none_open"));
    // With no open shift the screen has no cash stat at all, not a zero one.
    EXPECT_EQ(s.stat(QStringLiteral("cash")), nullptr);

    // Registered before the click because the dialog runs modally: the callback fills it and
    // confirms while the click call is still blocked.
    modal::when_shown<OpenShiftDialog>([](OpenShiftDialog* d) {
        type_amount(d->cash_box(), QStringLiteral("100"));
        QTest::keyClicks(d->note_edit(), QStringLiteral("  morning  "));
        QTest::mouseClick(d->confirm_button(), Qt::LeftButton);
    });
    QTest::mouseClick(s.status_button(), Qt::LeftButton);
    const auto open = shifts::get_open_shift();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->opening_cash, m("100"));
    // The note typed with surrounding spaces is stored trimmed.
    EXPECT_EQ(open->notes, "morning");
    EXPECT_EQ(messages("info"), QStringList{i18n::tr("shift.opened_ok")});
    EXPECT_TRUE(s.status_title()->text().contains(open->shift_number));

    // Cash counts sale totals, not what was handed over: 200 + 50 = 250 in cash, 15 on card, 265
    // in all, and the two refunds add up to 37.
    sell("10", "20", {pay("cash", "200")});
    sell("5", "10", {pay("cash", "60")});  // 10 handed back
    sell("1", "15", {pay("card", "15")});
    refund(open->uuid, "30", "cash");
    refund(open->uuid, "7", "card");
    s.refresh();
    EXPECT_EQ(s.stat(QStringLiteral("opening"))->value_label()->text(), "100.000 LYD");
    EXPECT_EQ(s.stat(QStringLiteral("invoices"))->value_label()->text(), "3");
    EXPECT_EQ(s.stat(QStringLiteral("cash"))->value_label()->text(), "250.000 LYD");
    EXPECT_EQ(s.stat(QStringLiteral("card"))->value_label()->text(), "15.000 LYD");
    EXPECT_EQ(s.stat(QStringLiteral("total"))->value_label()->text(), "265.000 LYD");
    EXPECT_EQ(s.stat(QStringLiteral("returns"))->value_label()->text(), "37.000 LYD");

    // Close: 100 + 250 − 30 (the card refund stays out) = 320 expected.
    QStringList banners;
    QString report_difference;
    QString report_colour;
    modal::when_shown<CloseShiftDialog>([&](CloseShiftDialog* d) {
        banners << d->expected_label()->text() << d->cash_returns_label()->text()
                << d->difference_banner()->text();
        // The banner is read three times: before any count (balanced), at 318 (2.000 short) and at
        // 320.005 (0.005 over), each with its arrow mark.
        type_amount(d->counted_box(), QStringLiteral("318"));
        banners << d->difference_banner()->text();
        type_amount(d->counted_box(), QStringLiteral("320.005"));
        banners << d->difference_banner()->text();
        // Saving the count opens the Z report modally, so its handler is registered inside the
        // close dialog's callback, before the save click.
        modal::when_shown<ZReportDialog>([&](ZReportDialog* z) {
            report_difference = z->value(QStringLiteral("z_difference"))->text();
            report_colour = z->value(QStringLiteral("z_difference"))->styleSheet();
            QTest::mouseClick(z->close_button(), Qt::LeftButton);
        });
        QTest::mouseClick(d->save_button(), Qt::LeftButton);
    });
    QTest::mouseClick(s.status_button(), Qt::LeftButton);
    const QStringList expected_banners{
        QStringLiteral("320.000 LYD"), QStringLiteral("30.000 LYD"), i18n::tr("shift.balanced"),
        QStringLiteral("⬇️  ") + i18n::tr("shift.short_by", {{QStringLiteral("v"), "2.000"},
                                                                 {QStringLiteral("cur"), "LYD"}}),
        QStringLiteral("⬆️  ") + i18n::tr("shift.over_by", {{QStringLiteral("v"), "0.005"},
                                                                {QStringLiteral("cur"), "LYD"}})};
    EXPECT_EQ(banners, expected_banners);
    // The report and the history judge 0.005 as none.
    EXPECT_EQ(report_difference, "+0.005 LYD");
    // Green, as for a balanced shift, even though the stored difference is not zero.
    EXPECT_TRUE(report_colour.contains(QLatin1String(shift_ui::GREEN)));
    const shifts::Shift closed = *shifts::get_shift(open->uuid);
    EXPECT_EQ(closed.status, "closed");
    EXPECT_EQ(closed.difference, m("0.005"));

    EXPECT_EQ(s.status_title()->text(), i18n::tr("shift.none_open"));
    // After closing, the history holds just this shift; column 3 is the sales total and column 4
    // the difference.
    ASSERT_EQ(s.history()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), closed.shift_number);
    EXPECT_EQ(cell(0, 3), "265.000");
    EXPECT_EQ(cell(0, 4), "+0.005");
    EXPECT_EQ(cell_colour(0, 4), QString::fromLatin1(shift_ui::GREEN).toLower());
    EXPECT_EQ(cell(0, 5), i18n::tr("shift.status_closed"));
}

TEST_F(ShiftScreenTest, HistoryColoursShortOverAndOpenShifts) {
    const struct {
        const char* counted;
        const char* text;
        const char* colour;
    } closes[] = {{"98", "-2.000", shift_ui::RED}, {"103.5", "+3.500", shift_ui::AMBER}};
    for (const auto& c : closes) {
        const shifts::Shift sh = shifts::open_shift(m("100"));
        shifts::close_shift(sh.uuid, m(c.counted));
    }
    // A third shift is left open, so the newest history row has no difference yet.
    shifts::open_shift(m("1"));
    ShiftScreen& s = shown();
    ASSERT_EQ(s.history()->rowCount(), 3);
    EXPECT_EQ(cell(0, 4), "—");  // the open one, newest
    EXPECT_EQ(cell(0, 7), "—");
    for (int i = 0; i < 2; ++i) {
        // Rows run newest first, so closes[0], the oldest, sits on row 2 and closes[1] on row 1.
        EXPECT_EQ(cell(2 - i, 4), QString::fromLatin1(closes[i].text));
        EXPECT_EQ(cell_colour(2 - i, 4), QString::fromLatin1(closes[i].colour).toLower());
    }
}

TEST_F(ShiftScreenTest, AManagerCorrectsAClosedShiftFromTheHistory) {
    const shifts::Shift sh = shifts::open_shift(m("100"));
    // Expected cash is 100 + 250 − 30 = 320, so the count of 318 closes the shift 2.000 short.
    sell("25", "10", {pay("cash", "250")});
    refund(sh.uuid, "30", "cash");
    shifts::close_shift(sh.uuid, m("318"));

    ShiftScreen& s = shown();
    {
        // Freed at the end of this block, before the second menu is built under another login.
        std::unique_ptr<QMenu> menu(s.context_menu(0));
        EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("edit_shift")), nullptr);  // a cashier
    }
    // log_in switches the current user, and the menu built after it carries the edit action.
    log_in(kMona);
    std::unique_ptr<QMenu> menu(s.context_menu(0));
    QAction* edit = menu->findChild<QAction*>(QStringLiteral("edit_shift"));
    ASSERT_NE(edit, nullptr);
    QStringList previews;
    modal::when_shown<EditShiftDialog>([&](EditShiftDialog* d) {
        previews << d->preview()->text();
        // Lowering the opening to 90 moves expected cash to 310, which turns the stored count of
        // 318 into 8.000 over; the preview shows this before saving.
        type_amount(d->opening_box(), QStringLiteral("90"));
        previews << d->preview()->text();
        d->note_edit()->setText(QStringLiteral(" counted twice "));
        QTest::mouseClick(d->save_button(), Qt::LeftButton);
    });
    // Triggering the action opens the editor modally and runs the callback registered above.
    edit->trigger();
    const QStringList expected{
        i18n::tr("shift.expected_after",
                 {{QStringLiteral("v"), "320.000 LYD"}, {QStringLiteral("diff"), "-2.000"}}),
        i18n::tr("shift.expected_after",
                 {{QStringLiteral("v"), "310.000 LYD"}, {QStringLiteral("diff"), "+8.000"}})};
    EXPECT_EQ(previews, expected);
    EXPECT_EQ(messages("info"), QStringList{i18n::tr("shift.updated_ok")});
    const shifts::Shift fixed = *shifts::get_shift(sh.uuid);
    EXPECT_EQ(fixed.opening_cash, m("90"));
    EXPECT_EQ(fixed.difference, m("8"));
    EXPECT_EQ(fixed.notes, "counted twice");
    EXPECT_EQ(fixed.opened_at, sh.opened_at);  // the editor kept the stored time
    // The history row shows the new opening and difference once the save returns.
    EXPECT_EQ(cell(0, 2), "90.000");
    EXPECT_EQ(cell(0, 4), "+8.000");
}

TEST_F(ShiftScreenTest, ARefusedOpenStaysInTheDialog) {
    ShiftScreen& s = shown();
    shifts::open_shift(m("5"));  // meanwhile, on another till
    bool still_open = false;
    // The refused confirm leaves the dialog visible; reject is needed so the modal call returns
    // and the test can go on.
    modal::when_shown<OpenShiftDialog>([&](OpenShiftDialog* d) {
        QTest::mouseClick(d->confirm_button(), Qt::LeftButton);
        still_open = d->isVisible();
        d->reject();
    });
    QTest::mouseClick(s.status_button(), Qt::LeftButton);
    EXPECT_TRUE(still_open);
    // The alert is compared as fixed Arabic text even though the test runs in English.
    EXPECT_EQ(messages("alert"),
              QStringList{QStringLiteral("لديك وردية مفتوحة بالفعل. أغلقها أولاً.")});
}

TEST_F(ShiftScreenTest, PrintingSavesAPictureWhenNothingPrints) {
    const shifts::Shift sh = shifts::open_shift(m("50"));
    sell("2", "10", {pay("cash", "20")});
    // Expected cash is 50 + 20 = 70, so the shift closes balanced.
    shifts::close_shift(sh.uuid, m("70"));

    ZReportDialog d(sh.uuid);
    d.print();  // no printer set
    // With nothing printed, the report is saved as a PNG named after the shift number in the
    // receipts folder, and an info box gives its path.
    const QString path =
        QDir(config::paths().receipts_dir)
            .filePath(QStringLiteral("zreport_") + sh.shift_number + QStringLiteral(".png"));
    EXPECT_EQ(messages("info"),
              QStringList{QStringLiteral("💾  ") +
                          i18n::tr("shift.saved_as_image", {{QStringLiteral("path"), path}})});
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.width(), receipt::PAPER_WIDTH);
    // The saved picture must not be a one-bit monochrome image.
    EXPECT_FALSE(saved.isGrayscale() && saved.format() == QImage::Format_Mono);

    // With a printer that takes it: printed, nothing more saved.
    QFile::remove(path);
    save_setting(QStringLiteral("printer_name"), QStringLiteral("Front"));
    QString sent_to;
    // Replaces the print path with a lambda that records the printer name and shift number and
    // reports success.
    shift_ui::set_report_printer(
        [&](const shifts::ZReport& z, const receipt::StoreInfo&, const QString& printer) {
            sent_to = printer + u'|' + z.shift.shift_number;
            return printing::PrintResult{true, QString()};
        });
    // Cleared so that only the messages of this print are compared.
    boxes.clear();
    d.print();
    EXPECT_EQ(sent_to, QStringLiteral("Front|") + sh.shift_number);
    EXPECT_EQ(messages("info"), QStringList{i18n::tr("shift.printed_ok")});
    EXPECT_FALSE(QFile::exists(path));

    // A printer that fails: the picture again.
    shift_ui::set_report_printer(
        [](const shifts::ZReport&, const receipt::StoreInfo&, const QString&) {
            // A failed result falls back to saving the picture, just as when no printer is set.
            return printing::PrintResult{false, QStringLiteral("off")};
        });
    d.print();
    EXPECT_TRUE(QFile::exists(path));
}

TEST(ZReportPicture, FileNamesStayInTheirFolder) {
    const struct {
        const char* number;
        const char* file;
    } cases[] = {{"SH-20250114-003", "zreport_SH-20250114-003.png"},
                 {"../../etc/x", "zreport_______etc_x.png"},
                 {"C:\\a b", "zreport_C__a_b.png"}};
    // Dots, slashes, backslashes, colons and spaces become underscores, so "../../" turns into six
    // underscores and no part of the number can leave the receipts folder; letters, digits and
    // dashes stay.
    for (const auto& c : cases)
        EXPECT_EQ(receipt::zreport_file_name(QString::fromLatin1(c.number)),
                  QString::fromLatin1(c.file));
}

// Pictures for a person to look at: the screen with an open shift and its
// history, the close dialog and the Z report (on screen and as printed), in
// Arabic and English.
TEST_F(ShiftScreenTest, Screenshots) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The application font and theme are changed for the pictures and put back at the end, because
    // the application object outlives the test.
    const QFont saved_font = app->font();
    app->setFont(startup::application_font());
    themes::install_theme(*app, QStringLiteral("light"));
    // Pictures go to a shots folder beside the test binary's folder, which is created if missing.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
    QDir().mkpath(dir);

    const QString coffee = stocked(QStringLiteral("قهوة عربية"), "1000", "3", "1");
    // The closed shift has an opening of 100, 200 in cash, 12 on card and 30 refunded in cash, so
    // 270 is expected against a count of 268.5.
    const shifts::Shift old = shifts::open_shift(m("100"));
    sell("10", "20", {pay("cash", "200")});
    pos::create_sale({line(coffee, "4", "3")}, {pay("card", "12")});
    refund(old.uuid, "30", "cash");
    shifts::close_shift(old.uuid, m("268.5"), QStringLiteral("ناقص ورقة"));
    // A second shift stays open so the screen picture shows live figures.
    const shifts::Shift now = shifts::open_shift(m("150"));
    sell("3", "12.5", {pay("cash", "40")});
    pos::create_sale({line(coffee, "2", "3")}, {pay("cash", "6")});

    // Shows the widget, waits for it to be exposed and flushes events so that layout and painting
    // finish before the grab; a failed ASSERT returns only from this lambda.
    const auto grab = [&](QWidget* w, const QString& name) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QApplication::processEvents();
        EXPECT_TRUE(
            w->grab().save(dir + QStringLiteral("/shifts_") + name + QStringLiteral(".png")));
    };
    for (const char* lang : {"ar", "en"}) {
        i18n::set_language(QString::fromLatin1(lang));
        QApplication::setLayoutDirection(i18n::get_direction());
        const QString l = QString::fromLatin1(lang);
        // Reset so that shown() builds a new screen in the language just set.
        screen.reset();
        grab(&shown(), QStringLiteral("screen_") + l);
        CloseShiftDialog close(now);
        // A count is typed so that the close picture shows a difference banner.
        type_amount(close.counted_box(), QStringLiteral("180"));
        grab(&close, QStringLiteral("close_") + l);
        ZReportDialog z(old.uuid);
        z.resize(520, 1100);
        grab(&z, QStringLiteral("zreport_") + l);
        z.hide();
        close.hide();
    }
    const auto report = shifts::get_z_report(old.uuid);
    // The printed form is rendered once, outside the language loop.
    const receipt::RenderResult printed = receipt::render_zreport_image(*report);
    ASSERT_TRUE(printed.ok()) << printed.error.toStdString();
    EXPECT_TRUE(printed.image.save(dir + QStringLiteral("/shifts_zreport_print.png")));

    themes::uninstall_theme(*app);
    app->setFont(saved_font);
}

}  // namespace
