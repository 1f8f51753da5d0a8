// Held carts: the stored JSON, the branch's list, taking a cart back (once
// only), with its variant, unit and discount, without what has gone since.

#include "modules/pos/pos_test_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace postest;

class HeldSales : public SaleTest {
protected:
    // The base SetUp runs first, so its setup is in place before the products are added.
    void SetUp() override {
        SaleTest::SetUp();
        inventory::NewProduct p;
        p.name = QStringLiteral("Tea");
        p.name_ar = QStringLiteral("شاي");
        p.price = m("2.5");
        p.cost = m("1.25");
        tea = inventory::add_product(p);
        cup = stocked(QStringLiteral("Cup"), "5", "5", "1.5");
    }
    // Parses one held sale's cart_json as a JSON array; text that is not a readable array gives an
    // empty QJsonArray, because QJsonDocument::fromJson returns a null document whose array() is
    // empty.
    static QJsonArray stored(const QString& held) {
        const QString json =
            one(QStringLiteral("SELECT cart_json FROM held_sales WHERE uuid = ?"), {held}).text(0);
        return QJsonDocument::fromJson(json.toUtf8()).array();
    }
    // Product uuids returned by add_product and stocked, used as product_uuid in every cart line.
    QString tea;
    QString cup;
};

// A line with no variant, unit or discount set is stored with exactly five keys, so none of those
// optional keys is written for it.
TEST_F(HeldSales, APlainLineKeepsExactlyTheFiveKeysAndArabicAsItIs) {
    const QString held = pos::hold_sale({line(tea, "1.5", "2.5")}, QStringLiteral("table 4"));
    // The raw text is checked before parsing, so the Arabic name must be stored as the characters
    // themselves and not as escape sequences.
    const QString json =
        one(QStringLiteral("SELECT cart_json FROM held_sales WHERE uuid = ?"), {held}).text(0);
    EXPECT_TRUE(json.contains(QStringLiteral("شاي")));
    const QJsonArray lines = stored(held);
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject o = lines[0].toObject();
    // Sorting makes the comparison independent of the key order QJsonObject reports.
    QStringList keys = o.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("cost"), QStringLiteral("product_name"),
                                 QStringLiteral("product_uuid"), QStringLiteral("quantity"),
                                 QStringLiteral("unit_price")}));
    EXPECT_EQ(o.value(QStringLiteral("product_name")).toString(), QStringLiteral("شاي"));
    EXPECT_EQ(o.value(QStringLiteral("quantity")).toDouble(), 1.5);
    EXPECT_EQ(o.value(QStringLiteral("cost")).toDouble(), 1.25);
    const db::Row row = one(QStringLiteral("SELECT * FROM held_sales WHERE uuid = ?"), {held});
    EXPECT_TRUE(row.is_null(QStringLiteral("branch_uuid")));  // nobody logged in
    EXPECT_TRUE(row.is_null(QStringLiteral("customer_uuid")));
    EXPECT_EQ(row.text(QStringLiteral("note")), QStringLiteral("table 4"));
    // An empty cart is refused; message_of yields the text of the error the call raised.
    EXPECT_EQ(message_of([] { pos::hold_sale({}); }), QStringLiteral("السلة فارغة"));
}

// The list holds only live carts of the logged-in session's branch, newest first, and each entry
// carries its holder and its stored cart.
TEST_F(HeldSales, TheListShowsTheSessionBranchsCartsNewestFirst) {
    const User cashier = testsupport::login_as(QStringLiteral("cashier"), kMain);
    QString first;
    {
        // The clock is pinned only inside this block, so the first cart gets the earlier time and
        // the next two the later one.
        PinnedClock clock(QStringLiteral("2025-03-01T10:00:00"));
        first = pos::hold_sale({line(tea, "1", "2.5")});
    }
    PinnedClock clock(QStringLiteral("2025-03-01T11:00:00"));
    const QString second = pos::hold_sale({line(cup, "1", "5")});
    // Held and then deleted, so a deleted cart must not appear in either list.
    const QString taken = pos::hold_sale({line(cup, "2", "5")});
    pos::delete_held_sale(taken);
    const QString b2 = add_branch(QStringLiteral("B2"));
    testsupport::login_as(QStringLiteral("cashier"), b2);
    // Held at B2, so the B2 cashier sees this cart alone.
    const QString elsewhere = pos::hold_sale({line(cup, "1", "5")});
    EXPECT_EQ(pos::list_held_sales().size(), 1);
    EXPECT_EQ(pos::list_held_sales()[0].value(QStringLiteral("uuid")).toString(), elsewhere);

    testsupport::login_as(QStringLiteral("manager"), kMain);
    const QList<QVariantMap> list = pos::list_held_sales();
    // Two entries prove that both the B2 cart and the deleted cart are excluded at the main
    // branch.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].value(QStringLiteral("uuid")).toString(), second);
    EXPECT_EQ(list[1].value(QStringLiteral("uuid")).toString(), first);
    // user_uuid is the cashier who held the cart, not the manager who lists it.
    EXPECT_EQ(list[1].value(QStringLiteral("user_uuid")).toString(), cashier.uuid);
    EXPECT_TRUE(list[1].contains(QStringLiteral("cart_json")));
}

TEST_F(HeldSales, ResumingGivesTheLinesBackOnceAndDropsDeletedProducts) {
    const QString salem = customer(QStringLiteral("Salem"));
    const QString gone = stocked(QStringLiteral("Gone"), "1");
    // The fourth argument becomes the line's discount, as the check on back.lines[1].discount
    // shows.
    pos::CartLine boxed = line(cup, "12", "0.5", "1");
    boxed.unit_name = QStringLiteral("box");
    boxed.unit_level = 2;
    boxed.qty_in_base = q("12");
    const QString held =
        pos::hold_sale({line(tea, "2", "2.25"), line(gone, "1", "9"), boxed}, QString(), salem);
    // Deleting the product after holding means resume must drop its line.
    inventory::delete_product(gone);

    // Lines come back in stored order with the deleted product removed, so tea is at index 0 and
    // cup at index 1.
    const pos::ResumedCart back = pos::resume_held_sale(held);
    EXPECT_EQ(back.customer_uuid, salem);
    ASSERT_EQ(back.lines.size(), 2);
    EXPECT_EQ(back.lines[0].product.uuid, tea);
    EXPECT_EQ(back.lines[0].product.display_name(), QStringLiteral("شاي"));
    EXPECT_EQ(back.lines[0].quantity, q("2"));
    EXPECT_EQ(back.lines[0].unit_price, m("2.25"));  // the price it was parked at
    EXPECT_EQ(back.lines[0].discount, Money());
    EXPECT_EQ(back.lines[0].cart_key, QString());
    EXPECT_EQ(back.lines[1].product.uuid, cup);
    EXPECT_EQ(back.lines[1].discount, m("1"));
    EXPECT_EQ(back.lines[1].unit_name, QStringLiteral("box"));
    EXPECT_EQ(back.lines[1].unit_level, 2);
    EXPECT_EQ(back.lines[1].qty_in_base, q("12"));
    // 12 × 0.5 = 6, less the discount of 1, gives 5.
    EXPECT_EQ(back.lines[1].subtotal(), m("5"));

    // Resuming soft-deletes the held row, which is why the same uuid cannot be resumed again.
    EXPECT_EQ(
        one(QStringLiteral("SELECT is_deleted FROM held_sales WHERE uuid = ?"), {held}).integer(0),
        1);
    // An already resumed cart and a uuid that was never held give the same not-found error.
    for (const QString& uuid : {held, db::new_uuid()})
        EXPECT_EQ(message_of([&] { pos::resume_held_sale(uuid); }),
                  QStringLiteral("البيعة المعلقة غير موجودة"));

    // A stored cart that cannot be read is refused and stays held.
    const QString broken = pos::hold_sale({line(tea, "1", "2.5")});
    // Truncated JSON is written directly, since hold_sale only writes complete JSON.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE held_sales SET cart_json = '[{\"product_uuid\":' WHERE"
                              " uuid = ?"),
               {broken});
    });
    EXPECT_EQ(message_of([&] { pos::resume_held_sale(broken); }),
              QStringLiteral("تعذّرت قراءة البيعة المعلقة / The held cart cannot be read"));
    // The failed read leaves is_deleted at 0, so a refused resume does not use up the cart.
    EXPECT_EQ(one(QStringLiteral("SELECT is_deleted FROM held_sales WHERE uuid = ?"), {broken})
                  .integer(0),
              0);
}

TEST_F(HeldSales, AVariantLineComesBackWithItsVariantWhileTheVariantLasts) {
    const QString large = db::new_uuid();
    const QString small = db::new_uuid();
    // Real variant rows for tea, so the variant uuids on the lines point at existing variants.
    db::transaction([&](db::Conn& c) {
        for (const QString& v : {large, small})
            c.exec(QStringLiteral("INSERT INTO product_variants (uuid, product_uuid, name) VALUES"
                                  " (?, ?, 'V')"),
                   {v, tea});
    });
    pos::CartLine big = line(tea, "1", "3.75");
    big.variant_uuid = large;
    big.variant_name = QStringLiteral("كبير");
    pos::CartLine little = line(tea, "1", "2");
    little.variant_uuid = small;
    little.variant_name = QStringLiteral("صغير");
    const QString held = pos::hold_sale({big, little});
    // Variant fields are stored under underscore-prefixed keys.
    const QJsonObject o = stored(held)[0].toObject();
    EXPECT_EQ(o.value(QStringLiteral("_variant_uuid")).toString(), large);
    EXPECT_EQ(o.value(QStringLiteral("_variant_name")).toString(), QStringLiteral("كبير"));

    // Soft-deleting the small variant after holding is what resume must detect.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE product_variants SET is_deleted = 1 WHERE uuid = ?"),
               {small});
    });
    const pos::ResumedCart back = pos::resume_held_sale(held);
    ASSERT_EQ(back.lines.size(), 2);
    EXPECT_EQ(back.lines[0].variant_uuid, large);
    EXPECT_EQ(back.lines[0].variant_name, QStringLiteral("كبير"));
    // The surviving variant keeps its parked price of 3.75.
    EXPECT_EQ(back.lines[0].unit_price, m("3.75"));
    // The deleted variant: a plain line of the product at the parked price.
    EXPECT_EQ(back.lines[1].variant_uuid, QString());
    EXPECT_EQ(back.lines[1].variant_name, QString());
    EXPECT_EQ(back.lines[1].unit_price, m("2"));
}

TEST_F(HeldSales, ASerialComesBackOnlyWhileTheUnitIsStillInStockHere) {
    const QString in_stock = db::new_uuid();
    const QString sold = db::new_uuid();
    db::transaction([&](db::Conn& c) {
        // Both serials start in stock at the main branch; each serial's text is its uuid's first
        // eight characters.
        for (const auto& [uuid, status] :
             {std::pair{in_stock, "in_stock"}, std::pair{sold, "in_stock"}})
            c.exec(QStringLiteral("INSERT INTO product_serials (uuid, product_uuid, branch_uuid,"
                                  " serial, status) VALUES (?, ?, ?, ?, ?)"),
                   {uuid, cup, kMain, uuid.left(8), QString::fromLatin1(status)});
    });
    pos::CartLine a = line(cup, "1", "5");
    a.serial_uuid = in_stock;
    pos::CartLine b = line(cup, "1", "5");
    b.serial_uuid = sold;
    const QString held = pos::hold_sale({a, b});
    // The second unit is marked sold after the cart was held.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE product_serials SET status = 'sold' WHERE uuid = ?"), {sold});
    });
    const pos::ResumedCart back = pos::resume_held_sale(held);
    ASSERT_EQ(back.lines.size(), 2);
    EXPECT_EQ(back.lines[0].serial_uuid, in_stock);
    // The sold serial's line still comes back, only without its serial, unlike a deleted product
    // whose line is dropped.
    EXPECT_EQ(back.lines[1].serial_uuid, QString());
}

// A held cart's text may be damaged or written by hand: every line is checked
// on the way in and on the way back, and a cart with nothing left to sell
// stays held.
TEST_F(HeldSales, DamagedLinesAreRefusedOnHoldAndDroppedOnResume) {
    // Each case names a stored key and the bad value put under it; cases with on_line are also
    // tried on hold_sale, the rest only on resume.
    struct Damage {
        const char* name;
        const char* key;
        QJsonValue value;                                  // Undefined: the key is removed
        std::function<void(pos::CartLine&)> on_line = {};  // the same fault in a till's line
    };
    // The cup line used below is 1 × 10, so a discount of 10.5 is more than the line is worth.
    const std::vector<Damage> cases = {
        {"quantity -5", "quantity", -5, [](pos::CartLine& l) { l.quantity = q("-5"); }},
        {"quantity 0", "quantity", 0, [](pos::CartLine& l) { l.quantity = Qty(); }},
        {"quantity 9e14", "quantity", 9e14,
         [](pos::CartLine& l) { l.quantity = q("900000000000000"); }},
        {"quantity beyond any amount", "quantity", 1e300},
        {"quantity as text", "quantity", QStringLiteral("2")},
        {"no unit price", "unit_price", QJsonValue(QJsonValue::Undefined)},
        {"price -3", "unit_price", -3, [](pos::CartLine& l) { l.unit_price = m("-3"); }},
        {"discount -100", "discount", -100, [](pos::CartLine& l) { l.discount = m("-100"); }},
        {"discount above the line", "discount", 10.5,
         [](pos::CartLine& l) { l.discount = m("10.5"); }},
        {"base units 0", "_qty_in_base", 0, [](pos::CartLine& l) { l.qty_in_base = Qty(); }},
        {"base units -2", "_qty_in_base", -2, [](pos::CartLine& l) { l.qty_in_base = q("-2"); }},
        {"unit level 0", "_unit_level", 0, [](pos::CartLine& l) { l.unit_level = 0; }},
        {"unit level 1000", "_unit_level", 1000, [](pos::CartLine& l) { l.unit_level = 1000; }},
        {"unit level 1.5", "_unit_level", 1.5},
    };
    // Replaces a held cart's stored text with the given array as compact JSON.
    const auto rewrite = [](const QString& held, const QJsonArray& lines) {
        db::transaction([&](db::Conn& c) {
            c.exec(QStringLiteral("UPDATE held_sales SET cart_json = ? WHERE uuid = ?"),
                   {QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact)), held});
        });
    };
    // The object is taken by value, so the array it came from stays unchanged until the caller
    // assigns the result back.
    const auto damaged = [](QJsonObject o, const Damage& d) {
        if (d.value.isUndefined())
            o.remove(QString::fromLatin1(d.key));
        else
            o.insert(QString::fromLatin1(d.key), d.value);
        return o;
    };
    // True while the held row is not soft-deleted.
    const auto still_held = [](const QString& held) {
        return one(QStringLiteral("SELECT is_deleted FROM held_sales WHERE uuid = ?"), {held})
                   .integer(0) == 0;
    };
    for (const Damage& d : cases) {
        // Names the case in any failure message raised inside this loop pass.
        SCOPED_TRACE(d.name);
        if (d.on_line) {
            pos::CartLine bad = line(cup, "1", "10");
            d.on_line(bad);
            // An unchanged row count after the refusal shows that a bad line stops the whole hold,
            // good tea line included.
            const qint64 before = count(QStringLiteral("SELECT count(*) FROM held_sales"));
            // Any error text passes; the check only requires that hold_sale raised one.
            EXPECT_NE(message_of([&] {
                          pos::hold_sale({line(tea, "1", "2.5"), bad});
                      }),
                      QStringLiteral("(no error)"));
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM held_sales")), before);
        }

        // One damaged line among good ones: only the good ones come back.
        const QString held = pos::hold_sale({line(tea, "2", "2.5"), line(cup, "1", "10")});
        QJsonArray lines = stored(held);
        // The damage goes into the cup line, leaving tea at index 0 intact.
        lines[1] = damaged(lines[1].toObject(), d);
        rewrite(held, lines);
        const pos::ResumedCart back = pos::resume_held_sale(held);
        ASSERT_EQ(back.lines.size(), 1);
        EXPECT_EQ(back.lines[0].product.uuid, tea);
        // Tea's 2 × 2.5 = 5 shows the good line returned with its values intact.
        EXPECT_EQ(back.lines[0].subtotal(), m("5"));
        // One good line is enough for the resume to go through and consume the cart.
        EXPECT_FALSE(still_held(held));

        // Every line damaged: refused, and the cart is still there to see.
        const QString all_bad = pos::hold_sale({line(cup, "1", "10")});
        // The cart's only line is damaged, so nothing is left to sell.
        rewrite(all_bad, {damaged(stored(all_bad)[0].toObject(), d)});
        EXPECT_EQ(message_of([&] { pos::resume_held_sale(all_bad); }),
                  QStringLiteral("لا يوجد في البيعة المعلقة سطر يمكن بيعه / The held cart has no"
                                 " line that can be sold"));
        EXPECT_TRUE(still_held(all_bad));
        // A refused cart must still appear in the branch list, not only be unflagged in the table.
        bool listed = false;
        for (const QVariantMap& h : pos::list_held_sales())
            listed = listed || h.value(QStringLiteral("uuid")).toString() == all_bad;
        EXPECT_TRUE(listed);
        // Removed before the next case so carts from earlier passes do not pile up.
        pos::delete_held_sale(all_bad);
    }

    // Nothing at all to sell (no line, or only deleted products) stays held too.
    const QString empty = pos::hold_sale({line(cup, "1", "10")});
    // An empty array is readable JSON but has no line to sell.
    rewrite(empty, QJsonArray());
    const QString gone = stocked(QStringLiteral("Gone"), "1");
    const QString only_gone = pos::hold_sale({line(gone, "1", "10")});
    inventory::delete_product(gone);
    // Both carts are refused on resume, and neither is consumed.
    for (const QString& held : {empty, only_gone}) {
        EXPECT_NE(message_of([&] { pos::resume_held_sale(held); }), QStringLiteral("(no error)"));
        EXPECT_TRUE(still_held(held));
    }
}

}  // namespace
