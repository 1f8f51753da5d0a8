// The plain-text receipt, its serial numbers from the database, and what
// drawing does in a process that cannot draw text.

#include "core/config.h"
#include "core/db/db.h"
#include "utils/printing/receipt_image.h"
#include "utils/printing/ticket_image.h"

#include "support/test_shop.h"

#include <QFile>

#include <gtest/gtest.h>

#include <ctime>

using namespace receipt;

namespace {

// Branch uuid written into the sales and product_serials rows below.
const QString kMainBranch = QStringLiteral("00000000-0000-0000-0000-000000000001");

// These helpers call value() on the parse result, so they assume every literal given to them
// parses.
Money money(const char16_t* s) { return Money::parse(QStringView(s)).value(); }
Qty qty(const char16_t* s) { return Qty::parse(QStringView(s)).value(); }
QString u(const char16_t* s) { return QString::fromUtf16(s); }
QString blanks(int n) { return QString(n, QLatin1Char(' ')); }
// A name as lines shared with other text carry it: between FIRST STRONG
// ISOLATE and POP DIRECTIONAL ISOLATE, which take no room.
QString iso(const QString& s) { return QChar(0x2068) + s + QChar(0x2069); }

// Each item gets a fresh uuid, so serials keyed on that uuid belong to this item alone. The unit
// defaults to empty.
SaleItem item(const QString& name, const char16_t* q, const char16_t* price,
              const char16_t* subtotal, const char16_t* unit = u"") {
    SaleItem i;
    i.uuid = db::new_uuid();
    i.product_name = name;
    i.quantity = qty(q);
    i.unit_price = money(price);
    i.subtotal = money(subtotal);
    i.unit = u(unit);
    return i;
}

// The figures agree with each other: 10 + 3.5 + 17.1 = 30.6, less the 1.6 discount plus 1.45 tax
// gives 30.45. The payments total 35.45, which leaves 5 change. created_at carries no zone.
Sale sample_sale() {
    Sale s;
    s.sale_number = QStringLiteral("MAIN-2026-00042");
    s.created_at = QStringLiteral("2026-06-15T08:30:00");
    s.cashier_name = QStringLiteral("Sara");
    s.customer_name = u(u"محمد علي");
    s.items = {item(u(u"قهوة عربية"), u"2", u"5", u"10"),
               item(QStringLiteral("Green Tea"), u"1", u"3.5", u"3.5"),
               item(u(u"جبنة بيضاء"), u"1.425", u"12", u"17.1", u"كغ")};
    s.subtotal = money(u"30.6");
    s.discount_amount = money(u"1.6");
    s.tax_amount = money(u"1.45");
    s.total_amount = money(u"30.45");
    s.payments = {{QStringLiteral("cash"), money(u"20")},
                  {QStringLiteral("gift_card"), money(u"15.45")}};
    s.change_amount = money(u"5");
    return s;
}

StoreInfo sample_store() {
    StoreInfo s;
    s.name = u(u"متجر النور");
    s.address = u(u"طرابلس - شارع عمر المختار");
    s.phone = QStringLiteral("0912345678");
    return s;
}

// One fixture has a shop database and the other has none.
class ReceiptTextShop : public testsupport::ShopTest {};
class ReceiptTextNoShop : public testsupport::EmptyShopTest {};

}  // namespace

// The local zone is fixed so the stored time prints two hours later. On the default 42-wide line,
// a 10-letter title gets 16 blanks on each side. The 25-letter address gets 8 blanks before and 9
// after, so the odd blank goes to the right. Item lines fill exactly 42 visible characters,
// because the isolate marks take no room: 10 + 22 + 10, or 9 + 20 + 13. The serials map is keyed
// by item uuid and prints under that item.
TEST(ReceiptText, WholeReceiptLineByLine) {
    const testsupport::LocalZone zone("Africa/Tripoli");  // UTC+2: the sale was at 10:30 there
    const Sale sale = sample_sale();
    const QHash<QString, QStringList> serials = {
        {sale.items[1].uuid,
         {QStringLiteral("356938035643809"), QStringLiteral("356938035643817")}},
    };
    const QString text = build_receipt_text(sale, serials, sample_store(), default_footer());
    const QString eq(42, QLatin1Char('=')), dash(42, QLatin1Char('-'));
    const QStringList expected = {
        eq,
        blanks(16) + u(u"متجر النور") + blanks(16),
        eq,
        QString(),
        blanks(8) + u(u"طرابلس - شارع عمر المختار") + blanks(9),
        blanks(16) + QStringLiteral("0912345678") + blanks(16),
        u(u"رقم الفاتورة: MAIN-2026-00042"),
        u(u"التاريخ: 15/06/2026  10:30"),
        u(u"الكاشير: ") + iso(QStringLiteral("Sara")),
        u(u"العميل: ") + iso(u(u"محمد علي")),
        dash,
        iso(u(u"قهوة عربية")) + blanks(22) + QStringLiteral("2 x 5 = 10"),
        iso(QStringLiteral("Green Tea")) + blanks(20) + QStringLiteral("1 x 3.5 = 3.5"),
        QStringLiteral("  IMEI/SN: 356938035643809"),
        QStringLiteral("  IMEI/SN: 356938035643817"),
        iso(u(u"جبنة بيضاء")) + blanks(12) + QStringLiteral("1.425 ") + iso(u(u"كغ")) +
            QStringLiteral(" x 12 = 17.1"),
        dash,
        u(u"المجموع الفرعي: 30.6"),
        u(u"الخصم: -1.6"),
        u(u"الضريبة: 1.45"),
        eq,
        u(u"الإجمالي: 30.45 د.ل"),
        eq,
        u(u"نقد: 20"),
        iso(QStringLiteral("gift_card")) + QStringLiteral(": 15.45"),
        u(u"الفكة: 5"),
        QString(),
        dash,
        blanks(14) + u(u"شكراً لزيارتكم") + blanks(14),
        dash,
        QString(),
    };
    // Comparing std::strings makes a failure print both texts in full.
    EXPECT_EQ(text.toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

// The last argument sets a width of 20. Zero discount and tax, no payments or change, and an empty
// address, phone, cashier and customer drop their lines. The date label still prints with nothing
// after it. Both the 4-letter store name (8 + 4 + 8) and the 3-letter footer (8 + 3 + 9) are
// centred. The total takes the shop's currency.
TEST(ReceiptText, OptionalLinesAreLeftOutAndTheCurrencyFollowsTheShop) {
    Sale sale;
    sale.sale_number = QStringLiteral("MAIN-2026-00001");
    sale.items = {item(QStringLiteral("Bread"), u"1", u"1", u"1")};
    sale.subtotal = sale.total_amount = money(u"1");
    StoreInfo store;  // "Davo", no address or phone
    store.currency = QStringLiteral("$");
    const QStringList lines =
        build_receipt_text(sale, {}, store, QStringLiteral("Bye"), 20).split(QLatin1Char('\n'));
    const QStringList expected = {
        QString(20, QLatin1Char('=')),
        blanks(8) + QStringLiteral("Davo") + blanks(8),
        QString(20, QLatin1Char('=')),
        QString(),
        u(u"رقم الفاتورة: MAIN-2026-00001"),
        u(u"التاريخ: "),
        QString(20, QLatin1Char('-')),
        iso(QStringLiteral("Bread")) + blanks(6) + QStringLiteral("1 x 1 = 1"),
        QString(20, QLatin1Char('-')),
        u(u"المجموع الفرعي: 1"),
        QString(20, QLatin1Char('=')),
        u(u"الإجمالي: 1 $"),
        QString(20, QLatin1Char('=')),
        QString(),
        QString(20, QLatin1Char('-')),
        blanks(8) + QStringLiteral("Bye") + blanks(9),
        QString(20, QLatin1Char('-')),
        QString(),
    };
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());
}

// With a 9-character detail, a 31-letter name fills the line with 2 blanks, and a 32-letter name
// with exactly 1. Longer names keep that single blank and run past the width rather than being
// cut. Latin and Arabic letters must pad the same way.
TEST(ReceiptText, NameAndDetailAreSeparatedByAtLeastOneBlank) {
    // The detail "1 x 2 = 2" is 9 characters; the line is 42 wide.
    const struct {
        int name_length;
        int blanks;
    } cases[] = {{31, 2}, {32, 1}, {40, 1}, {60, 1}};
    for (const auto& c : cases) {
        for (const QChar letter : {QChar(u'A'), QChar(u'ب')}) {
            Sale sale;
            const QString name(c.name_length, letter);
            sale.items = {item(name, u"1", u"2", u"2")};
            const QStringList lines = build_receipt_text(sale, {}, StoreInfo{}, default_footer())
                                          .split(QLatin1Char('\n'));
            const QString expected = iso(name) + blanks(c.blanks) + QStringLiteral("1 x 2 = 2");
            EXPECT_TRUE(lines.contains(expected)) << c.name_length;
        }
    }
}

TEST_F(ReceiptTextShop, ListsSerialsSoldOnEachLineInTheOrderAttached) {
    db::Conn c = db::get_connection();
    const QString product = db::new_uuid(), sale_uuid = db::new_uuid();
    // The product and sale rows come first, so the sale_items rows have a product and a sale to
    // point to.
    c.exec(QStringLiteral("INSERT INTO products (uuid, name) VALUES (?, 'Phone X')"), {product});
    c.exec(QStringLiteral("INSERT INTO sales (uuid, branch_uuid, sale_number) VALUES (?, ?, ?)"),
           {sale_uuid, kMainBranch, QStringLiteral("MAIN-2026-00007")});
    Sale sale = sample_sale();
    sale.items = {item(QStringLiteral("Phone X"), u"2", u"900", u"1800"),
                  item(QStringLiteral("Case"), u"1", u"10", u"10")};
    for (const SaleItem& i : sale.items)
        c.exec(QStringLiteral("INSERT INTO sale_items (uuid, sale_uuid, product_uuid, quantity,"
                              " unit_price, subtotal) VALUES (?, ?, ?, 1, 1, 1)"),
               {i.uuid, sale_uuid, product});
    // Attached out of insertion order: the earlier attachment prints first.
    const struct {
        const char* serial;
        const char* attached;
    } units[] = {{"IMEI-B", "2026-06-15T08:30:02"}, {"IMEI-A", "2026-06-15T08:30:01"}};
    for (const auto& unit : units) {
        const QString serial_uuid = db::new_uuid();
        c.exec(
            QStringLiteral("INSERT INTO product_serials (uuid, product_uuid, branch_uuid, serial,"
                           " status) VALUES (?, ?, ?, ?, 'sold')"),
            {serial_uuid, product, kMainBranch, QString::fromLatin1(unit.serial)});
        c.exec(
            QStringLiteral("INSERT INTO sale_item_serials (uuid, sale_item_uuid, serial_uuid,"
                           " created_at) VALUES (?, ?, ?, ?)"),
            {db::new_uuid(), sale.items[0].uuid, serial_uuid, QString::fromLatin1(unit.attached)});
    }
    // An item with no uuid must get no serials and must not stop the lookup for the others.
    SaleItem without_uuid = item(QStringLiteral("Loose"), u"1", u"1", u"1");
    without_uuid.uuid.clear();
    sale.items << without_uuid;

    // Called without serials, the function looks them up in the database itself.
    const QStringList lines = build_receipt_text(sale).split(QLatin1Char('\n'));
    // 7 + 21 + 14 = 42 visible characters.
    const int phone = lines.indexOf(iso(QStringLiteral("Phone X")) + blanks(21) +
                                    QStringLiteral("2 x 900 = 1800"));
    ASSERT_GE(phone, 0);
    // The serials follow their item in created_at order, not in insertion order, and the next item
    // comes straight after them.
    EXPECT_EQ(
        lines.mid(phone + 1, 3),
        (QStringList{QStringLiteral("  IMEI/SN: IMEI-A"), QStringLiteral("  IMEI/SN: IMEI-B"),
                     iso(QStringLiteral("Case")) + blanks(27) + QStringLiteral("1 x 10 = 10")}));
    // Exactly two serial lines appear in total, so neither "Case" nor the item without a uuid
    // picked any up.
    EXPECT_EQ(lines.filter(QStringLiteral("IMEI/SN")).size(), 2);
}

// With no database, the receipt still lists its items. The serial lookup is skipped rather than
// opening a connection, which would create the file.
TEST_F(ReceiptTextNoShop, WithoutADatabasePrintsNoSerialsAndCreatesNoFile) {
    const QString text = build_receipt_text(sample_sale(), sample_store());
    EXPECT_FALSE(text.contains(QStringLiteral("IMEI/SN")));
    EXPECT_TRUE(text.contains(QStringLiteral("Green Tea")));
    EXPECT_FALSE(QFile::exists(config::paths().db_path));
}

TEST_F(ReceiptTextShop, SurvivesAnUnreadableSerialTable) {
    // The replacement table lacks the columns the lookup needs, so the query fails.
    db::get_connection().exec_script(
        QStringLiteral("DROP TABLE sale_item_serials; CREATE TABLE sale_item_serials (uuid TEXT)"));
    const QString text = build_receipt_text(sample_sale(), sample_store());
    EXPECT_FALSE(text.contains(QStringLiteral("IMEI/SN")));
    // The receipt is built in full anyway, down to the total.
    EXPECT_TRUE(text.contains(u(u"الإجمالي: 30.45 د.ل")));
}

TEST(ReceiptImageWithoutGui, DrawingReportsItIsUnavailableInsteadOfCrashing) {
    // This test binary runs a QCoreApplication only: Qt has no fonts here.
    const Sale sale = sample_sale();
    // Both renderers report the same way: not ok, flagged unavailable, with no image, no dots and
    // an error message.
    for (const RenderResult& r :
         {render_receipt_image(sale, sample_store()),
          render_rule_ticket(sale, sale.items, TicketRule{QString(), QStringLiteral("prep")})}) {
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.unavailable);
        EXPECT_TRUE(r.image.isNull());
        EXPECT_TRUE(r.dots.is_null());
        EXPECT_FALSE(r.error.isEmpty());
    }
}
