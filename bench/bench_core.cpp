// Translation lookups and exact money arithmetic, per call.

#include "core/config.h"
#include "core/db/db.h"
#include "core/db/schema.h"
#include "core/i18n/i18n.h"
#include "core/money/money.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A migrated shop with a few hundred of the shop's own terms.
struct Shop {
    // The data folder is created before init_db opens the database under the temporary base
    // directory.
    Shop() {
        config::set_base_dir(dir.path());
        QDir().mkpath(config::paths().data_dir);
        db::init_db();
        db::transaction([](db::Conn& c) {
            // 300 shop terms with keys bench.term_0 to bench.term_299, each with Arabic and
            // English text.
            for (int i = 0; i < 300; ++i)
                c.exec(QStringLiteral("INSERT INTO term_overrides (key, value_ar, value_en)"
                                      " VALUES (?, ?, ?)"),
                       {QStringLiteral("bench.term_%1").arg(i), QStringLiteral("مصطلح %1").arg(i),
                        QStringLiteral("Term %1").arg(i)});
        });
    }
    QTemporaryDir dir;
};

Shop& shop() {
    static Shop s;
    return s;
}

void BM_tr_locale_text(benchmark::State& state) {
    shop();
    i18n::set_language(QStringLiteral("en"));
    const QString key = QStringLiteral("common.save");
    i18n::tr(key);  // overrides read and cached
    for (auto _ : state) benchmark::DoNotOptimize(i18n::tr(key));
}
BENCHMARK(BM_tr_locale_text);

void BM_tr_override(benchmark::State& state) {
    shop();
    // Arabic with bench.term_150, one of the keys written to term_overrides.
    i18n::set_language(QStringLiteral("ar"));
    const QString key = QStringLiteral("bench.term_150");
    i18n::tr(key);
    for (auto _ : state) benchmark::DoNotOptimize(i18n::tr(key));
}
BENCHMARK(BM_tr_override);

void BM_tr_literal_key_with_placeholder(benchmark::State& state) {
    shop();
    i18n::set_language(QStringLiteral("en"));
    // No warm-up call; each timed call fills the "n" placeholder with 3.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            i18n::tr(QStringLiteral("bench.term_7"), {{QStringLiteral("n"), 3}}));
}
BENCHMARK(BM_tr_literal_key_with_placeholder);

void BM_tr_missing_key(benchmark::State& state) {
    shop();
    // Language "tr" together with a key that is in no table times the lookup that finds nothing.
    i18n::set_language(QStringLiteral("tr"));
    const QString key = QStringLiteral("no.such.key");
    for (auto _ : state) benchmark::DoNotOptimize(i18n::tr(key));
}
BENCHMARK(BM_tr_missing_key);

void BM_money_sum(benchmark::State& state) {
    // Each iteration adds 123 units, so total grows with the iteration count.
    const Money step = Money::from_units(123);
    Money total;
    for (auto _ : state) {
        total += step;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_money_sum);

void BM_money_price_times_qty(benchmark::State& state) {
    const Money price = Money::parse(u"2.675").value();
    Qty qty = Qty::parse(u"0.25").value();
    for (auto _ : state) {
        // DoNotOptimize on qty and subtotal stops the compiler from computing the result once
        // outside the loop.
        benchmark::DoNotOptimize(qty);
        benchmark::DoNotOptimize(price * qty);
    }
}
BENCHMARK(BM_money_price_times_qty);

void BM_money_share(benchmark::State& state) {
    const Money line = Money::parse(u"17.5").value();
    const Money total = Money::parse(u"93.2").value();
    Money subtotal = Money::parse(u"101.35").value();
    for (auto _ : state) {
        benchmark::DoNotOptimize(subtotal);
        // Shares total by line over subtotal: 17.5 × 93.2 / 101.35, about 16.09.
        benchmark::DoNotOptimize(line.mul_div(total, subtotal));
    }
}
BENCHMARK(BM_money_share);

void BM_money_from_double(benchmark::State& state) {
    // 1234.5675 has four decimals.
    double v = 1234.5675;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(Money::from_double(v));
    }
}
BENCHMARK(BM_money_from_double);

void BM_money_text(benchmark::State& state) {
    const Money m = Money::parse(u"1250.5").value();
    for (auto _ : state) benchmark::DoNotOptimize(m.text(3));
}
BENCHMARK(BM_money_text);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
