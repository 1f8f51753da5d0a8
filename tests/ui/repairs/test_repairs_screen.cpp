// The repairs desk driven with keys and clicks: a device taken in, parts and
// labour put on it from the job window, its status moved, and the hand-back
// paid in the till's cash dialog; cancelling after a yes; the refusals shown;
// the sidebar entry only while repairs are on; the customer's ticket printed
// through a test print server and read back from its bytes; pictures in
// Arabic and English.

#include "core/config.h"
#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/inventory/inventory.h"
#include "modules/printing/printers.h"
#include "modules/repairs/job_ticket.h"
#include "modules/repairs/repairs.h"
#include "support/cups_harness.h"
#include "support/escpos_decode.h"
#include "support/people.h"
#include "support/ui/shots.h"
#include "ui/checkout/cash_dialog.h"
#include "ui/checkout/checkout_flow.h"
#include "ui/main_window/nav_items.h"
#include "ui/main_window/screens.h"
#include "ui/repairs/repair_dialogs.h"
#include "ui/repairs/repairs_screen.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Branch id that the fixture passes to login_as before each repairs test.
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);

// Parses a decimal literal such as "80" into Money and unwraps the result directly, so it is meant
// only for literals written in these tests.
Money m(const char* text) { return Money::parse(QString::fromLatin1(text)).value(); }

// Adds a product and returns the id that add_product gives back; the tests pass that id to
// get_stock and add_item. With service set, the product is labour rather than a stocked part.
QString product(const char* name_ar, const char* price, const char* stock, bool service,
                const char* barcode = "") {
    inventory::NewProduct p;
    // The Arabic text goes into both name fields, so the same name shows whichever field a list or
    // table reads.
    p.name = QString::fromUtf8(name_ar);
    p.name_ar = QString::fromUtf8(name_ar);
    p.price = m(price);
    // The opening stock, such as "5" for the screen part, is the count that the hand-back later
    // lowers to 4.
    p.opening_stock = Qty::parse(QString::fromLatin1(stock)).value();
    p.is_service = service;
    p.barcode = QString::fromLatin1(barcode);
    return inventory::add_product(p);
}

// Types `text` a key at a time, Arabic letters included.
void type(QWidget* edit, const QString& text) {
    // Each character goes through as its own key click with the character as event text, so the
    // widget receives it through its text input as typing would, not through setText.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Collects a row's text column by column, with an empty string where a cell has no item, so the
// list always has columnCount entries and compares position by position.
QStringList cells(const SmartTable* t, int row) {
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << (t->item(row, c) ? t->item(row, c)->text() : QString());
    return out;
}

// Before each test, this fixture logs in as manager at the main branch and turns repairs on
// through cap_repairs.
class RepairsScreenTest : public testsupport::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        testsupport::login_as(QStringLiteral("manager"), kMain);
        save_setting(QStringLiteral("cap_repairs"), QStringLiteral("1"));
    }
    void TearDown() override {
        // Pictures switches the language for each shot; restoring Arabic and right-to-left keeps
        // the next test from inheriting English.
        i18n::set_language(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        PeopleTest::TearDown();
    }
    // Returns the messages of the boxes recorded under one kind, such as "alert", "confirm" or
    // "info", in the order they appeared.
    QStringList shown(const char* kind) const {
        QStringList out;
        for (const ui::ShownBox& b : boxes.shown(QString::fromLatin1(kind))) out << b.message;
        return out;
    }
    // Scans rows for the one whose NUMBER cell equals number and returns -1 when there is none,
    // which callers check with ASSERT_GE before selecting it.
    static int row_of(const SmartTable* t, const QString& number) {
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, RepairsScreen::NUMBER)->text() == number) return r;
        return -1;
    }

    // Records every message box the screen shows and supplies the answers set with answer_yes or
    // answer_no; clear() empties the record.
    ui::MessageBoxSeam boxes;
};

TEST_F(RepairsScreenTest, ADeviceIsTakenInWorkedOnAndHandedBackFromTheScreen) {
    const QString screen_part = product("شاشة سامسونج A52", "80", "5", false, "6001");
    const QString fitting = product("أجرة تركيب شاشة", "20", "0", true);
    RepairsScreen screen;
    screen.resize(1100, 700);
    screen.show();
    // No job exists yet, so the list starts empty.
    EXPECT_EQ(screen.table()->rowCount(), 0);

    // Nothing selected: every action asks for a job first.
    for (QPushButton* b : {screen.open_button(), screen.deliver_button(), screen.cancel_button()})
        QTest::mouseClick(b, Qt::LeftButton);
    // With no row selected, each of the three buttons gives the same "repair.pick" alert, one per
    // click.
    EXPECT_EQ(shown("alert"), QStringList(3, i18n::tr(QStringLiteral("repair.pick"))));
    // Cleared so that the intake's single refusal is the only alert checked next.
    boxes.clear();

    // Intake: an empty device is refused and the dialog stays to be filled.
    CheckoutDialogSeam seam([&](QDialog* d) {
        // Every dialog the screen opens is handed to this handler, and the first one must be the
        // intake dialog.
        auto* intake = qobject_cast<IntakeDialog*>(d);
        ASSERT_TRUE(intake);
        // Taking in with an empty device raises the refusal alert and leaves the dialog visible
        // for the fields below.
        QTest::mouseClick(intake->take_in_button(), Qt::LeftButton);
        EXPECT_TRUE(intake->isVisible());
        type(intake->device_edit(), QStringLiteral("Samsung A52"));
        type(intake->phone_edit(), QStringLiteral("0912345678"));
        type(intake->name_edit(), QStringLiteral("سالم"));
        type(intake->fault_edit(), QStringLiteral("الشاشة مكسورة"));
        // A quote of 110 is checked later as the job's quoted_amount.
        intake->quote_box()->setValue(110);
        QTest::mouseClick(intake->take_in_button(), Qt::LeftButton);
    });
    QTest::mouseClick(screen.new_button(), Qt::LeftButton);
    // Only the empty-device refusal appears, because the second take-in has every field it needs.
    EXPECT_EQ(shown("alert"), QStringList{QStringLiteral("أدخل الجهاز / Enter the device")});
    ASSERT_EQ(screen.table()->rowCount(), 1);
    // The expected number takes the first four characters of db::now_iso(), the year, and serial
    // 0001 for the first job.
    const QString number = QStringLiteral("R-MAIN-%1-0001").arg(db::now_iso().left(4));
    // The columns are number, device, name, phone, fault, status text, total ("0" with no lines
    // yet) and the date as the first ten characters of now_iso.
    EXPECT_EQ(cells(screen.table(), 0),
              (QStringList{number, QStringLiteral("Samsung A52"), QStringLiteral("سالم"),
                           QStringLiteral("0912345678"), QStringLiteral("الشاشة مكسورة"),
                           i18n::tr(QStringLiteral("repair.status_received")), QStringLiteral("0"),
                           db::now_iso().left(10)}));
    // The only job is at index 0.
    const QString job = repairs::list_jobs().at(0).uuid;
    EXPECT_EQ(repairs::get_job(job)->quoted_amount, m("110"));

    // The job window: a part by its barcode, the labour by its name, ready.
    boxes.clear();
    // Records the class name of each dialog in the order it opens, compared after the hand-back
    // with JobDialog, CashDialog and ReceiptDialog.
    QStringList opened;
    seam.set_handler([&](QDialog* d) {
        opened << QString::fromLatin1(d->metaObject()->className());
        if (auto* cash = qobject_cast<CashDialog*>(d)) {
            // The total is 100: the 80 part plus one 20 labour line, after the two-hour line is
            // removed below. Paying 150 is more than the total.
            EXPECT_EQ(cash->total(), m("100"));
            cash->amount_box()->setValue(150);
            QTest::mouseClick(cash->confirm_button(), Qt::LeftButton);
            return;
        }
        auto* dialog = qobject_cast<JobDialog*>(d);
        // Any other dialog, such as the on-screen receipt, is left as it is and the handler
        // returns.
        if (!dialog) return;  // the receipt on screen: closed
        EXPECT_EQ(dialog->windowTitle(), number + QStringLiteral(" — Samsung A52"));
        QTest::mouseClick(dialog->deliver_button(), Qt::LeftButton);
        // Delivering with no lines gives nothing_to_charge, and removing with no line selected
        // gives pick_item, as the first and second alerts.
        EXPECT_EQ(shown("alert").value(0), i18n::tr(QStringLiteral("repair.nothing_to_charge")));
        QTest::mouseClick(dialog->remove_button(), Qt::LeftButton);
        EXPECT_EQ(shown("alert").value(1), i18n::tr(QStringLiteral("repair.pick_item")));

        // The barcode 6001 finds only the screen part. Return fills the product box, and nothing
        // is added until the add button is clicked.
        type(dialog->product_search(), QStringLiteral("6001"));
        QTest::keyClick(dialog->product_search(), Qt::Key_Return);
        ASSERT_EQ(dialog->product_box()->count(), 1);
        EXPECT_EQ(dialog->lines_table()->rowCount(), 0);  // Enter only searched
        QTest::mouseClick(dialog->add_button(), Qt::LeftButton);
        dialog->product_search()->clear();
        // A plain alef is typed, and it matches the hamza alef at the start of the labour's name
        // "أجرة".
        type(dialog->product_search(), QStringLiteral("اجرة"));  // folded
        QTest::keyClick(dialog->product_search(), Qt::Key_Return);
        ASSERT_EQ(dialog->product_box()->count(), 1);
        // Quantity 2 at price 20 gives the row 2, 20, 40.
        dialog->quantity_box()->setValue(2);
        QTest::mouseClick(dialog->add_button(), Qt::LeftButton);
        ASSERT_EQ(dialog->lines_table()->rowCount(), 2);
        EXPECT_EQ(cells(dialog->lines_table(), 1),
                  (QStringList{QStringLiteral("أجرة تركيب شاشة"), QStringLiteral("2"),
                               QStringLiteral("20"), QStringLiteral("40")}));
        // The 40 line is removed and labour is added again with quantity 1, so the total becomes
        // 80 + 20 = 100.
        dialog->lines_table()->selectRow(1);
        QTest::mouseClick(dialog->remove_button(), Qt::LeftButton);
        dialog->quantity_box()->setValue(1);
        QTest::mouseClick(dialog->add_button(), Qt::LeftButton);
        EXPECT_EQ(dialog->total_label()->text(),
                  i18n::tr(QStringLiteral("repair.total")) + QStringLiteral(": 100"));

        // The status list offers the moves allowed from here, delivery apart.
        QStringList offered;
        for (int i = 0; i < dialog->status_box()->count(); ++i)
            offered << dialog->status_box()->itemData(i).toString();
        EXPECT_EQ(offered, (QStringList{"received", "in_progress", "ready"}));
        // Index 2 is "ready". processEvents lets the change reach the stored job, and the list is
        // then rebuilt with "ready" as its first entry.
        dialog->status_box()->setCurrentIndex(2);
        QApplication::processEvents();
        EXPECT_EQ(repairs::get_job(job)->status, QStringLiteral("ready"));
        EXPECT_EQ(dialog->status_box()->itemData(0).toString(), QStringLiteral("ready"));
        // Lines on an open job do not take stock yet; the part stays at 5 until the hand-back
        // sells it.
        EXPECT_EQ(inventory::get_stock(screen_part), Qty::whole(5));

        // Yes is set in advance for the question raised because no shift is open.
        boxes.answer_yes();  // no shift open: sell anyway
        QTest::mouseClick(dialog->deliver_button(), Qt::LeftButton);
    });
    // A row must be selected before deliver opens its job window.
    screen.table()->selectRow(0);
    QTest::mouseClick(screen.deliver_button(), Qt::LeftButton);

    // No receipt printer: the receipt is shown on screen once printing is done.
    for (int i = 0; i < 200 && !opened.contains(QStringLiteral("ReceiptDialog")); ++i)
        QTest::qWait(25);
    // The wait above allows up to 200 × 25 ms = 5 s. On failure, the recorded alerts are printed
    // to show what stopped the flow.
    EXPECT_EQ(opened, (QStringList{"JobDialog", "CashDialog", "ReceiptDialog"}))
        << shown("alert").join(u'\n').toStdString();
    // Delivery marks the job delivered and links it to a sale whose stored total_amount is 100.
    const auto done = repairs::get_job(job);
    EXPECT_EQ(done->status, QStringLiteral("delivered"));
    ASSERT_FALSE(done->sale_uuid.isEmpty());
    EXPECT_EQ(db::get_connection()
                  .scalar(QStringLiteral("SELECT total_amount FROM sales WHERE uuid = ?"),
                          {done->sale_uuid})
                  .toDouble(),
              100.0);
    // One part was sold, 5 → 4. The labour is a service with opening stock 0.
    EXPECT_EQ(inventory::get_stock(screen_part), Qty::whole(4));
    // Handed back: out of the open list, and shown as delivered with it all.
    EXPECT_EQ(screen.table()->rowCount(), 0);
    // The delivered job left the list while the open-only box was on; clicking the box turns the
    // filter off, so the delivered job lists again.
    QTest::mouseClick(screen.open_only_box(), Qt::LeftButton);
    ASSERT_EQ(screen.table()->rowCount(), 1);
    EXPECT_EQ(screen.table()->item(0, RepairsScreen::STATUS)->text(),
              i18n::tr(QStringLiteral("repair.status_delivered")));
    EXPECT_EQ(screen.table()->item(0, RepairsScreen::TOTAL)->text(), QStringLiteral("100"));

    // A delivered job's window keeps its lines and refuses to move.
    seam.set_handler([&](QDialog* d) {
        // A delivered job's window opens with deliver, status and add all disabled.
        auto* dialog = qobject_cast<JobDialog*>(d);
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->deliver_button()->isEnabled());
        EXPECT_FALSE(dialog->status_box()->isEnabled());
        EXPECT_FALSE(dialog->add_button()->isEnabled());
    });
    // The click and double-click land at the centre of the first cell; the double-click opens the
    // window, and seam.opened() records its class.
    const QPoint cell = screen.table()->visualItemRect(screen.table()->item(0, 0)).center();
    QTest::mouseClick(screen.table()->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(screen.table()->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(seam.opened().last(), QStringLiteral("JobDialog"));
}

TEST_F(RepairsScreenTest, CancellingAsksFirstAndTheSearchFindsByPhone) {
    // There are three jobs. The third is delivered through the module with a 5 cash payment for
    // its one 5 service line, so only two are open.
    const QString a = repairs::create_job(
        {.device = QStringLiteral("iPhone 11"), .customer_phone = QStringLiteral("0912000111")});
    repairs::create_job(
        {.device = QStringLiteral("Nokia 3310"), .customer_phone = QStringLiteral("0925000222")});
    const QString delivered = repairs::create_job({.device = QStringLiteral("Redmi 9")});
    repairs::add_item(delivered, product("أجرة فحص", "5", "0", true));
    repairs::deliver(delivered, {{QStringLiteral("cash"), m("5")}});

    RepairsScreen screen;
    screen.show();
    // The delivered job is left out while the list shows open jobs only.
    ASSERT_EQ(screen.table()->rowCount(), 2);
    // "0912" matches only the iPhone's phone 0912000111 once Return runs the search.
    type(screen.search_box(), QStringLiteral("0912"));
    QTest::keyClick(screen.search_box(), Qt::Key_Return);
    ASSERT_EQ(screen.table()->rowCount(), 1);
    EXPECT_EQ(screen.table()->item(0, RepairsScreen::DEVICE)->text(), QStringLiteral("iPhone 11"));

    // No: nothing changes. Yes: cancelled and gone from the open list.
    screen.table()->selectRow(0);
    // With No answered, the job stays "received".
    boxes.answer_no();
    QTest::mouseClick(screen.cancel_button(), Qt::LeftButton);
    EXPECT_EQ(repairs::get_job(a)->status, QStringLiteral("received"));
    boxes.answer_yes();
    screen.table()->selectRow(0);
    QTest::mouseClick(screen.cancel_button(), Qt::LeftButton);
    // Each cancel click asks once, so there are two identical questions, titled with the repairs
    // title.
    EXPECT_EQ(shown("confirm"), QStringList(2, i18n::tr(QStringLiteral("repair.confirm_cancel"))));
    EXPECT_EQ(boxes.shown("confirm").at(0).title, i18n::tr(QStringLiteral("repair.title")));
    EXPECT_EQ(repairs::get_job(a)->status, QStringLiteral("cancelled"));
    // The search still says "0912", and the cancelled iPhone left the open list, so no row
    // remains.
    EXPECT_EQ(screen.table()->rowCount(), 0);

    // A delivered job cannot be cancelled: its refusal is shown.
    screen.search_box()->clear();
    // Turning open-only off lists all three jobs, and the delivered one is found by its job
    // number.
    screen.open_only_box()->setChecked(false);
    const int r = row_of(screen.table(), repairs::get_job(delivered)->job_number);
    ASSERT_GE(r, 0);
    screen.table()->selectRow(r);
    boxes.answer_yes();
    QTest::mouseClick(screen.cancel_button(), Qt::LeftButton);
    // Even with Yes preset, the delivered job's refusal is shown as the only alert.
    EXPECT_EQ(shown("alert"),
              QStringList{QStringLiteral("تم تسليم هذا الطلب / Already delivered")});
}

TEST_F(RepairsScreenTest, TheSidebarOffersRepairsOnlyWhileTheyAreOn) {
    // Returns true when the sidebar built from the current settings has an item whose screen is
    // "repairs".
    const auto listed = [] {
        for (const NavItem& item : nav_for_this_shop(*get_settings()))
            if (QLatin1String(item.screen) == QLatin1String("repairs")) return true;
        return false;
    };
    // The fixture's SetUp turned cap_repairs on.
    EXPECT_TRUE(listed());
    save_setting(QStringLiteral("cap_repairs"), QStringLiteral("0"));
    EXPECT_FALSE(listed());
    // With repairs off, create_screen still builds the repairs screen; only the sidebar drops it.
    std::unique_ptr<QWidget> made(create_screen(QStringLiteral("repairs")));
    EXPECT_TRUE(qobject_cast<RepairsScreen*>(made.get()));
}

// The ticket the customer takes, printed on the shop's receipt printer.
class RepairTicketPrint : public RepairsScreenTest {
protected:
    // One print server serves the whole suite and is deleted once after its last test.
    static void SetUpTestSuite() { server = new testsupport::CupsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // The skip comes before the base SetUp, so a test without a print server neither logs in
        // nor changes settings.
        if (!server->ready())
            GTEST_SKIP() << "\n*** CUPS PRINT TESTS SKIPPED: the test print server could not "
                            "start: "
                         << server->why_not_ready().toStdString() << " ***\n";
        RepairsScreenTest::SetUp();
        // For each test, printing is pointed at the suite's server; TearDown releases it before
        // the base teardown.
        scoped = std::make_unique<testsupport::ScopedPrintServer>(server->server());
    }
    void TearDown() override {
        scoped.reset();
        if (shop) RepairsScreenTest::TearDown();
    }
    static testsupport::CupsServer* server;
    std::unique_ptr<testsupport::ScopedPrintServer> scoped;
};
testsupport::CupsServer* RepairTicketPrint::server = nullptr;

TEST_F(RepairTicketPrint, TheIntakeTicketReachesThePrinterAsTheDrawnPicture) {
    testsupport::RawPrinterListener printer;
    ASSERT_NE(printer.port(), 0);
    // An empty string back means the queue was added; otherwise the assertion shows the reason it
    // holds.
    ASSERT_EQ(server->add_raw_queue("counter_q", printer.port()), "");
    // The printer is registered as a receipt printer on the raw queue, so the intake's ticket
    // bytes reach the listener.
    printers::add_printer("Counter", "counter_q", "receipt", true);
    // The store name feeds StoreInfo::from_settings, both for the printed ticket and for the
    // drawing it is compared to.
    save_setting(QStringLiteral("store_name"), QStringLiteral("متجر الهواتف"));

    RepairsScreen screen;
    screen.show();
    CheckoutDialogSeam seam([&](QDialog* d) {
        auto* intake = qobject_cast<IntakeDialog*>(d);
        ASSERT_TRUE(intake);
        type(intake->device_edit(), QStringLiteral("Galaxy S21"));
        type(intake->name_edit(), QStringLiteral("منى"));
        type(intake->accessories_edit(), QStringLiteral("شاحن"));
        QTest::mouseClick(intake->take_in_button(), Qt::LeftButton);
    });
    QTest::mouseClick(screen.new_button(), Qt::LeftButton);
    EXPECT_TRUE(shown("alert").isEmpty()) << shown("alert").join('\n').toStdString();

    // Waits up to 10 s for the bytes of the first print job.
    const auto bytes = printer.next_job(10s);
    ASSERT_TRUE(bytes.has_value());
    const repairs::Job job = *repairs::get_job(repairs::list_jobs().at(0).uuid);
    // The stored job is drawn again with the same store settings to give the picture the printed
    // dots must match.
    const receipt::RenderResult drawn =
        repairs::render_job_ticket(job, receipt::StoreInfo::from_settings(*get_settings()));
    ASSERT_TRUE(drawn.ok()) << drawn.error.toStdString();
    QString error;
    const QImage printed = testsupport::decode_escpos_raster(*bytes, &error);
    ASSERT_FALSE(printed.isNull()) << error.toStdString();
    // With the heights equal, each printed dot must be black (gray 0) exactly where the drawing is
    // black.
    ASSERT_EQ(printed.height(), drawn.dots.height);
    int black = 0;
    for (int y = 0; y < drawn.dots.height; ++y)
        for (int x = 0; x < drawn.dots.width; ++x) {
            ASSERT_EQ(qGray(printed.pixel(x, y)) == 0, drawn.dots.black(x, y))
                << "dot " << x << "," << y;
            black += drawn.dots.black(x, y) ? 1 : 0;
        }
    EXPECT_GT(black, 1000);  // a ticket with text on it, not blank paper
    const testsupport::EscPosJob decoded = testsupport::decode_escpos(*bytes);
    EXPECT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.names().filter(QStringLiteral("GS V")).size(), 1);  // one cut

    // Printed again from the list.
    screen.table()->selectRow(0);
    QTest::mouseClick(screen.print_button(), Qt::LeftButton);
    EXPECT_EQ(shown("info"), QStringList{i18n::tr(QStringLiteral("repair.ticket_printed"))});
    const auto again = printer.next_job(10s);
    ASSERT_TRUE(again.has_value());
    // Printing again from the list sends the same bytes as the intake's ticket.
    EXPECT_EQ(*again, *bytes);
}

TEST_F(RepairsScreenTest, Pictures) {
    const QString part = product("بطارية آيفون 11", "45", "3", false);
    const QString labour = product("أجرة تركيب بطارية", "15", "0", true);
    // The first job gets a part, labour and status "ready", so its window and ticket show lines
    // and a moved status.
    const QString first = repairs::create_job(
        {.device = QStringLiteral("iPhone 11 أسود"),
         .reported_fault = QStringLiteral("البطارية تفرغ بسرعة ويغلق الجهاز وحده عند 20٪"),
         .customer_name = QStringLiteral("عبد الرحمن المبروك"),
         .customer_phone = QStringLiteral("0912345678"),
         .device_serial = QStringLiteral("356938035643809"),
         .accessories = QStringLiteral("شاحن وغطاء"),
         .quoted_amount = m("60"),
         .promised_at = QStringLiteral("2026-12-20")});
    repairs::add_item(first, part);
    repairs::add_item(first, labour);
    repairs::set_status(first, QStringLiteral("ready"));
    repairs::create_job({.device = QStringLiteral("Samsung Galaxy A52"),
                         .reported_fault = QStringLiteral("Cracked screen, touch not working"),
                         .customer_name = QStringLiteral("Sara"),
                         .customer_phone = QStringLiteral("0925550000")});
    repairs::create_job({.device = QStringLiteral("Huawei P30")});

    shots::Camera camera;
    // The screen, the job window and the intake dialog are shot at fixed sizes in each language.
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        shots::Camera::language(lang);
        RepairsScreen screen;
        camera.take(screen, QStringLiteral("repairs_screen_") + QLatin1String(lang),
                    QSize(1180, 560));
        JobDialog dialog(first);
        camera.take(dialog, QStringLiteral("repairs_job_dialog_") + QLatin1String(lang),
                    QSize(820, 600));
        IntakeDialog intake;
        intake.device_edit()->setText(QStringLiteral("Galaxy S21"));
        camera.take(intake, QStringLiteral("repairs_intake_dialog_") + QLatin1String(lang));
    }
    // The ticket is drawn with an empty StoreInfo and saved as RGB32 PNG into the shots folder.
    const receipt::RenderResult ticket =
        repairs::render_job_ticket(*repairs::get_job(first), receipt::StoreInfo{});
    ASSERT_TRUE(ticket.ok()) << ticket.error.toStdString();
    EXPECT_TRUE(ticket.image.convertToFormat(QImage::Format_RGB32)
                    .save(shots::folder() + QStringLiteral("/repairs_ticket.png")));
}

}  // namespace
