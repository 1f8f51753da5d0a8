// The catalogue search through the trigram index: the same rows as reading
// every product, an index kept in step by every kind of product write, and
// an older catalogue indexed by the upgrade.

#include "core/db/schema.h"
#include "core/db/search_index.h"
#include "core/text/fold.h"
#include "inventory_test_util.h"
#include "modules/inventory/product_search.h"
#include "modules/pos/till_queries.h"
#include "support/test_shop.h"

#include <QSet>
#include <QStringList>

using namespace invtest;
using namespace Qt::StringLiterals;

namespace {

using inventory::ProductFilter;

QStringList uuids(const QList<Product>& products) {
    QStringList out;
    for (const Product& p : products) out << p.uuid;
    return out;
}

QStringList found(const QString& query, bool full_scan = false) {
    return uuids(inventory::list_products({.query = query, .full_scan = full_scan}));
}

QString add(const QString& name_ar, const QString& name, const QString& barcode = QString(),
            const QString& sku = QString()) {
    inventory::NewProduct p;
    p.name_ar = name_ar;
    p.name = name;
    p.barcode = barcode;
    p.sku = sku;
    p.price = Money::whole(3);
    return inventory::add_product(p);
}

class SearchTest : public testsupport::ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        // Names with hamza forms, teh marbuta, alef maksura and harakat, Latin
        // in both cases, digits, a quote, blanks inside names, codes with
        // letters: the forms a till's catalogue mixes.
        add(u"شاي أحمد الأخضر"_s, u"Ahmad Green Tea"_s, u"6281000000017"_s, u"TEA-001"_s);
        add(u"شَايٌ مُعَطَّر"_s, u"Scented tea"_s, u"6281000000024"_s);
        add(u"مدرسة الأمل"_s, u"School notebook 80"_s, QString(), u"NB-80"_s);
        add(u"مدرسه صغيرة"_s, u"small note"_s);
        add(u"مستشفى"_s, u"Clinic kit \"XL\""_s, u"2000000000019"_s);
        add(u"إبريق قهوة"_s, u"Coffee pot 1.5L"_s, QString(), u"cp_1.5%"_s);
        add(u"آلة حاسبة"_s, u"CALCULATOR FX-991"_s, u"4549526612345"_s);
        add(u"مؤسسة النور"_s, u"Nour supplies"_s);
        add(u"رئيس القسم"_s, u"Department head mug"_s);
        add(QString(), u"Only english name"_s, u"123456789"_s);
        add(u"قهوة عربية ٢٥٠ غ"_s, u"Arabic coffee 250 g"_s);
    }
};

}  // namespace

TEST_F(SearchTest, TheIndexIsBuiltWithTheDatabase) {
    db::Conn c = db::get_connection();
    ASSERT_TRUE(db::search_index_supported()) << "SQLite without FTS5 trigram";
    EXPECT_TRUE(db::has_search_index(c));
}

TEST_F(SearchTest, IndexedSearchListsWhatReadingEveryProductLists) {
    // Every query of three characters or more goes through the index; each
    // must list the same products, in the same order, as the scan.
    const QStringList queries{
        u"شاي"_s,     u"احمد"_s,    u"أحمد"_s,   u"الاخضر"_s, u"معطر"_s,      u"مُعَطَّر"_s,
        u"مدرسه"_s,   u"مدرسة"_s,   u"مستشفي"_s, u"ابريق"_s,  u"الة"_s,       u"موسسه"_s,
        u"رييس"_s,    u"tea"_s,     u"TEA"_s,    u"Tea-0"_s,  u"green tea"_s, u"note"_s,
        u"NB-80"_s,   u"\"xl\""_s,  u"1.5%"_s,   u"cp_"_s,    u"628100"_s,    u"0000001"_s,
        u"991"_s,     u"english"_s, u"٢٥٠"_s,    u"250 g"_s,  u"قهوة"_s,      u"nothing-here"_s,
        u"  tea  "_s, u"a\"b"_s,    u"OR tea"_s, u"tea*"_s,   u"NEAR(tea)"_s,
    };
    for (const QString& query : queries) {
        SCOPED_TRACE(query.toStdString());
        const QString key = text::fold(query);
        ASSERT_TRUE(db::index_serves(key));
        EXPECT_EQ(found(query), found(query, true));
    }
    // A few answers checked by hand, so the two cannot agree on nothing.
    EXPECT_EQ(found(u"احمد"_s).size(), 1);
    EXPECT_EQ(found(u"مدرسة"_s).size(), 2);  // مدرسة and مدرسه
    EXPECT_EQ(found(u"tea"_s).size(), 2);    // both teas, one of them also by its code
    EXPECT_EQ(found(u"1.5%"_s).size(), 1);
    EXPECT_TRUE(found(u"tea*"_s).isEmpty());  // query syntax is plain text
}

TEST_F(SearchTest, ShortQueriesStillFindEverythingThatContainsThem) {
    for (const QString& query : {u"ش"_s, u"te"_s, u"80"_s, u"أ"_s, u"%"_s}) {
        SCOPED_TRACE(query.toStdString());
        EXPECT_FALSE(db::index_serves(text::fold(query)));
        EXPECT_FALSE(found(query).isEmpty());
        EXPECT_EQ(found(query), found(query, true));
    }
}

TEST_F(SearchTest, EveryKindOfProductWriteKeepsTheIndexInStep) {
    const QString uuid = add(u"دفتر رسم"_s, u"Drawing book"_s, u"7000000000011"_s, u"DRW-1"_s);
    EXPECT_EQ(found(u"رسم"_s), QStringList{uuid});

    inventory::update_product(uuid, {.name = u"Sketch pad"_s,
                                     .name_ar = u"كراسة تلوين"_s,
                                     .barcode = u"7000000000028"_s,
                                     .sku = u"SKT-9"_s});
    for (const QString& gone : {u"رسم"_s, u"drawing"_s, u"7000000000011"_s, u"drw-1"_s})
        EXPECT_TRUE(found(gone).isEmpty()) << gone.toStdString();
    for (const QString& now : {u"تلوين"_s, u"sketch"_s, u"00028"_s, u"skt-9"_s})
        EXPECT_EQ(found(now), QStringList{uuid}) << now.toStdString();

    // Clearing the codes takes them out of the index.
    inventory::update_product(uuid, {.barcode = QString(), .sku = QString()});
    EXPECT_TRUE(found(u"00028"_s).isEmpty());
    EXPECT_EQ(found(u"تلوين"_s), QStringList{uuid});

    // A write that does not touch the searched columns leaves the row alone.
    inventory::update_product(uuid, {.price = Money::whole(9)});
    EXPECT_EQ(found(u"تلوين"_s), QStringList{uuid});

    // A soft delete hides the product from the list; a row removed from the
    // table leaves the index too.
    inventory::delete_product(uuid);
    EXPECT_TRUE(found(u"تلوين"_s).isEmpty());
    db::get_connection().exec(u"DELETE FROM products WHERE uuid = ?"_s, {uuid});
    EXPECT_EQ(
        count(u"SELECT count(*) FROM product_search WHERE product_search MATCH '\"تلوين\"'"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM product_search"_s),
              count(u"SELECT count(*) FROM products"_s));
}

TEST_F(SearchTest, ARolledBackWriteLeavesNothingInTheIndex) {
    // The second product takes a barcode already held: the whole write is
    // refused, and its name must not be findable.
    EXPECT_THROW(add(u"منتج مكرر"_s, u"Duplicate"_s, u"6281000000017"_s), AppError);
    EXPECT_TRUE(found(u"مكرر"_s).isEmpty());
    EXPECT_THROW(db::transaction([](db::Conn& c) {
                     c.exec(u"UPDATE products SET name = 'Renamed thing' WHERE sku = 'NB-80'"_s);
                     throw AppError(u"stop"_s);
                 }),
                 AppError);
    EXPECT_TRUE(found(u"renamed"_s).isEmpty());
    EXPECT_EQ(found(u"notebook"_s).size(), 1);
}

TEST_F(SearchTest, TheTillsSearchUsesTheSameMatching) {
    for (const QString& query : {u"مدرسة"_s, u"tea"_s, u"te"_s, u"628100"_s}) {
        SCOPED_TRACE(query.toStdString());
        const auto page = pos::till::product_page({.query = query, .limit = 100});
        EXPECT_EQ(uuids(page.products), found(query, true));
    }
}

TEST_F(SearchTest, AnOlderCatalogueIsIndexedByTheUpgrade) {
    // A shop from before the index: its products exist, the index does not.
    db::get_connection().exec_script(
        u"DROP TRIGGER trg_product_search_insert; DROP TRIGGER trg_product_search_update;"
        " DROP TRIGGER trg_product_search_delete; DROP TABLE product_search;"_s);
    add(u"منتج قديم"_s, u"Old product"_s);
    db::Conn probe = db::get_connection();
    EXPECT_FALSE(db::has_search_index(probe));
    EXPECT_EQ(found(u"قديم"_s).size(), 1);  // read from the products themselves meanwhile

    shop->init_db();
    EXPECT_TRUE(db::has_search_index(probe));
    for (const QString& query : {u"قديم"_s, u"احمد"_s, u"tea"_s})
        EXPECT_EQ(found(query), found(query, true)) << query.toStdString();
    EXPECT_EQ(count(u"SELECT count(*) FROM product_search"_s),
              count(u"SELECT count(*) FROM products"_s));
}

TEST_F(SearchTest, PagesFollowEachOtherWithoutGapsOrRepeats) {
    // Names that tie on the Arabic name and a NULL Arabic name (written by
    // hand: the service always fills it) make the page key work for its keep.
    for (int i = 0; i < 7; ++i) add(u"مكرر"_s, u"Same %1"_s.arg(i % 3));
    const QString bare = add(QString(), u"No arabic"_s);
    db::get_connection().exec(u"UPDATE products SET name_ar = NULL WHERE uuid = ?"_s, {bare});

    for (const QString& query : {QString(), u"مكرر"_s, u"e"_s}) {
        SCOPED_TRACE(query.toStdString());
        QStringList paged;
        std::optional<inventory::PageKey> after;
        for (int guard = 0; guard < 50; ++guard) {
            const auto page =
                inventory::list_products_page({.query = query, .limit = 3, .after = after});
            for (const auto& row : page.rows) paged << row.product.uuid;
            if (!page.more) break;
            after = page.last;
        }
        // Same rows as the whole list; a NULL Arabic name sorts first.
        QStringList whole = found(query);
        EXPECT_EQ(QSet<QString>(paged.begin(), paged.end()).size(), paged.size());
        EXPECT_EQ(QSet<QString>(paged.begin(), paged.end()),
                  QSet<QString>(whole.begin(), whole.end()));
        if (query.isEmpty()) {
            ASSERT_FALSE(paged.isEmpty());
            EXPECT_EQ(paged.first(), bare);
        }
    }
}

TEST_F(SearchTest, FiguresAddUpOverSlices) {
    // Stock 0 (red), at the reorder level (amber), above it, and a negative
    // level that still counts 0 as low; costs with four decimals.
    const auto with = [](const QString& name, const char* stock, int alert, const char* cost) {
        inventory::NewProduct p;
        p.name = name;
        p.price = Money::whole(10);
        p.cost = m(cost);
        p.opening_stock = q(stock);
        p.low_stock_alert = alert;
        return inventory::add_product(p);
    };
    db::get_connection().exec(u"UPDATE products SET is_active = 0"_s);  // the seeded ones
    with(u"figure a"_s, "0", 5, "1.2345");
    with(u"figure b"_s, "5", 5, "2");
    with(u"figure c"_s, "12", 5, "0.3333");
    with(u"figure d"_s, "0", -1, "4");
    for (const int slice : {1, 2, 1000}) {
        SCOPED_TRACE(slice);
        inventory::ProductFigures sum;
        qint64 from = 0;
        for (int guard = 0; from >= 0 && guard < 100; ++guard)
            from = inventory::add_product_figures(sum, {}, from, slice);
        EXPECT_EQ(from, -1);
        EXPECT_EQ(sum.count, 4);
        EXPECT_EQ(sum.low, 3);
        EXPECT_EQ(sum.stock_value, m("13.9996"));  // 5 × 2 + 12 × 0.3333
    }
    inventory::ProductFigures only_c;
    for (qint64 from = 0; from >= 0;)
        from = inventory::add_product_figures(only_c, {.query = u"figure c"_s}, from);
    EXPECT_EQ(only_c.count, 1);
    EXPECT_EQ(only_c.low, 0);
}
