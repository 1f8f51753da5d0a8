// Repair jobs: a device taken in, parts and labour put on it, and its
// hand-back as one ordinary sale written together with the job's closing;
// the lifecycle's refusals, the numbering, the search, and two tills handing
// back the same devices at once.

#include "modules/pos/pos_test_util.h"

#include "core/session/session.h"
#include "modules/accounting/subscribers.h"
#include "modules/repairs/repairs.h"
#include "modules/shifts/shifts.h"
#include "support/child_process.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using namespace postest;

// Adds a product flagged as a service at the given price and returns its uuid; the tests use it as
// labour, which the first test shows leaves no stock movement when the job is handed back.
QString service(const QString& name, const char* price) {
    inventory::NewProduct p;
    p.name = name;
    p.price = m(price);
    p.is_service = true;
    return inventory::add_product(p);
}

// Creates a job from a device and an optional phone only, leaving every other intake field at its
// default, for tests where only the job's existence or state matters.
QString job_for(const QString& device, const QString& phone = QString()) {
    return repairs::create_job({.device = device, .customer_phone = phone});
}

// Reads the current status of a job the caller knows exists; the refusal checks compare it before
// and after a call to prove nothing changed.
QString status_of(const QString& job) { return repairs::get_job(job)->status; }

// Every test runs signed in as the manager, so jobs and sales carry that user's uuid, as the first
// test checks against the session.
class RepairsTest : public SaleTest {
protected:
    void SetUp() override {
        SaleTest::SetUp();
        testsupport::login_as(QStringLiteral("manager"));
    }
};

TEST_F(RepairsTest, AJobFromIntakeToHandBackIsOneSaleThatTheStockShiftAndBooksSee) {
    // Pinning the clock fixes received_at and the year in the number: the first job of 2025 in the
    // main branch comes out as R-MAIN-2025-0001.
    PinnedClock clock(QStringLiteral("2025-03-10T09:00:00"));
    // Subscribers are registered so the sale raised at hand-back posts a journal entry; the
    // balanced-journal checks at the end depend on it.
    accounting::register_subscribers();
    // The open shift is the one the hand-back sale must land in, which the shift_uuid check below
    // confirms.
    const shifts::Shift shift = shifts::open_shift(m("50"));
    // Arguments are stock, price and cost: five screens at 80 each, costing 50.
    const QString screen = stocked(QStringLiteral("Screen"), "5", "80", "50");
    const QString fitting = service(QStringLiteral("Fitting"), "20");

    // Device and customer name are padded with spaces so the expectations below show that intake
    // trims them.
    const QString job = repairs::create_job({.device = QStringLiteral("  iPhone 12 "),
                                             .reported_fault = QStringLiteral("cracked screen"),
                                             .customer_name = QStringLiteral(" Salem "),
                                             .customer_phone = QStringLiteral("0912345678"),
                                             .quoted_amount = m("100")});
    auto taken = repairs::get_job(job);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->job_number, QStringLiteral("R-MAIN-2025-0001"));
    EXPECT_EQ(taken->status, QStringLiteral("received"));
    EXPECT_EQ(taken->device, QStringLiteral("iPhone 12"));
    EXPECT_EQ(taken->customer_name, QStringLiteral("Salem"));
    EXPECT_EQ(taken->received_at, QStringLiteral("2025-03-10T09:00:00"));
    EXPECT_EQ(taken->user_uuid, *session().user_uuid);

    repairs::set_status(job, QStringLiteral("in_progress"));
    // With no quantity or price given the line is one unit at the catalogue price, here 80.
    repairs::add_item(job, screen);  // at the product's own price
    // An explicit price overrides the catalogue 20, so this labour line is charged at 25 and the
    // job totals 80 + 25 = 105.
    repairs::add_item(job, fitting, q("1"), m("25"));
    repairs::set_status(job, QStringLiteral("ready"));
    // Parts fitted stay in stock until the device goes back.
    EXPECT_EQ(inventory::get_stock(screen), q("5"));
    EXPECT_EQ(repairs::job_total(job), m("105"));
    // Adding lines and marking the job ready raise no sale; one appears only at hand-back.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sales")), 0);

    // A later pinned clock sets delivered_at, proving it is stamped at delivery and not at intake.
    PinnedClock later(QStringLiteral("2025-03-12T16:30:00"));
    // Paying 120 cash against 105 leaves 15 change; the shift counts only the 105 kept.
    const Sale sale = repairs::deliver(job, {pay("cash", "120")});

    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sales")), 1);
    const db::Row row = one(QStringLiteral("SELECT * FROM sales WHERE uuid = ?"), {sale.uuid});
    EXPECT_EQ(money_at(QStringLiteral("SELECT total_amount FROM sales")), m("105"));
    // The sale note is the job number, a dash and the trimmed device; the concurrency test relies
    // on the note starting with the job number.
    EXPECT_EQ(row.text(QStringLiteral("notes")), QStringLiteral("R-MAIN-2025-0001 — iPhone 12"));
    EXPECT_EQ(row.text(QStringLiteral("shift_uuid")), shift.uuid);
    EXPECT_EQ(sale.change_amount, m("15"));
    const db::Rows lines = rows(QStringLiteral("SELECT product_uuid, quantity, unit_price FROM"
                                               " sale_items WHERE sale_uuid = ? ORDER BY rowid"),
                                {sale.uuid});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text(0), screen);
    EXPECT_EQ(lines[0].real(2), 80.0);
    EXPECT_EQ(lines[1].text(0), fitting);
    EXPECT_EQ(lines[1].real(2), 25.0);

    // Stock falls for the part only; the labour has no stock to move.
    EXPECT_EQ(inventory::get_stock(screen), q("4"));
    // The service line writes no stock movement at all, not just a zero one.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM stock_movements WHERE product_uuid = ?"),
                    {fitting}),
              0);

    const auto done = repairs::get_job(job);
    EXPECT_EQ(done->status, QStringLiteral("delivered"));
    EXPECT_EQ(done->sale_uuid, sale.uuid);
    EXPECT_EQ(done->delivered_at, QStringLiteral("2025-03-12T16:30:00"));

    // The shift counts it and the cash it kept; the journal posted it once.
    const shifts::ShiftTotals totals = shifts::compute_shift_totals(shift.uuid);
    EXPECT_EQ(totals.sale_count, 1);
    EXPECT_EQ(totals.total_sales, m("105"));
    EXPECT_EQ(totals.total_cash, m("105"));
    // Exactly one sale event is heard, so the journal posting happens once, not once for the job
    // and again for the sale.
    EXPECT_EQ(sales_heard().events.size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM journal_entries WHERE reference_uuid = ?"),
                    {sale.uuid}),
              1);
    // Total debits must equal total credits over every entry that references the sale.
    EXPECT_EQ(money_at(QStringLiteral("SELECT total(l.debit) FROM journal_lines l JOIN"
                                      " journal_entries e ON e.uuid = l.entry_uuid"
                                      " WHERE e.reference_uuid = ?"),
                       {sale.uuid}),
              money_at(QStringLiteral("SELECT total(l.credit) FROM journal_lines l JOIN"
                                      " journal_entries e ON e.uuid = l.entry_uuid"
                                      " WHERE e.reference_uuid = ?"),
                       {sale.uuid}));
}

TEST_F(RepairsTest, StatusMovesFollowTheLifecycleAndRefusalsNameTheRawCodes) {
    const QString fitting = service(QStringLiteral("Fitting"), "20");
    // Each case makes its moves from a fresh received job, then tries the last; an error of
    // "deliver" is a marker for the delivery message, not literal text.
    struct Case {
        QStringList path;  // moves made first, all allowed
        const char* to;
        const char* error;  // empty: allowed
    };
    // Moving a ready job to delivered through set_status is refused with this message rather than
    // the generic one, because only deliver() raises the sale.
    const QString delivery_msg = QStringLiteral(
        "التسليم يتم عبر deliver() لإنشاء الفاتورة / delivery goes through deliver(), which raises"
        " the invoice");
    const Case cases[] = {
        {{}, "in_progress", ""},
        {{}, "ready", ""},  // straight to ready
        {{}, "cancelled", ""},
        {{}, "received", ""},  // the same status: nothing happens
        {{"in_progress"},
         "received",
         "لا يمكن الانتقال من in_progress إلى received / cannot move from in_progress to received"},
        {{"in_progress"}, "ready", ""},
        {{"ready"}, "in_progress", ""},  // back to the bench
        {{"ready"},
         "received",
         "لا يمكن الانتقال من ready إلى received / cannot move from ready to received"},
        {{"ready"}, "delivered", "deliver"},
        {{},
         "delivered",
         "لا يمكن الانتقال من received إلى delivered / cannot move from received"
         " to delivered"},
        {{}, "lost", "لا يمكن الانتقال من received إلى lost / cannot move from received to lost"},
        {{"cancelled"},
         "ready",
         "لا يمكن الانتقال من cancelled إلى ready / cannot move from cancelled to ready"},
    };
    // A new job per case keeps one case's moves from changing another's starting status.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.join(QLatin1Char('>')).toStdString() + " > " + c.to);
        const QString job = job_for(QStringLiteral("Phone"));
        for (const QString& step : c.path) repairs::set_status(job, step);
        const QString before = status_of(job);
        // message_of yields "(no error)" when nothing is thrown, as the allowed branch below
        // checks.
        const QString got =
            message_of([&] { repairs::set_status(job, QString::fromLatin1(c.to)); });
        if (QByteArray(c.error).isEmpty()) {
            EXPECT_EQ(got, QStringLiteral("(no error)"));
            EXPECT_EQ(status_of(job), QString::fromLatin1(c.to));
        } else {
            EXPECT_EQ(got,
                      QByteArray(c.error) == "deliver" ? delivery_msg : QString::fromUtf8(c.error));
            // A refused move must leave the status as it was before the attempt.
            EXPECT_EQ(status_of(job), before);
        }
    }
    // A delivered job moves nowhere.
    const QString delivered = job_for(QStringLiteral("Tablet"));
    // One 20 fitting paid with exactly 20 cash gives a delivered job to test moves out of.
    repairs::add_item(delivered, fitting);
    repairs::deliver(delivered, {pay("cash", "20")});
    // Every move out of delivered is refused with the generic message built from the target
    // status.
    for (const char* to : {"ready", "cancelled", "in_progress"})
        EXPECT_EQ(message_of([&] { repairs::set_status(delivered, QString::fromLatin1(to)); }),
                  QStringLiteral("لا يمكن الانتقال من delivered إلى ") + QString::fromLatin1(to) +
                      QStringLiteral(" / cannot move from delivered to ") +
                      QString::fromLatin1(to));
    // An unknown uuid is reported as a missing job before any move is checked.
    EXPECT_EQ(message_of([] { repairs::set_status(db::new_uuid(), QStringLiteral("ready")); }),
              QStringLiteral("الطلب غير موجود / No such job"));
}

TEST_F(RepairsTest, HandBackRefusalsWriteNothing) {
    const QString part = stocked(QStringLiteral("Battery"), "1", "30", "10");
    const QString fitting = service(QStringLiteral("Fitting"), "20");

    const QString empty = job_for(QStringLiteral("Empty"));
    const QString cancelled = job_for(QStringLiteral("Cancelled"));
    repairs::add_item(cancelled, fitting);
    repairs::cancel(cancelled, QStringLiteral("customer changed mind"));
    const QString delivered = job_for(QStringLiteral("Delivered"));
    repairs::add_item(delivered, fitting);
    repairs::deliver(delivered, {pay("cash", "20")});
    const QString short_stock = job_for(QStringLiteral("Short"));
    // Two batteries are asked for while only one is in stock, so hand-back is refused with the
    // available quantity, 1.0.
    repairs::add_item(short_stock, part, q("2"));
    const QString underpaid = job_for(QStringLiteral("Underpaid"));
    // Two fittings at 20 make 40 due, so the 39.999 payment below falls short by 0.001 and is
    // refused, the amount shown with three decimals.
    repairs::add_item(underpaid, fitting, q("2"));
    const QString credit = job_for(QStringLiteral("On account"));
    // A single fitting is paid on credit with no customer on the job, so the sale's own refusal
    // surfaces unchanged.
    repairs::add_item(credit, fitting);

    struct Case {
        QString job;
        PaymentLine payment;
        QString error;
    };
    const Case cases[] = {
        {db::new_uuid(), pay("cash", "20"), QStringLiteral("الطلب غير موجود / No such job")},
        {empty, pay("cash", "20"),
         QStringLiteral("أضف قطع الغيار أو أجرة العمل أولاً / Add the parts or the labour first")},
        {cancelled, pay("cash", "20"), QStringLiteral("هذا الطلب ملغى / This job was cancelled")},
        {delivered, pay("cash", "20"),
         QStringLiteral("تم تسليم هذا الطلب مسبقاً / Already delivered")},
        {short_stock, pay("cash", "60"), QStringLiteral("المخزون غير كافٍ. المتوفر: 1.0")},
        {underpaid, pay("cash", "39.999"),
         QStringLiteral("المبلغ المدفوع أقل من المستحق (40.000) / The payment is less than the"
                        " amount due (40.000)")},
        // The sale's own refusals pass through: no customer to charge.
        {credit, pay("credit", "20"),
         QStringLiteral("البيع بالآجل يحتاج عميلاً — اختر العميل أولاً / A credit sale needs a"
                        " customer — choose one first")},
    };
    // The sales row count is taken once so the end can show that none of the refused hand-backs
    // wrote a sale.
    const qint64 rows_before = sale_rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        // The unknown uuid gives no job, so the status check runs only for jobs that exist.
        const auto before = repairs::get_job(c.job);
        EXPECT_EQ(message_of([&] { repairs::deliver(c.job, {c.payment}); }), c.error);
        if (before) {
            EXPECT_EQ(status_of(c.job), before->status);
        }
    }
    EXPECT_EQ(sale_rows(), rows_before);
    // The short-stock refusal must not have taken the single battery out of stock.
    EXPECT_EQ(inventory::get_stock(part), q("1"));
}

TEST_F(RepairsTest, ADeletedPartIsStillChargedAndClosedJobsKeepTheirLines) {
    const QString part = stocked(QStringLiteral("Old charger port"), "3", "12", "5");
    const QString fitting = service(QStringLiteral("Fitting"), "20");
    const QString job = job_for(QStringLiteral("Galaxy"));
    // Two ports at 12 give 24; with the 20 fitting the job totals 44, a figure the deletion below
    // must not change.
    const QString part_line = repairs::add_item(job, part, q("2"));
    repairs::add_item(job, fitting);
    // The product is deleted after its line is on the job, to show existing lines survive it.
    inventory::delete_product(part);

    // A deleted product cannot go on a job any more...
    EXPECT_EQ(message_of([&] { repairs::add_item(job, part); }),
              QStringLiteral("الصنف غير موجود / No such product"));
    // ...but the one already fitted is charged at hand-back and leaves the stock.
    EXPECT_EQ(repairs::job_total(job), m("44"));
    const Sale sale = repairs::deliver(job, {pay("cash", "44")});
    EXPECT_EQ(sale.total_amount, m("44"));
    EXPECT_EQ(sale.items.size(), 2);
    // Stock goes from 3 to 1: the two fitted units leave even though the product is deleted.
    EXPECT_EQ(inventory::get_stock(part), q("1"));

    // The sale is final: the job's lines no longer change, so its total
    // stays what was charged.
    const QString closed = QStringLiteral(
        "هذا الطلب مغلق (مُسلَّم أو ملغى) ولا تتغير أصنافه / This job is closed (delivered or"
        " cancelled); its lines cannot change");
    // After delivery both adding and removing lines are refused with the same closed-job message,
    // so the total stays 44.
    EXPECT_EQ(message_of([&] { repairs::add_item(job, fitting); }), closed);
    EXPECT_EQ(message_of([&] { repairs::remove_item(part_line); }), closed);
    EXPECT_EQ(repairs::job_total(job), m("44"));

    const QString open = job_for(QStringLiteral("Nokia"));
    // A zero quantity is stored as one unit, as the next check confirms.
    const QString line = repairs::add_item(open, fitting, q("0"));  // 0 means one
    EXPECT_EQ(repairs::get_job(open)->items.at(0).quantity, q("1"));
    repairs::remove_item(line);
    EXPECT_TRUE(repairs::get_job(open)->items.isEmpty());
    // Negative quantities, negative prices and a quantity of 1000001 are each refused with their
    // own message.
    for (const auto& [quantity, price, error] :
         {std::tuple{"-1", "1", "الكمية لا تكون سالبة / The quantity cannot be negative"},
          std::tuple{"1", "-1", "السعر لا يكون سالباً / The price cannot be negative"},
          std::tuple{"1000001", "1", "الكمية أكبر من المسموح / The quantity is too large"}})
        EXPECT_EQ(message_of([&] { repairs::add_item(open, fitting, q(quantity), m(price)); }),
                  QString::fromUtf8(error));
    // Removing a line by an unknown uuid is refused as a missing line.
    EXPECT_EQ(message_of([] { repairs::remove_item(db::new_uuid()); }),
              QStringLiteral("السطر غير موجود / No such line"));
}

TEST_F(RepairsTest, CancellingKeepsEveryReasonAndADeliveredJobCannotBeCancelled) {
    const QString fitting = service(QStringLiteral("Fitting"), "20");
    const QString job = job_for(QStringLiteral("Laptop"));
    repairs::add_item(job, fitting);
    // The reason is padded to show it is trimmed before it is stored in notes.
    repairs::cancel(job, QStringLiteral(" no parts available "));
    // Cancelling an already cancelled job is accepted and appends its reason on a new line, giving
    // the two-line notes checked below.
    repairs::cancel(job, QStringLiteral("collected by owner"));  // again: accepted
    const auto cancelled = repairs::get_job(job);
    EXPECT_EQ(cancelled->status, QStringLiteral("cancelled"));
    EXPECT_EQ(cancelled->notes, QStringLiteral("no parts available\ncollected by owner"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sales")), 0);

    const QString delivered = job_for(QStringLiteral("Watch"));
    repairs::add_item(delivered, fitting);
    repairs::deliver(delivered, {pay("card", "20")});
    // Cancelling a delivered job is refused, with a message that differs in wording from deliver's
    // own already-delivered refusal.
    EXPECT_EQ(message_of([&] { repairs::cancel(delivered, QStringLiteral("late")); }),
              QStringLiteral("تم تسليم هذا الطلب / Already delivered"));
    EXPECT_EQ(status_of(delivered), QStringLiteral("delivered"));
    // cancel takes no reason here, and an unknown job is still reported as missing.
    EXPECT_EQ(message_of([] { repairs::cancel(db::new_uuid()); }),
              QStringLiteral("الطلب غير موجود / No such job"));
}

TEST_F(RepairsTest, JobsAreNumberedPerBranchAndYear) {
    // The new branch has code B2, which becomes the prefix in its job numbers, counted apart from
    // the main branch.
    const QString second = add_branch(QStringLiteral("B2"));
    const auto number_of = [](const QString& job) { return repairs::get_job(job)->job_number; };
    {
        // Jobs made in the last minute of 2025 still take 2025 numbers.
        PinnedClock clock(QStringLiteral("2025-12-31T23:59:00"));
        EXPECT_EQ(number_of(job_for(QStringLiteral("A"))), QStringLiteral("R-MAIN-2025-0001"));
        EXPECT_EQ(number_of(job_for(QStringLiteral("B"))), QStringLiteral("R-MAIN-2025-0002"));
        EXPECT_EQ(
            number_of(repairs::create_job({.device = QStringLiteral("C"), .branch_uuid = second})),
            QStringLiteral("R-B2-2025-0001"));
    }
    // The first job of 2026 restarts at 0001 for the main branch.
    PinnedClock clock(QStringLiteral("2026-01-01T00:00:30"));
    EXPECT_EQ(number_of(job_for(QStringLiteral("D"))), QStringLiteral("R-MAIN-2026-0001"));

    // A number held by a row that does not follow the count (here one put in
    // by hand with last year's date) is not given twice.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO repair_jobs (uuid, branch_uuid, job_number, created_at)"
                              " VALUES (?, ?, 'R-MAIN-2026-0002', '2025-06-01T00:00:00')"),
               {db::new_uuid(), kMain});
    });
    // The hand-inserted row is dated 2025 yet holds a 2026 number, and the next job still skips it
    // to 0003.
    EXPECT_EQ(number_of(job_for(QStringLiteral("E"))), QStringLiteral("R-MAIN-2026-0003"));

    // Past 9 999 the number simply grows a digit.
    db::transaction([&](db::Conn& c) {
        // One prepared statement is reset and rebound for each number, and the whole fill runs in
        // a single transaction.
        db::Stmt ins = c.prepare(
            QStringLiteral("INSERT INTO repair_jobs (uuid, branch_uuid, job_number, created_at)"
                           " VALUES (?, ?, ?, '2026-02-01T00:00:00')"));
        for (int i = 4; i <= 9999; ++i) {
            ins.reset();
            ins.bind_all(
                QVariantList{db::new_uuid(), kMain,
                             QStringLiteral("R-MAIN-2026-%1").arg(i, 4, 10, QLatin1Char('0'))});
            ins.step();
        }
        ins.reset();
    });
    // With 0004 to 9999 taken, the next number is 10000, five digits with no padding cut.
    EXPECT_EQ(number_of(job_for(QStringLiteral("F"))), QStringLiteral("R-MAIN-2026-10000"));

    // A device of only spaces counts as empty once trimmed.
    EXPECT_EQ(message_of([] { job_for(QStringLiteral("   ")); }),
              QStringLiteral("أدخل الجهاز / Enter the device"));
    EXPECT_EQ(message_of([] {
                  repairs::create_job({.device = QStringLiteral("X"), .quoted_amount = m("-1")});
              }),
              QStringLiteral("مبلغ التقدير لا يكون سالباً / The quote cannot be negative"));
    EXPECT_EQ(
        message_of([] {
            // A customer uuid that matches no customer is refused at intake.
            repairs::create_job({.device = QStringLiteral("X"), .customer_uuid = db::new_uuid()});
        }),
        QStringLiteral("العميل غير موجود / No such customer"));
}

TEST_F(RepairsTest, TheListFindsJobsByAnyOfTheirNumbersAndNames) {
    const QString second = add_branch(QStringLiteral("B2"));
    PinnedClock clock(QStringLiteral("2025-05-01T10:00:00"));
    // Each of the next four jobs carries 0912 in a different field: phone, serial, customer name,
    // device.
    const QString by_phone = job_for(QStringLiteral("Redmi"), QStringLiteral("0912000111"));
    const QString by_serial = repairs::create_job(
        {.device = QStringLiteral("Pixel"), .device_serial = QStringLiteral("SN0912X")});
    const QString by_name = repairs::create_job(
        {.device = QStringLiteral("Oppo"), .customer_name = QStringLiteral("أحمد 0912")});
    const QString by_device = job_for(QStringLiteral("Model 0912 Pro"));
    // This job carries 0912 nowhere, and as the fifth main-branch job of 2025 it is numbered
    // R-MAIN-2025-0005, which the number search below finds.
    const QString other = job_for(QStringLiteral("iPhone 12"), QStringLiteral("0925555555"));
    // The other branch's job also contains 0912, but the default list is limited to the session's
    // branch.
    repairs::create_job({.device = QStringLiteral("Elsewhere 0912"), .branch_uuid = second});
    // Cancelling the serial match lets open_only drop Pixel from the second search.
    repairs::cancel(by_serial);

    const auto found = [](const repairs::JobFilter& f) {
        QStringList out;
        for (const repairs::Job& j : repairs::list_jobs(f)) out << j.device;
        return out;
    };
    // Newest first; the other branch's job is not in this branch's list.
    EXPECT_EQ(found({.query = QStringLiteral("0912")}),
              (QStringList{"Model 0912 Pro", "Oppo", "Pixel", "Redmi"}));
    EXPECT_EQ(found({.query = QStringLiteral("0912"), .open_only = true}),
              (QStringList{"Model 0912 Pro", "Oppo", "Redmi"}));
    // An explicit cancelled status still returns Pixel even with open_only set.
    EXPECT_EQ(found({.status = QStringLiteral("cancelled"), .open_only = true}),
              QStringList{"Pixel"});
    // The query is spelled without the hamza the stored name has, yet matches it.
    EXPECT_EQ(found({.query = QStringLiteral("احمد")}), QStringList{"Oppo"});  // folded
    // Matching ignores letter case.
    EXPECT_EQ(found({.query = QStringLiteral("IPHONE")}), QStringList{"iPhone 12"});
    EXPECT_EQ(found({.query = QStringLiteral("R-MAIN-2025-0005")}), QStringList{"iPhone 12"});
    // A percent sign is matched literally, not as a wildcard, so it finds nothing.
    EXPECT_TRUE(found({.query = QStringLiteral("%")}).isEmpty());  // a plain character
    EXPECT_EQ(found({.limit = 2}).size(), 2);
    EXPECT_EQ(found({.branch_uuid = second}), QStringList{"Elsewhere 0912"});

    const QString fitting = service(QStringLiteral("Fitting"), "12.5");
    repairs::add_item(other, fitting, q("2"));
    // The listed total is worked from the lines: 2 × 12.5 = 25.
    EXPECT_EQ(repairs::list_jobs({.query = QStringLiteral("iPhone")}).at(0).total, m("25"));
    (void)by_phone;
    (void)by_name;
    (void)by_device;
}

TEST_F(RepairsTest, UpdatingAJobChangesOnlyTheFieldsGiven) {
    PinnedClock clock(QStringLiteral("2025-05-01T10:00:00"));
    const QString job = repairs::create_job({.device = QStringLiteral("Huawei"),
                                             .reported_fault = QStringLiteral("no sound"),
                                             .customer_phone = QStringLiteral("0911")});
    // An update with no fields is accepted without error.
    repairs::update_job(job, {});
    EXPECT_EQ(repairs::get_job(job)->updated_at, QStringLiteral("2025-05-01T10:00:00"));

    PinnedClock later(QStringLiteral("2025-05-02T11:00:00"));
    // Only the fields given change; the name is trimmed like at intake, and fault and phone keep
    // their intake values.
    repairs::update_job(job, {.customer_name = QStringLiteral(" Hana "),
                              .quoted_amount = m("35.5"),
                              .notes = QStringLiteral("speaker ordered")});
    const auto j = repairs::get_job(job);
    EXPECT_EQ(j->customer_name, QStringLiteral("Hana"));
    EXPECT_EQ(j->quoted_amount, m("35.5"));
    EXPECT_EQ(j->notes, QStringLiteral("speaker ordered"));
    EXPECT_EQ(j->reported_fault, QStringLiteral("no sound"));
    EXPECT_EQ(j->customer_phone, QStringLiteral("0911"));
    EXPECT_EQ(j->updated_at, QStringLiteral("2025-05-02T11:00:00"));
    // A blank device given to update is refused just as at intake.
    EXPECT_EQ(message_of([&] { repairs::update_job(job, {.device = QStringLiteral(" ")}); }),
              QStringLiteral("أدخل الجهاز / Enter the device"));
    EXPECT_EQ(
        message_of([] { repairs::update_job(db::new_uuid(), {.notes = QStringLiteral("x")}); }),
        QStringLiteral("الطلب غير موجود / No such job"));
}

// Hands back every job given, one after the other: args are the base folder,
// the start file to wait for, then the jobs. Prints how many it delivered.
int deliver_jobs(const QStringList& args) {
    // The child points at the test's base folder so it works on the same shop data as the parent.
    config::set_base_dir(args.at(0));
    while (!QFileInfo::exists(args.at(1))) QThread::msleep(1);
    int delivered = 0;
    for (const QString& job : args.mid(2)) {
        try {
            // Each job holds one part at 20, so exactly 20 cash settles it.
            repairs::deliver(job, {{QStringLiteral("cash"), Money::whole(20)}});
            ++delivered;
        } catch (const AppError& e) {
            // Losing the race on a job yields already-delivered, which is tolerated; any other
            // error ends the child with status 1.
            if (e.message() != QStringLiteral("تم تسليم هذا الطلب مسبقاً / Already delivered")) {
                std::printf("failed: %s\n", e.what());
                std::fflush(stdout);
                return 1;
            }
        }
    }
    std::printf("delivered %d\n", delivered);
    std::fflush(stdout);
    return 0;
}
// Registration runs during static initialisation, so start_child can find the task by this name.
const bool kDeliverer = testsupport::register_child_task("deliver_jobs", deliver_jobs);

TEST_F(RepairsTest, TwoTillsHandingBackTheSameDevicesAtOnceChargeEachJobOnce) {
    // A thousand units at 20 each; thirty jobs take one apiece, so 970 must remain.
    const QString part = stocked(QStringLiteral("Glass"), "1000", "20", "5");
    QStringList jobs;
    for (int i = 0; i < 30; ++i) {
        const QString job = job_for(QStringLiteral("Phone %1").arg(i));
        repairs::add_item(job, part);
        jobs << job;
    }
    QTemporaryDir work;
    const QString go = work.filePath(QStringLiteral("go"));
    // Both children get the same jobs in the same order, so they contend for every job.
    const QStringList child_args = QStringList{shop->base_dir(), go} + jobs;
    auto a = testsupport::start_child("deliver_jobs", child_args);
    auto b = testsupport::start_child("deliver_jobs", child_args);
    ASSERT_TRUE(a->waitForStarted(10000));
    ASSERT_TRUE(b->waitForStarted(10000));
    // The start file is created only after both children have started and had a moment to reach
    // the wait loop.
    QThread::msleep(200);
    QFile start(go);
    ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    start.close();
    ASSERT_TRUE(a->waitForFinished(120000));
    ASSERT_TRUE(b->waitForFinished(120000));

    int reported = 0;
    for (auto* till : {a.get(), b.get()}) {
        const QString out = QString::fromUtf8(till->readAll()).trimmed();
        ASSERT_TRUE(out.startsWith(QStringLiteral("delivered "))) << out.toStdString();
        // Each child prints how many it delivered; the sum must be exactly 30, so no job was
        // handed back twice or skipped.
        reported += out.section(QLatin1Char(' '), 1).toInt();
    }
    EXPECT_EQ(reported, 30);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sales")), 30);
    // Each job points at its own sale, and that sale is the one of its note.
    EXPECT_EQ(count(QStringLiteral("SELECT count(DISTINCT sale_uuid) FROM repair_jobs"
                                   " WHERE status = 'delivered'")),
              30);
    // Each job's sale note begins with that job's number, so each job points at the sale raised
    // for it.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM repair_jobs j JOIN sales s ON"
                                   " s.uuid = j.sale_uuid WHERE s.notes LIKE j.job_number || '%'")),
              30);
    EXPECT_EQ(inventory::get_stock(part), q("970"));
}

}  // namespace
