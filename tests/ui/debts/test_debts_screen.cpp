// The debts screen driven as a manager would: the summary, the filters, a
// debt recorded, paid, paid in full and cancelled from a row's menu, one
// debt's payments, the statement and the list printed on A4 (to a PDF file),
// refusals shown while the dialog stays open. Pictures in Arabic and English.

#include "ui/treasury/treasury_ui_fixture.h"

#include "core/clock.h"
#include "core/text/names.h"
#include "modules/debts/debt_documents.h"
#include "modules/debts/debts.h"
#include "ui/debts/a4_print.h"
#include "ui/debts/debt_dialogs.h"
#include "ui/debts/debts_screen.h"
#include "ui/widgets/simple_widgets.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {

using namespace treasuryui;

// Fixture for the debts screen tests. Its helpers create debts through the module, find a debt's
// row by uuid, run or list a row's menu entries, and check a written PDF. The tests read results
// back through the debts module as well as through the widgets.
class DebtsScreenTest : public ScreenTest {
protected:
    // Tests that start the whole program earlier in the run leave its
    // receipt-paper forms installed; these tests choose their own.
    void SetUp() override {
        ScreenTest::SetUp();
        // The receipt-paper builders are cleared before each test, so a print goes straight to A4
        // unless a test installs builders of its own. TearDown clears them again so that none
        // reach the next test.
        debts::set_thermal_builders({});
    }
    void TearDown() override {
        debts::set_thermal_builders({});
        ScreenTest::TearDown();
    }
    // Creates a debt whose amount and first payment are both parsed by m. When paid equals amount
    // the debt starts settled, as the "Paid" and "Ali" debts do. An empty due leaves the debt with
    // no due date.
    static QString debt_of(const char* amount, const char* paid, const char* type,
                           const QString& name, const QString& due = QString()) {
        return debts::create_debt({.party_name = name,
                                   .amount = m(amount),
                                   .debt_type = QString::fromLatin1(type),
                                   .due_date = due,
                                   .paid_now = m(paid)});
    }
    // Column 0 holds the debt's uuid as item data, so each row is scanned until it matches. The
    // result -1 means the debt is not listed, which the cancel step checks.
    static int row_of(const DebtsScreen& s, const QString& uuid) {
        for (int r = 0; r < s.table()->rowCount(); ++r)
            if (s.table()->get_data(r, 0).toString() == uuid) return r;
        return -1;
    }
    // Runs the menu entry of a row whose text starts with `key`'s text.
    static bool run_menu(DebtsScreen& s, int row, const char* key) {
        // The unique_ptr owns the menu returned by row_menu, so the menu is deleted on every
        // return path, including when no entry matches.
        std::unique_ptr<QMenu> menu(s.row_menu(row, &s));
        // A row without a menu counts as not run, so the caller's ASSERT_TRUE fails instead of
        // dereferencing null.
        if (!menu) return false;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->text() == i18n::tr(QString::fromLatin1(key))) {
                a->trigger();
                return true;
            }
        return false;
    }
    static QStringList menu_texts(DebtsScreen& s, int row) {
        std::unique_ptr<QMenu> menu(s.row_menu(row, &s));
        QStringList out;
        if (menu)
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) out << a->text();
        return out;
    }
    // A file counts as a PDF only if it opens, starts with the five bytes "%PDF-" and is over 1000
    // bytes, so an empty or cut-off output fails.
    static bool is_pdf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-" && f.size() > 1000;
    }
};

// The clock is pinned to 10 June. The debt due on 9 June is therefore late, the one due on 30 June
// falls due this month, and the supplier's August debt is later.
TEST_F(DebtsScreenTest, TheSummaryAndTheListShowTheLedger) {
    PinnedClock at(QStringLiteral("2026-06-10T09:00:00"));
    const QString late = debt_of("1250.5", "0", debts::RECEIVABLE, QStringLiteral("سالم"),
                                 QStringLiteral("2026-06-09"));
    const QString soon = debt_of("100", "30", debts::RECEIVABLE, QStringLiteral("هدى"),
                                 QStringLiteral("2026-06-30"));
    const QString mill =
        debt_of("40.25", "0", debts::PAYABLE, QStringLiteral("Mill"), QStringLiteral("2026-08-01"));
    const QString settled = debt_of("9", "9", debts::RECEIVABLE, QStringLiteral("Paid"));
    DebtsScreen screen;
    screen.refresh();

    // The customer card sums remaining receivables: 1250.5 unpaid, plus 100 − 30 = 70, plus 0 for
    // the settled 9, gives 1,320.5. The supplier card holds 40.25 alone.
    EXPECT_EQ(screen.card(0)->text(), QStringLiteral("👤  ديون العملاء\n1,320.5 د.ل"));
    EXPECT_EQ(screen.card(1)->text(), QStringLiteral("🏭  ديون الموردين\n40.25 د.ل"));
    // Each count is 1. The late debt is not counted again as due this month, and the settled debt,
    // which has no due date, counts in neither.
    EXPECT_EQ(screen.card(2)->text(), QStringLiteral("⏰  متأخرة\n1"));
    EXPECT_EQ(screen.card(3)->text(), QStringLiteral("📅  تستحق هذا الشهر\n1"));
    // With one debt due this month the notice is visible, and its text begins with the warning
    // sign.
    EXPECT_FALSE(screen.month_notice()->isHidden());
    EXPECT_TRUE(screen.month_notice()->text().startsWith(QStringLiteral("⚠️  ")));

    // No filter is set yet, so all four debts are listed, the settled one included.
    ASSERT_EQ(screen.table()->rowCount(), 4);
    const int r = row_of(screen, late);
    // The columns checked read name, type, amount, paid, remaining, due date and status, then a
    // dash. An unpaid debt shows 0 paid and its whole amount remaining.
    EXPECT_EQ(row_texts(screen.table(), r),
              (QStringList{"سالم", "👤 عميل", "1,250.5 د.ل", "0 د.ل", "1,250.5 د.ل", "2026-06-09",
                           "مفتوح", "—"}));
    // Late: red; due this month: amber; later: plain; a settled debt is never late.
    EXPECT_EQ(screen.table()->item(r, 5)->foreground().color(), QColor("#DC2626"));
    EXPECT_EQ(screen.table()->item(row_of(screen, soon), 5)->foreground().color(),
              QColor("#D97706"));
    // The debt with 30 of 100 paid shows the partial-payment status text.
    EXPECT_EQ(screen.table()->item(row_of(screen, soon), 6)->text(), "مسدد جزئياً");
    EXPECT_EQ(screen.table()->item(row_of(screen, mill), 1)->text(), "🏭 مورد");
    // The settled debt's status cell has a colour of its own, different from the late and due-soon
    // colours on the due-date column.
    EXPECT_EQ(screen.table()->item(row_of(screen, settled), 6)->foreground().color(),
              QColor("#059669"));

    // Each case sets the type index, status index, overdue toggle and search text, reloads, then
    // compares the uuids of shown() in order.
    struct Case {
        const char* name;
        int type;
        int status;
        bool overdue;
        const char* search;
        QStringList expected;
    };
    // As these expectations show, type index 2 keeps only the supplier, index 1 only customers,
    // and status index 3 only the settled debt.
    const std::vector<Case> cases = {
        {"suppliers", 2, 0, false, "", {mill}},
        {"settled", 0, 3, false, "", {settled}},
        // The toggle lists the late debts whatever the status list says.
        {"overdue over a status", 0, 3, true, "", {late}},
        {"customers named هدى", 1, 0, false, "هدى", {soon}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen.type_box()->setCurrentIndex(c.type);
        screen.status_box()->setCurrentIndex(c.status);
        // Checking the overdue toggle disables the status box; the loop's last check verifies this
        // in every case.
        screen.overdue_button()->setChecked(c.overdue);
        screen.search()->setText(QString::fromUtf8(c.search));
        // The filters take effect on reload, after all four widgets have been set for the case.
        screen.reload();
        QStringList shown;
        for (const debts::Debt& d : screen.shown()) shown << d.uuid;
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(screen.status_box()->isEnabled(), !c.overdue);
    }
    // The note reflects the last case, which stays applied: the customers type plus the search.
    // The name is wrapped by text::isolate so it reads correctly in either direction.
    EXPECT_EQ(screen.filter_note(),
              QStringLiteral("👤 ديون العملاء · بحث: ") + text::isolate(QStringLiteral("هدى")));
}

// The dialogs are driven from modal::when_shown callbacks, which run once the button or menu entry
// opens them.
TEST_F(DebtsScreenTest, ADebtIsRecordedPaidAndCancelledFromTheScreen) {
    DebtsScreen screen;
    screen.refresh();
    int attempts = 0;
    modal::when_shown<AddDebtDialog>([&](AddDebtDialog* d) {
        // The name's surrounding spaces are dropped on save, as made.party_name shows.
        d->name_edit()->insert(QStringLiteral("  سالم "));
        QTest::keyClicks(d->phone_edit(), QStringLiteral("0912"));
        set_amount(d->amount_box(), "100");
        // A first payment of 120 against an amount of 100 is refused with an alert. The dialog
        // stays open, so the callback continues on it and attempts reaches exactly 1.
        set_amount(d->paid_box(), "120");
        d->save_button()->click();
        ++attempts;  // refused: the dialog is still up
        set_amount(d->paid_box(), "30");
        d->notes_edit()->setPlainText(QStringLiteral("fridge"));
        d->save_button()->click();
    });
    screen.add_customer_button()->click();
    EXPECT_EQ(attempts, 1);
    ASSERT_EQ(boxes.shown(QStringLiteral("alert")).size(), 1u);
    EXPECT_EQ(boxes.shown(QStringLiteral("alert")).front().message,
              QStringLiteral("المدفوع الآن أكبر من المبلغ الكلي"));
    // The saved debt is the only one listed: 100 with 30 paid at once, leaving 70.
    ASSERT_EQ(screen.shown().size(), 1);
    const debts::Debt made = screen.shown().front();
    EXPECT_EQ(made.party_name, "سالم");
    EXPECT_EQ(made.party_phone, "0912");
    EXPECT_EQ(made.remaining_amount, m("70"));
    EXPECT_EQ(made.notes, "fridge");
    // No due date was entered, so the dialog sets it thirty days after today.
    EXPECT_EQ(made.due_date, clock_::today_local().addDays(30).toString(Qt::ISODate));
    EXPECT_EQ(screen.card(0)->text(), QStringLiteral("👤  ديون العملاء\n70 د.ل"));

    // A payment by bank from the row's menu.
    modal::when_shown<PayDebtDialog>([&](PayDebtDialog* d) {
        // The pay dialog opens with the whole remaining 70 filled in.
        EXPECT_EQ(d->amount_box()->value(), 70.0);
        set_amount(d->amount_box(), "20");
        // Method index 1 is stored as "bank". The note's outer spaces are trimmed, leaving "ref
        // 9".
        d->method_box()->setCurrentIndex(1);
        QTest::keyClicks(d->note_edit(), QStringLiteral(" ref 9 "));
        d->save_button()->click();
    });
    ASSERT_TRUE(run_menu(screen, 0, "debts.ctx_payment"));
    // There are two payments: the 30 paid when the debt was made, then this 20. The remaining
    // amount drops from 70 to 50.
    auto paid = debts::get_debt_payments(made.uuid);
    ASSERT_EQ(paid.size(), 2);
    EXPECT_EQ(paid[1].amount, m("20"));
    EXPECT_EQ(paid[1].method, "bank");
    EXPECT_EQ(paid[1].notes, "ref 9");
    EXPECT_EQ(row_texts(screen.table(), 0).value(4), "50 د.ل");

    // Pay in full: asked first; "no" leaves it, "yes" pays the rest in cash.
    boxes.answer_no();
    ASSERT_TRUE(run_menu(screen, 0, "debts.pay_in_full"));
    EXPECT_EQ(debts::get_debt(made.uuid)->remaining_amount, m("50"));
    boxes.answer_yes();
    ASSERT_TRUE(run_menu(screen, 0, "debts.pay_in_full"));
    const auto confirms = boxes.shown(QStringLiteral("confirm"));
    // The question shows the amount still owed, 50, before anything is paid.
    EXPECT_EQ(confirms.back().message, QStringLiteral("سداد المبلغ المتبقي كاملاً (50 د.ل) نقداً؟"));
    const debts::Debt settled = *debts::get_debt(made.uuid);
    EXPECT_EQ(settled.status, "paid");
    paid = debts::get_debt_payments(made.uuid);
    EXPECT_EQ(paid.back().method, "cash");
    // The full payment is stored with a fixed note rather than an empty one.
    EXPECT_EQ(paid.back().notes, QStringLiteral("سداد كامل"));
    // A settled debt's menu offers its history only.
    EXPECT_EQ(menu_texts(screen, 0), QStringList{i18n::tr(QStringLiteral("debts.ctx_history"))});

    // Cancelling a supplier's debt.
    const QString mill = debt_of("40", "0", debts::PAYABLE, QStringLiteral("Mill"));
    screen.refresh();
    boxes.answer_yes();
    ASSERT_TRUE(run_menu(screen, row_of(screen, mill), "debts.ctx_cancel"));
    EXPECT_EQ(debts::get_debt(mill)->status, "cancelled");
    EXPECT_EQ(row_of(screen, mill), -1);  // cancelled debts are not listed
    // Still only one alert, the refused 120 from the add dialog, so cancelling raised no alert of
    // its own.
    EXPECT_EQ(boxes.shown(QStringLiteral("alert")).size(), 1u);
}

// Both the menu and the pay dialog check the debt as stored, not the copy the screen loaded.
TEST_F(DebtsScreenTest, ARowsMenuActsOnTheDebtAsStoredNow) {
    const QString d = debt_of("30", "0", debts::RECEIVABLE, QStringLiteral("سالم"));
    DebtsScreen screen;
    screen.refresh();
    ASSERT_EQ(screen.table()->rowCount(), 1);
    // Another till settles it while this screen still shows it open.
    debts::pay_debt(d, m("30"));
    EXPECT_EQ(menu_texts(screen, 0), QStringList{i18n::tr(QStringLiteral("debts.ctx_history"))});

    // A payment that another till makes first is refused in the open dialog.
    const QString other = debt_of("30", "0", debts::RECEIVABLE, QStringLiteral("هدى"));
    PayDebtDialog dialog(*debts::get_debt(other));
    dialog.show();
    // The dialog was built from the debt with 30 left. Paying 10 elsewhere leaves 20 stored, while
    // the dialog still asks for the 30.
    debts::pay_debt(other, m("10"));
    dialog.save_button()->click();  // 30 of the 20 left
    ASSERT_EQ(boxes.shown(QStringLiteral("alert")).size(), 1u);
    // The refusal quotes the stored remaining amount, 20, with three decimals. Nothing is paid, so
    // 20 stays owed.
    EXPECT_TRUE(
        boxes.shown(QStringLiteral("alert"))
            .front()
            .message.startsWith(QStringLiteral("المبلغ أكبر من المتبقي على الدين (20.000)")));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(debts::get_debt(other)->remaining_amount, m("20"));
}

TEST_F(DebtsScreenTest, PaymentsAreListedAndTheStatementAndTheListPrintOnA4) {
    PinnedClock at(QStringLiteral("2026-06-10T09:00:00"));
    QTemporaryDir dir;
    // Whatever happens below, no print dialog waits for a hand.
    debts_ui::PdfOutput stray(dir.filePath(QStringLiteral("stray.pdf")));
    // The name carries markup on purpose for the escaping check. paid_now 30 becomes the first
    // payment and the cheque of 20 the second.
    const QString d = debts::create_debt({.party_name = QStringLiteral("<b>سالم</b>"),
                                          .amount = m("100"),
                                          .party_phone = QStringLiteral("0912"),
                                          .due_date = QStringLiteral("2026-07-01"),
                                          .paid_now = m("30")});
    debts::pay_debt(d, m("20"), QStringLiteral("cheque"));
    PaymentHistoryDialog history(*debts::get_debt(d));
    // The name is shown as typed, not as markup.
    EXPECT_TRUE(history.header_label()->text().contains(QStringLiteral("&lt;b&gt;سالم")));
    EXPECT_TRUE(history.header_label()->text().contains(QStringLiteral(" · ") +
                                                        text::isolate(QStringLiteral("0912"))));
    ASSERT_EQ(history.payments_table()->rowCount(), 2);
    // mid(1) drops column 0 and compares method, amount and note. The first payment carries the
    // note given to a payment made at creation; the cheque has none, so it shows a dash.
    EXPECT_EQ(row_texts(history.payments_table(), 0).mid(1),
              (QStringList{"💵 نقداً", "30 د.ل", QStringLiteral("دفعة أولى")}));
    EXPECT_EQ(row_texts(history.payments_table(), 1).mid(1), (QStringList{"📝 صك", "20 د.ل", "—"}));
    // When there are payments to list, no empty-state label exists.
    EXPECT_EQ(history.empty_label(), nullptr);
    // A method with no label of its own is shown by its stored name.
    EXPECT_EQ(PaymentHistoryDialog::method_label(QStringLiteral("voucher")), "voucher");

    const QString statement = dir.filePath(QStringLiteral("statement.pdf"));
    {
        // The PdfOutput lives in an inner scope so that it ends before statement.pdf is checked.
        debts_ui::PdfOutput pdf(statement);
        history.print_button()->click();  // no receipt forms yet: straight to A4
    }
    EXPECT_TRUE(is_pdf(statement));
    // With no receipt builders installed, no format question is asked, and one info box reports
    // that the print went through.
    EXPECT_EQ(boxes.shown(QStringLiteral("print_format")).size(), 0u);
    ASSERT_EQ(boxes.shown(QStringLiteral("info")).size(), 1u);
    EXPECT_EQ(boxes.shown(QStringLiteral("info")).front().message, QStringLiteral("✅ تمت الطباعة"));

    DebtsScreen screen;
    screen.overdue_button()->setChecked(true);  // nothing is late
    screen.refresh();
    // Clearing the recorded boxes makes the info count below refer to this print alone.
    boxes.clear();
    screen.print_button()->click();
    ASSERT_EQ(boxes.shown(QStringLiteral("info")).size(), 1u);
    EXPECT_EQ(boxes.shown(QStringLiteral("info")).front().message,
              QStringLiteral("لا توجد ديون ظاهرة للطباعة"));
    // An empty list prints nothing and reports it, so not even the stray output file is created.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("stray.pdf"))));

    // Unchecking the toggle brings the one debt back, so this time the list prints.
    screen.overdue_button()->setChecked(false);
    const QString list = dir.filePath(QStringLiteral("list.pdf"));
    {
        debts_ui::PdfOutput pdf(list);
        screen.print_button()->click();
    }
    EXPECT_TRUE(is_pdf(list));
}

// The installed builders only count their calls and return a blank 576-dot-wide image. Their
// presence makes each print ask for the paper first.
TEST_F(DebtsScreenTest, WithReceiptFormsThePaperIsAskedAndOnlyTheChosenFormIsBuilt) {
    QTemporaryDir dir;
    debts_ui::PdfOutput stray(dir.filePath(QStringLiteral("stray.pdf")));
    int images = 0;
    debts::set_thermal_builders(
        {.statement =
             [&](const debts::Debt&, const QList<debts::DebtPayment>&, const receipt::StoreInfo&) {
                 ++images;
                 return QImage(576, 100, QImage::Format_Mono);
             },
         .list =
             [&](const QList<debts::Debt>&, const std::optional<debts::DebtSummary>&,
                 const QString&, const receipt::StoreInfo&) {
                 ++images;
                 return QImage(576, 100, QImage::Format_Mono);
             }});
    const QString d = debt_of("10", "0", debts::RECEIVABLE, QStringLiteral("سالم"));
    PaymentHistoryDialog history(*debts::get_debt(d));

    // An empty answer to the format question cancels: no image is built, no alert is shown and no
    // file is written.
    boxes.answer_print_format(QString());  // cancelled: nothing at all
    history.print_button()->click();
    // The receipt paper without a default receipt printer.
    boxes.answer_print_format(QStringLiteral("thermal"));
    history.print_button()->click();
    // Choosing receipt paper with no default receipt printer stops before any picture is built, so
    // images stays 0 and one alert is shown.
    EXPECT_EQ(images, 0);
    ASSERT_EQ(boxes.shown(QStringLiteral("alert")).size(), 1u);
    EXPECT_EQ(boxes.shown(QStringLiteral("alert")).front().message,
              QStringLiteral("لا توجد طابعة إيصالات افتراضية"));

    const QString a4 = dir.filePath(QStringLiteral("a4.pdf"));
    {
        debts_ui::PdfOutput pdf(a4);
        boxes.answer_print_format(QStringLiteral("a4"));
        history.print_button()->click();
    }
    EXPECT_TRUE(is_pdf(a4));
    // The A4 choice builds no receipt picture either. Each of the three clicks asked the format
    // question once.
    EXPECT_EQ(images, 0);
    EXPECT_EQ(boxes.shown(QStringLiteral("print_format")).size(), 3u);
    // Also cleared here, not only in TearDown, because the lambdas capture the local images
    // counter by reference.
    debts::set_thermal_builders({});
}

TEST_F(DebtsScreenTest, PicturesInArabicAndEnglish) {
    PinnedClock at(QStringLiteral("2026-06-10T09:00:00"));
    // The clock is pinned and the theme is set so the pictures come out the same each run. The
    // debts give a late partial row, a row due this month, a supplier row and a settled row.
    themed();
    const QString a = debt_of("1250.5", "250", debts::RECEIVABLE, QStringLiteral("سالم الورفلي"),
                              QStringLiteral("2026-06-09"));
    // A second payment, by cheque with a note, gives the first debt's history dialog two rows.
    debts::pay_debt(a, m("100"), QStringLiteral("cheque"), QStringLiteral("صك رقم 17"));
    debts::create_debt({.party_name = QStringLiteral("هدى"),
                        .amount = m("80"),
                        .party_phone = QStringLiteral("0925551234"),
                        .due_date = QStringLiteral("2026-06-28"),
                        .notes = QStringLiteral("ثلاجة بالتقسيط")});
    debt_of("4000", "1500", debts::PAYABLE, QStringLiteral("Tripoli Mills"),
            QStringLiteral("2026-08-01"));
    debt_of("35", "35", debts::RECEIVABLE, QStringLiteral("Ali"), QStringLiteral("2026-05-01"));
    for (const char* lang : {"ar", "en"}) {
        in_language(lang);
        DebtsScreen screen;
        screen.refresh();
        shoot(screen, QStringLiteral("debts_screen_") + QString::fromLatin1(lang),
              QSize(1200, 720));
        PaymentHistoryDialog history(*debts::get_debt(a));
        shoot(history, QStringLiteral("debt_payments_") + QString::fromLatin1(lang),
              QSize(620, 460));
        PayDebtDialog pay(*debts::get_debt(a));
        shoot(pay, QStringLiteral("debt_pay_") + QString::fromLatin1(lang));
        // The add dialog is opened without a parent, for a supplier debt.
        AddDebtDialog add(nullptr, QString::fromLatin1(debts::PAYABLE));
        shoot(add, QStringLiteral("debt_add_") + QString::fromLatin1(lang));
    }
}

}  // namespace
