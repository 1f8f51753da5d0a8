// The catalogue of a large shop in the back office and at the search box:
// list_products with a 3- and a 6-letter text over 300 000 products, from the
// trigram index beside the full scan it replaces (same rows, checked before
// timing), and the inventory screen opened on 300 000 products beside the
// same screen on 1 000, and one search keystroke on the large one.
//
//   build/dev/bench/bench_inventory

#include "app/startup.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "modules/inventory/inventory.h"
#include "ui/inventory/inventory_screen.h"
#include "ui/inventory/product_table_model.h"
#include "ui/widgets/simple_widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Names of two or three made-up Arabic words and a number, the same on every
// run: like a real shop's names they seldom share three letters in a row
// (a few hundred hits for three letters, a handful for six), with hamzas and
// vowel marks the search folds away. `plain` is the name as a person types it.
struct Name {
    QString stored;
    QString plain;
};

Name arabic_name(int i) {
    static const QString letters = QStringLiteral("ابتثجحخدذرزسشصضطظعغفقكلمنهوي");
    quint32 x = static_cast<quint32>(i) * 2654435761u + 12345u;
    const auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    Name n;
    const int words = 2 + static_cast<int>(next() % 2);
    for (int w = 0; w < words; ++w) {
        const int length = 3 + static_cast<int>(next() % 5);
        for (int k = 0; k < length; ++k) {
            const QChar ch = letters.at(static_cast<int>(next() % letters.size()));
            n.plain += ch;
            n.stored += ch == u'ا' && next() % 4 == 0 ? QChar(u'أ') : ch;
            if (next() % 10 == 0) n.stored += QChar(0x064E);  // a fatha
        }
        n.plain += u' ';
        n.stored += u' ';
    }
    n.stored += QString::number(i);
    n.plain += QString::number(i);
    return n;
}

// The first `length` letters of the first word at least that long, from
// product 1000 on: a text that is surely in the catalogue.
QString query_of(int length) {
    for (int i = 1000;; ++i) {
        const QString word = arabic_name(i).plain.section(u' ', 0, 0);
        if (word.size() >= length) return word.left(length);
    }
}

// A shop of `n` products in a folder of its own, seeded through one prepared
// statement in one transaction (the index triggers fire for every row).
class Shop {
public:
    explicit Shop(int n) {
        config::set_base_dir(dir_.path());
        config::ensure_folders();
        db::init_db();
        const QString at = db::now_iso();
        db::transaction([&](db::Conn& c) {
            // Room for the products' indexes in memory while seeding.
            c.exec_script(QStringLiteral("PRAGMA cache_size = -262144"));
            db::Stmt p = c.prepare(QStringLiteral(
                "INSERT INTO products (uuid, name, name_ar, barcode, price, cost, created_at,"
                " updated_at) VALUES (?, ?, ?, ?, 2.5, 1.25, ?, ?)"));
            for (int i = 0; i < n; ++i) {
                p.bind_all({db::new_uuid(), QStringLiteral("Item %1 text").arg(i),
                            arabic_name(i).stored,
                            QStringLiteral("62%1").arg(i, 11, 10, QLatin1Char('0')), at, at});
                p.step();
                p.reset();
            }
        });
    }
    void use() const { config::set_base_dir(dir_.path()); }

private:
    QTemporaryDir dir_;
};

Shop& shop(int n) {
    static std::map<int, std::unique_ptr<Shop>> shops;
    auto& s = shops[n];
    if (!s) s = std::make_unique<Shop>(n);
    s->use();
    return *s;
}

void BM_ListProducts(benchmark::State& state) {
    shop(300000);
    const QString query = query_of(static_cast<int>(state.range(0)));
    const bool scan = state.range(1) != 0;
    const auto indexed = inventory::list_products({.query = query});
    const auto scanned = inventory::list_products({.query = query, .full_scan = true});
    bool same = indexed.size() == scanned.size();
    for (qsizetype i = 0; same && i < indexed.size(); ++i)
        same = indexed[i].uuid == scanned[i].uuid;
    if (!same) state.SkipWithError("the index and the scan list different rows");
    for (auto _ : state) {
        auto rows = inventory::list_products({.query = query, .full_scan = scan});
        benchmark::DoNotOptimize(rows);
    }
    state.SetLabel(QStringLiteral("%1, %2 rows, %3")
                       .arg(query)
                       .arg(indexed.size())
                       .arg(scan ? QStringLiteral("full scan") : QStringLiteral("index"))
                       .toStdString());
}
BENCHMARK(BM_ListProducts)
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({6, 0})
    ->Args({6, 1})
    ->Unit(benchmark::kMillisecond);

// Building and showing the screen until its first page is painted (grab()
// lays it out and paints it). The heading's figures follow a slice per turn
// of the event loop afterwards; BM_Figures times those slices.
void BM_OpenScreen(benchmark::State& state) {
    shop(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        InventoryScreen screen;
        screen.resize(1280, 720);
        screen.show();
        benchmark::DoNotOptimize(screen.grab());
        benchmark::DoNotOptimize(screen.products_model()->rowCount());
    }
    state.SetLabel(QStringLiteral("%1 products").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_OpenScreen)->Arg(1000)->Arg(300000)->Unit(benchmark::kMillisecond);

// What one keystroke costs the window once the pause is over: the list's
// first page and the first slice of its figures (the rest follow a slice per
// turn). Choosing a category reloads at once with the typed text, the same
// reload the pause's timer runs.
void BM_SearchKeystroke(benchmark::State& state) {
    shop(300000);
    InventoryScreen screen;
    screen.resize(1280, 720);
    screen.show();
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        screen.search()->setText(query_of(i++ % 2 ? 6 : 5));
        Q_EMIT screen.category_filter()->activated(0);
        benchmark::DoNotOptimize(screen.products_model()->rowCount());
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// The list's heading figures over 300 000 products, every slice the screen
// takes one per turn, with no search and with a search; the label gives the
// number of slices (each is one turn of the event loop).
void BM_Figures(benchmark::State& state) {
    shop(300000);
    const inventory::ProductListQuery query{.query = state.range(0) ? query_of(3) : QString()};
    int slices = 0;
    for (auto _ : state) {
        inventory::ProductFigures figures;
        slices = 0;
        for (qint64 from = 0; from >= 0; ++slices)
            from = inventory::add_product_figures(figures, query, from,
                                                  InventoryScreen::FIGURES_SLICE);
        benchmark::DoNotOptimize(figures.count);
    }
    state.SetLabel(QStringLiteral("%1, %2 slices")
                       .arg(state.range(0) ? QStringLiteral("search") : QStringLiteral("all"))
                       .arg(slices)
                       .toStdString());
}
BENCHMARK(BM_Figures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    startup::prepare_application(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
