// In-store codes that never collide with the catalogue, codes handed out in
// bulk, and barcode pictures whose bars read back to the same digits.

#include "modules/barcodes/barcodes.h"
#include "modules/barcodes/ean13_reader.h"
#include "modules/pos/pos_test_util.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

using namespace postest;

// Adds a product priced 1 with the given barcode and returns the uuid that add_product gives.
QString with_barcode(const QString& name, const QString& barcode) {
    inventory::NewProduct p;
    p.name = name;
    p.price = m("1");
    p.barcode = barcode;
    return inventory::add_product(p);
}

class Barcodes : public testsupport::PeopleTest {};

// 500 draws from a fixed seed; each must be 13 characters long, start with STORE_PREFIX and carry
// a valid check digit.
TEST(BarcodeCodes, EveryDrawIsAStoreEan13) {
    QRandomGenerator random(7);
    for (int i = 0; i < 500; ++i) {
        const QString code = barcodes::generate_ean13(random);
        ASSERT_EQ(code.size(), 13) << code.toStdString();
        EXPECT_TRUE(code.startsWith(QLatin1String(barcodes::STORE_PREFIX)));
        EXPECT_TRUE(barcodes::is_valid_ean13(code)) << code.toStdString();
    }
    // With weights 1 and 3 alternating from the left, 200000000001 sums to 2·1 + 1·3 = 5, and (10
    // − 5 % 10) % 10 = 5.
    EXPECT_EQ(barcodes::ean13_checksum(QStringLiteral("200000000001")), QStringLiteral("5"));
}

TEST_F(Barcodes, ADrawNeverTakesACodeTheCatalogueHolds) {
    // The same seed draws the same codes: the first four are put where a
    // code can be held (a product, a deleted product, a box, a variant).
    QRandomGenerator preview(2024);
    // Five draws from seed 2024 preview the sequence that generate_unique_barcode sees when given
    // the same seed.
    QStringList draws;
    for (int i = 0; i < 5; ++i) draws << barcodes::generate_ean13(preview);

    // Draws 0 to 3 are placed in a product, a deleted product, a unit row and a variant row.
    const QString holder = with_barcode(QStringLiteral("holder"), draws[0]);
    inventory::delete_product(with_barcode(QStringLiteral("gone"), draws[1]));
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO product_units (uuid, product_uuid, name, level, barcode)"
                              " VALUES (?, ?, 'box', 2, ?)"),
               {db::new_uuid(), holder, draws[2]});
        c.exec(QStringLiteral("INSERT INTO product_variants (uuid, product_uuid, name, barcode)"
                              " VALUES (?, ?, 'red', ?)"),
               {db::new_uuid(), holder, draws[3]});
    });
    QRandomGenerator same(2024);
    db::Conn c = db::get_connection();
    // Getting draws[4] means all four held codes were skipped, the deleted product's included.
    EXPECT_EQ(barcodes::generate_unique_barcode(c, same), draws[4]);
}

TEST_F(Barcodes, GivesUpRatherThanHandOutATakenCode) {
    QRandomGenerator preview(99);
    // 100 products hold the first 100 codes that seed 99 yields. With the same seed every
    // candidate is taken, so it must give up within 100 tries.
    db::transaction([&](db::Conn& c) {
        for (int i = 0; i < 100; ++i)
            c.exec(QStringLiteral("INSERT INTO products (uuid, name, price, barcode, created_at)"
                                  " VALUES (?, 'p', 1, ?, '')"),
                   {db::new_uuid(), barcodes::generate_ean13(preview)});
    });
    QRandomGenerator same(99);
    db::Conn c = db::get_connection();
    EXPECT_EQ(message_of([&] { barcodes::generate_unique_barcode(c, same); }),
              QStringLiteral("تعذر توليد باركود فريد / Could not generate a unique barcode"));
}

TEST_F(Barcodes, AssignReplacesTheCodeAndRefusesAnUnknownProduct) {
    // The 8-digit code is replaced by a fresh EAN-13, findable by that barcode.
    const QString uuid = with_barcode(QStringLiteral("tea"), QStringLiteral("12345678"));
    const QString code = barcodes::assign_barcode_to_product(uuid);
    EXPECT_TRUE(barcodes::is_valid_ean13(code));
    EXPECT_EQ(inventory::get_product(uuid)->barcode, code);
    EXPECT_EQ(inventory::get_product_by_barcode(code)->uuid, uuid);
    // An unknown uuid throws; message_of returns its text.
    EXPECT_EQ(message_of([] { barcodes::assign_barcode_to_product(QStringLiteral("nope")); }),
              QStringLiteral("الصنف غير موجود / The product does not exist"));
}

TEST_F(Barcodes, BulkGivesEveryActiveProductWithoutACodeItsOwn) {
    QStringList bare;
    // 600 bare active products; a product that has a code, an inactive one and a deleted one must
    // not count.
    for (int i = 0; i < 600; ++i) bare << with_barcode(QStringLiteral("p%1").arg(i), QString());
    const QString kept = with_barcode(QStringLiteral("has one"), QStringLiteral("999"));
    const QString inactive = with_barcode(QStringLiteral("off"), QString());
    inventory::update_product(inactive, {.is_active = false});
    const QString deleted = with_barcode(QStringLiteral("gone"), QString());
    inventory::delete_product(deleted);

    EXPECT_EQ(barcodes::count_products_without_barcode(), 600);
    EXPECT_EQ(barcodes::products_without_barcode().size(), 600);
    QList<std::pair<int, int>> steps;
    // The callback gets (done, total) and returns true to go on; the last call must be (600, 600).
    const int written = barcodes::assign_missing_barcodes([&](int done, int total) {
        steps.append({done, total});
        return true;
    });
    EXPECT_EQ(written, 600);
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), std::make_pair(600, 600));
    EXPECT_EQ(barcodes::count_products_without_barcode(), 0);

    QSet<QString> seen;
    for (const QString& uuid : bare) {
        const QString code = inventory::get_product(uuid)->barcode;
        EXPECT_TRUE(barcodes::is_valid_ean13(code));
        // All 600 new codes must be distinct.
        EXPECT_FALSE(seen.contains(code));
        seen.insert(code);
    }
    EXPECT_EQ(inventory::get_product(kept)->barcode, QStringLiteral("999"));
    EXPECT_TRUE(inventory::get_product(inactive)->barcode.isEmpty());
}

TEST_F(Barcodes, StoppingAfterTheFirstTransactionKeepsWhatWasWritten) {
    for (int i = 0; i < 300; ++i) with_barcode(QStringLiteral("p%1").arg(i), QString());
    // Returning false stops after the first transaction. A count between 1 and 299 shows the work
    // is committed in batches and the first one is kept.
    const int written = barcodes::assign_missing_barcodes([](int, int) { return false; });
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 300);
    EXPECT_EQ(barcodes::count_products_without_barcode(), 300 - written);
}

TEST_F(Barcodes, PicturesReadBackAndStayInTheirFolder) {
    const QString dir = barcodes::barcode_dir();
    // The folder does not exist until the first picture is drawn.
    EXPECT_FALSE(QFileInfo::exists(dir));  // made by the first picture

    // Weighted 1, 3, 1, ... the first twelve digits sum to 97, and (10 − 7) % 10 = 3, the last
    // digit.
    const QString code = QStringLiteral("2001234567893");
    ASSERT_TRUE(barcodes::is_valid_ean13(code));
    const auto path = barcodes::render_barcode_image(code);
    ASSERT_TRUE(path);
    // The file is named after the code and sits in barcode_dir.
    EXPECT_EQ(QFileInfo(*path).absoluteFilePath(), QDir(dir).absoluteFilePath(code + ".png"));
    const QImage png(*path);
    ASSERT_FALSE(png.isNull());
    // Every row of the picture reads back as this one code.
    EXPECT_EQ(bctest::read_ean13(png), QStringList{code});
    EXPECT_NEAR(png.dotsPerMeterX(), 10000, 1);  // 0.3 mm bars of 3 pixels

    struct Case {
        const char* what;
        QString value;
        bool ean;  // read back as EAN-13
    };
    // Only a 13-digit value with a correct check digit is drawn as EAN-13; none of the others may
    // read as an EAN-13 at all.
    const Case cases[] = {
        {"another EAN-13", QStringLiteral("6291041500213"), true},
        {"8 digits: Code 128", QStringLiteral("12345678"), false},
        {"13 digits, wrong check digit: Code 128, never another code",
         QStringLiteral("2001234567890"), false},
        {"letters and a path", QStringLiteral("../up/AB-1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = barcodes::render_barcode_image(c.value);
        ASSERT_TRUE(p);
        // Every picture lands directly in barcode_dir, even for a value containing ../.
        EXPECT_EQ(QFileInfo(*p).absolutePath(), QFileInfo(dir).absoluteFilePath());
        const QImage img(*p);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(bctest::read_ean13(img), c.ean ? QStringList{c.value} : QStringList{});
    }
    // Each '.' and '/' becomes '_', so "../up/AB-1" becomes "___up_AB-1".
    EXPECT_EQ(barcodes::barcode_file_name(QStringLiteral("../up/AB-1")),
              QStringLiteral("___up_AB-1.png"));
    // Nothing to draw: no file.
    EXPECT_FALSE(barcodes::render_barcode_image(QString()));
    // A value made of non-Latin letters gives no picture either.
    EXPECT_FALSE(barcodes::render_barcode_image(QStringLiteral("شاي")));
}

TEST_F(Barcodes, LabelsNeedAPrinterAndAPicture) {
    // No printer: refused before anything is drawn.
    const auto r = barcodes::print_label({.name = QStringLiteral("tea"),
                                          .price = m("1"),
                                          .barcode = QStringLiteral("2001234567893")});
    // With no printer the result is not ok and carries an error text.
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    // This process cannot draw text (no GUI application): no label, no job.
    EXPECT_TRUE(barcodes::label_image({.name = QStringLiteral("tea"),
                                       .price = m("1"),
                                       .barcode = QStringLiteral("2001234567893")})
                    .isNull());
}

}  // namespace
