// The catalogue spreadsheet on a large shop: importing a file of 100 000
// products (each with a category of 20, a barcode, a SKU and opening stock)
// next to writing the same rows through bare prepared INSERTs in one
// transaction, reading the file alone, and exporting 100 000 products.
//
//   build/dev/bench/bench_spreadsheet

#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "modules/hr/login.h"
#include "modules/hr/users.h"
#include "modules/spreadsheet/catalogue_export.h"
#include "modules/spreadsheet/catalogue_import.h"
#include "modules/spreadsheet/xlsx_writer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Row count of the generated file; every benchmark's completeness check and its rows_per_s counter
// compare against it.
constexpr int kRows = 100000;
const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);

// One product's values, shared by the file and the bare inserts so both paths write the same data;
// alert is 5 on every row.
struct Row {
    QString name_ar, name_en, barcode, sku, category, unit;
    double price, cost, stock;
    int alert;
};

// Deterministic in i, so the file and the bare inserts produce identical rows. For example, i = 7
// gives barcode "62" followed by "00000000007" (padded to 11 digits), SKU-7 and category "فئة 7"
// (7 % 20). It gets unit قطعة since 7 % 3 is not 0, price 8.5, cost 8.0 and stock 8. i % 20 yields
// exactly 20 categories.
Row row(int i) {
    return {QStringLiteral("صنف تجريبي %1").arg(i),
            QStringLiteral("Sample item %1").arg(i),
            QStringLiteral("62%1").arg(i, 11, 10, QLatin1Char('0')),
            QStringLiteral("SKU-%1").arg(i),
            QStringLiteral("فئة %1").arg(i % 20),
            i % 3 == 0 ? QStringLiteral("كيلو") : QStringLiteral("قطعة"),
            1.5 + i % 50,
            1.0 + i % 40,
            static_cast<double>(1 + i % 200),
            5};
}

// The header order is the file's column order: source_file writes header c in column c, and
// mapping pairs it with field c.
const QStringList kHeaders{QStringLiteral("اسم المنتج"),  QStringLiteral("English name"),
                           QStringLiteral("الباركود"),    QStringLiteral("SKU"),
                           QStringLiteral("الفئة"),       QStringLiteral("سعر البيع"),
                           QStringLiteral("سعر التكلفة"), QStringLiteral("الكمية"),
                           QStringLiteral("حد التنبيه"),  QStringLiteral("وحدة البيع")};

// Pairs IMPORTABLE_FIELDS[i] with kHeaders[i] for i 0 to 9. The import therefore reads the right
// columns only while the first ten fields keep the order of kHeaders.
spreadsheet::ColumnMapping mapping() {
    spreadsheet::ColumnMapping m;
    for (int i = 0; i < 10; ++i)
        m.insert(QString::fromLatin1(spreadsheet::IMPORTABLE_FIELDS[i].key), kHeaders[i]);
    return m;
}

// A shop of its own in a temporary folder, with a manager signed in.
struct Shop {
    // This member is created before the constructor body runs, so its path exists for
    // set_base_dir. It is destroyed after the destructor body, so logout and closing connections
    // come before the folder is removed.
    QTemporaryDir temp;
    Shop() {
        // Runs before the base folder changes, so connections left by an earlier Shop are closed
        // first.
        db::close_idle_connections();
        config::set_base_dir(temp.path());
        config::ensure_folders();
        db::init_db();
        hr::add_user(QStringLiteral("boss"), QStringLiteral("bench-pass-1"), QStringLiteral("Boss"),
                     QStringLiteral("admin"));
        hr::login(QStringLiteral("boss"), QStringLiteral("bench-pass-1"), kMain);
    }
    ~Shop() {
        hr::logout();
        db::close_idle_connections();
    }
};

// Built once, on the first call, by the static lambda and then shared by every benchmark. Row 0
// holds the headers and rows 1 to kRows the data, so the sheet has kRows + 1 rows. The static
// folder lives until the program exits.
const QString& source_file() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("catalogue.xlsx"));
        spreadsheet::XlsxWriter out(p, QStringLiteral("Sheet1"));
        for (int c = 0; c < 10; ++c) out.write_text(0, c, kHeaders[c]);
        for (int i = 0; i < kRows; ++i) {
            const Row r = row(i);
            out.write_text(i + 1, 0, r.name_ar);
            out.write_text(i + 1, 1, r.name_en);
            out.write_text(i + 1, 2, r.barcode);
            out.write_text(i + 1, 3, r.sku);
            out.write_text(i + 1, 4, r.category);
            out.write_number(i + 1, 5, r.price);
            out.write_number(i + 1, 6, r.cost);
            out.write_number(i + 1, 7, r.stock);
            out.write_number(i + 1, 8, r.alert);
            out.write_text(i + 1, 9, r.unit);
        }
        out.close();
        return p;
    }();
    return path;
}

// Only import_products is timed. Building the file (first call of source_file) happens before the
// loop, and each iteration's fresh shop is made and destroyed while paused.
void BM_ImportFile(benchmark::State& state) {
    const QString& file = source_file();
    for (auto _ : state) {
        state.PauseTiming();
        auto shop = std::make_unique<Shop>();
        state.ResumeTiming();
        const auto report = spreadsheet::import_products(file, mapping());
        state.PauseTiming();
        // Every iteration imports into a new, empty shop, so created must reach exactly kRows.
        if (report.created != kRows) state.SkipWithError("not every row was created");
        shop.reset();
        state.ResumeTiming();
    }
    // kIsIterationInvariantRate multiplies kRows by the iteration count and divides by the time,
    // giving rows per second.
    state.counters["rows_per_s"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}

// The same products, categories, stock rows and opening movements, values
// already in memory, written through prepared statements in one transaction.
void BM_BarePreparedInserts(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto shop = std::make_unique<Shop>();
        state.ResumeTiming();
        // Everything runs inside one transaction. Each statement is prepared once, then reset and
        // rebound for every row.
        db::transaction([](db::Conn& c) {
            QHash<QString, QString> cats;
            db::Stmt cat = c.prepare(QStringLiteral(
                "INSERT INTO categories (uuid, name, name_ar, created_at, updated_at)"
                " VALUES (?, ?, ?, ?, ?)"));
            db::Stmt product = c.prepare(QStringLiteral(
                "INSERT INTO products (uuid, category_uuid, name, name_ar, barcode, sku, price,"
                " cost, low_stock_alert, is_active, created_at, updated_at, base_unit)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?)"));
            db::Stmt stock = c.prepare(QStringLiteral(
                "INSERT INTO inventory (uuid, branch_uuid, product_uuid, quantity, updated_at)"
                " VALUES (?, ?, ?, ?, ?)"));
            db::Stmt move = c.prepare(QStringLiteral(
                "INSERT INTO stock_movements (uuid, branch_uuid, product_uuid, movement_type,"
                " quantity, balance_after, notes, created_at) VALUES (?, ?, ?, 'adjustment', ?,"
                " ?, ?, ?)"));
            const QString now = db::now_iso();
            for (int i = 0; i < kRows; ++i) {
                const Row r = row(i);
                // operator[] inserts an empty uuid the first time a name is seen, so an empty
                // value means the category is not yet written. Over 100 000 rows that makes 20
                // category inserts.
                QString& cat_uuid = cats[r.category];
                if (cat_uuid.isEmpty()) {
                    cat_uuid = db::new_uuid();
                    cat.reset();
                    cat.bind_all(QVariantList{cat_uuid, r.category, r.category, now, now});
                    cat.step();
                }
                const QString uuid = db::new_uuid();
                product.reset();
                product.bind_all(QVariantList{uuid, cat_uuid, r.name_en, r.name_ar, r.barcode,
                                              r.sku, r.price, r.cost, r.alert, now, now, r.unit});
                product.step();
                stock.reset();
                // Opening stock gives one inventory row on the main branch and one 'adjustment'
                // movement whose quantity and balance_after both equal the stock. That adds up to
                // four inserts per product.
                stock.bind_all(QVariantList{db::new_uuid(), kMain, uuid, r.stock, now});
                stock.step();
                move.reset();
                move.bind_all(QVariantList{db::new_uuid(), kMain, uuid, r.stock, r.stock,
                                           QStringLiteral("مخزون ابتدائي"), now});
                move.step();
            }
        });
        state.PauseTiming();
        shop.reset();
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}

// Reading the file alone (unpacking and parsing every cell).
void BM_ReadFile(benchmark::State& state) {
    // No shop is built here: only unpacking and parsing the file is measured.
    const QString& file = source_file();
    for (auto _ : state) {
        const auto rows = spreadsheet::read_all_rows(file);
        // The check expects kRows, so it passes only if the header row is not counted in rows.
        if (rows.rows.size() != kRows) state.SkipWithError("rows missing");
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Export(benchmark::State& state) {
    // One shop is set up and filled by a single untimed import before the loop. Each iteration
    // then writes to the same path in that shop's folder.
    Shop shop;
    spreadsheet::import_products(source_file(), mapping());
    const QString out = shop.temp.filePath(QStringLiteral("export.xlsx"));
    for (auto _ : state) {
        const auto n = spreadsheet::export_products(out);
        if (n != kRows) state.SkipWithError("not every product was written");
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}

// A fixed two iterations per benchmark, since each iteration handles 100 000 rows.
BENCHMARK(BM_ImportFile)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BarePreparedInserts)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
