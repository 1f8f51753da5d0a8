// The books on a year of trading: 1 000 000 sale entries of three lines each
// (3 000 000 journal lines) dated over one year.
//
//   BM_IncomeStatementYear  income_statement() for the whole year, beside
//   BM_BareSums             the same join summed by account with plain SQL
//                           (no filters, no exact fixed-point sums): the floor.
//                           `x_bare` on the first is the ratio of the two.
//   BM_PostSale5Lines       posting one 5-line sale (cash, revenue, discount,
//                           tax, cost of goods and inventory) as the till does
//                           after every sale: read the sale, write the entry,
//                           its lines and the balances, commit.
//   BM_CatchUpNothingMissing  what start-up pays for the catch-up on this shop.
//
// The entries are inserted once with prepared statements (a minute or two)
// and kept beside the executable in "bench_accounting_shop/"; delete that
// folder to build it again.
//
//   build/dev/bench/bench_accounting

#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "modules/accounting/accounting.h"
#include "modules/inventory/inventory.h"
#include "modules/pos/pos.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// One million entries of three lines each gives the 3,000,000 journal lines; the count is only
// read while building, so changing it needs the shop folder deleted.
constexpr int kEntries = 1000000;
constexpr int kYear = 2025;
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);
// kFrom and kTo span the whole of kYear as ISO dates, and bare_sums compares them against the
// entries' date text.
const QString kFrom = QStringLiteral("2025-01-01");
const QString kTo = QStringLiteral("2025-12-31");

// Beside the executable, so the built shop survives between runs; the ready marker in this folder
// decides whether build_shop runs.
QString shop_dir() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_accounting_shop");
}

QString account_uuid(db::Conn& c, const char* code) {
    return c
        .scalar(QStringLiteral("SELECT uuid FROM accounts WHERE code = ?"),
                {QString::fromLatin1(code)})
        .toString();
}

// Runs with the base directory already pointed at shop_dir by Shop, so init_db here creates the
// schema inside that folder.
void build_shop() {
    std::fprintf(stderr, "building the benchmark shop in %s (once)...\n", qPrintable(shop_dir()));
    db::init_db();
    QString cash, revenue, tax;
    {
        // The block ends this Conn before the batches open their own transactions; the three
        // account uuids are fetched once and reused for every line.
        db::Conn c = db::get_connection();
        cash = account_uuid(c, accounting::ACC_CASH);
        revenue = account_uuid(c, accounting::ACC_SALES_REVENUE);
        tax = account_uuid(c, accounting::ACC_TAX_PAYABLE);
    }
    const QDate first(kYear, 1, 1);
    // 50,000 entries per transaction gives 20 commits of 150,000 lines each, with progress printed
    // after each commit.
    constexpr int kBatch = 50000;
    for (int from = 0; from < kEntries; from += kBatch) {
        db::transaction([&](db::Conn& c) {
            // Both statements are prepared once per transaction, then reset and rebound for every
            // row instead of being prepared again.
            db::Stmt entry = c.prepare(QStringLiteral(
                "INSERT INTO journal_entries (uuid, branch_uuid, reference_type, reference_uuid,"
                " description, date, is_posted, is_deleted, created_at, updated_at)"
                " VALUES (?, ?, 'sale', ?, ?, ?, 1, 0, ?, ?)"));
            db::Stmt line = c.prepare(QStringLiteral(
                "INSERT INTO journal_lines (uuid, entry_uuid, account_uuid, account_code,"
                " account_name, debit, credit, is_deleted, created_at)"
                " VALUES (?, ?, ?, ?, '', ?, ?, 0, ?)"));
            const auto add_line = [&](const QString& e, const QString& account, const char* code,
                                      double debit, double credit, const QString& at) {
                line.reset();
                line.bind_all(QVariantList{db::new_uuid(), e, account, QString::fromLatin1(code),
                                           debit, credit, at});
                line.step();
            };
            // std::min caps the last batch at kEntries; with 1,000,000 a multiple of 50,000 every
            // batch is full.
            for (int i = from; i < std::min(kEntries, from + kBatch); ++i) {
                const QString uuid = db::new_uuid();
                // i % 365 spreads entries over every day of the year, e.g. i = 400 gives day 35,
                // which is 2025-02-05; no date falls outside kFrom to kTo.
                const QString day = first.addDays(i % 365).toString(Qt::ISODate);
                const QString at = day + QStringLiteral("T12:00:00");
                // i % 97 runs 0 to 96, so the net amount ranges from 1.5 to 97.5.
                const double net = 1.5 + i % 97;
                // Ten percent of net, kept to thousandths: i = 3 gives net 4.5, qRound(450) / 1000
                // = 0.45.
                const double vat = static_cast<double>(qRound(net * 100)) / 1000.0;
                entry.reset();
                // The reference uuid is fresh and matches no sales row written here.
                entry.bind_all(QVariantList{uuid, kMain, db::new_uuid(),
                                            QStringLiteral("مبيعات - فاتورة %1").arg(i), day, at,
                                            at});
                entry.step();
                // Cash is debited net + vat while revenue and tax are credited net and vat, so
                // every entry balances, e.g. 4.95 = 4.5 + 0.45.
                add_line(uuid, cash, accounting::ACC_CASH, net + vat, 0.0, at);
                add_line(uuid, revenue, accounting::ACC_SALES_REVENUE, 0.0, net, at);
                add_line(uuid, tax, accounting::ACC_TAX_PAYABLE, 0.0, vat, at);
            }
        });
        std::fprintf(stderr, "  %d entries\n", std::min(kEntries, from + kBatch));
    }
    // Truncating the write-ahead log puts the bulk load into the main file, so the timed reads do
    // not start from a large log.
    db::get_connection().exec_script(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // The marker is written only after every batch and the checkpoint; while it is missing, Shop
    // calls build_shop again.
    QFile ready(shop_dir() + QStringLiteral("/ready"));
    if (ready.open(QIODevice::WriteOnly)) ready.write("ok\n");
}

// Shop points config at shop_dir, builds the entries when needed, then adds five products on every
// construction for the posting benchmark.
struct Shop {
    Shop() {
        QDir().mkpath(shop_dir());
        config::set_base_dir(shop_dir());
        config::ensure_folders();
        if (!QFile::exists(shop_dir() + QStringLiteral("/ready"))) build_shop();
        db::init_db();
        for (int i = 0; i < 5; ++i) {
            inventory::NewProduct p;
            p.name = QStringLiteral("Bench %1").arg(i);
            p.price = Money::whole(10 + i);
            p.cost = Money::whole(6 + i);
            // An opening stock of 1,000,000 is far more than the 200 single-unit sales of
            // BM_PostSale5Lines take.
            p.opening_stock = Qty::whole(1000000);
            products << inventory::add_product(p);
        }
    }
    QStringList products;
};

// The function-local static builds the shop on the first benchmark that calls shop() and shares it
// with the rest of the run.
Shop& shop() {
    static Shop s;
    return s;
}

// The floor: one join grouped by account with only the date filter, and no is_posted, is_deleted
// or branch conditions.
void bare_sums() {
    db::Conn c = db::get_connection();
    const db::Rows rows = c.query(
        QStringLiteral("SELECT l.account_uuid, sum(l.debit), sum(l.credit) FROM journal_entries e"
                       " JOIN journal_lines l ON l.entry_uuid = e.uuid"
                       " WHERE e.date >= ? AND e.date <= ? GROUP BY l.account_uuid"),
        {kFrom, kTo});
    benchmark::DoNotOptimize(rows);
}

// The statement is timed by hand while the library keeps timing; bare_sums runs with timing
// paused, so the reported time excludes it. For example, 900 ms against 300 ms bare gives x_bare =
// 3.
void BM_IncomeStatementYear(benchmark::State& state) {
    shop();
    double seconds = 0;
    double bare_seconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const accounting::IncomeStatement s = accounting::income_statement(kFrom, kTo, kMain);
        seconds += t.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(s);
        state.PauseTiming();
        t.restart();
        bare_sums();
        bare_seconds += t.nsecsElapsed() / 1e9;
        state.ResumeTiming();
    }
    // bare_ms is the average bare_sums time per iteration in milliseconds.
    state.counters["bare_ms"] = bare_seconds * 1000 / static_cast<double>(state.iterations());
    state.counters["x_bare"] = seconds / bare_seconds;
}
BENCHMARK(BM_IncomeStatementYear)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareSums(benchmark::State& state) {
    shop();
    for (auto _ : state) bare_sums();
}
BENCHMARK(BM_BareSums)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PostSale5Lines(benchmark::State& state) {
    Shop& s = shop();
    QList<pos::CartLine> cart;
    for (const QString& uuid : s.products) {
        const auto p = inventory::get_product(uuid);
        cart.append(pos::CartLine::of(*p, Qty::whole(1), p->price));
    }
    // Discount 2 and tax rate 10; the total is computed once so a single cash payment covers every
    // sale made in the loop.
    const pos::SaleOptions options{.discount_amount = Money::whole(2), .tax_rate = Rate::whole(10)};
    const Money total = pos::compute_totals(cart, options.discount_amount, options.tax_rate).total;
    for (auto _ : state) {
        // The sale is written untimed (nothing listens to it here); the posting is timed.
        const Sale sale = pos::create_sale(cart, {{QStringLiteral("cash"), total}}, options);
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(accounting::post_sale_entry(sale.uuid));
        // With UseManualTime, this is the only time recorded, so create_sale above adds nothing to
        // the result.
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_PostSale5Lines)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_CatchUpNothingMissing(benchmark::State& state) {
    shop();
    // The call before the loop posts whatever is still pending, so the timed calls measure a
    // catch-up with nothing left to post.
    accounting::post_pending();
    for (auto _ : state) benchmark::DoNotOptimize(accounting::post_pending());
}
BENCHMARK(BM_CatchUpNothingMissing)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The QCoreApplication must exist before any benchmark runs, since shop_dir asks it for the
    // executable's folder.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
