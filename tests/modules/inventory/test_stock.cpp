// The stock-change step and everything built on it: adjustments with their
// low-stock event, sale deductions and returns inside the caller's
// transaction (services, recipes, negative stock), transfers, the listings,
// and the invariant that the movements of a row add up to its stock.

#include "core/errors.h"
#include "core/session/session.h"
#include "modules/inventory/inventory_test_util.h"

#include <random>

namespace {

using namespace invtest;

// Each helper runs its stock calls inside its own db::transaction, the way the sale and return
// services do, so an AppError thrown partway leaves none of the helper's writes behind.
class Stock : public InventoryTest {
protected:
    // One sale of `lines` (product, quantity) in one transaction, as the sale
    // service runs it.
    static void sell(const QList<std::pair<QString, Qty>>& lines, const QString& branch = kMain) {
        // Every line of one sale shares one sale uuid and one transaction. Two lines of the same
        // product therefore draw on the same balance: with 10 on hand and lines of 6 and 6, the
        // second line sees 4, and the refusal rolls back the first line too.
        const QString sale = db::new_uuid();
        db::transaction([&](db::Conn& c) {
            for (const auto& [product_uuid, quantity] : lines)
                inventory::deduct_stock_for_sale(c, product_uuid, quantity, branch, sale);
        });
    }
    // Each return gets a fresh uuid as its reference; no caller here needs to know it.
    static void give_back(const QString& product_uuid, Qty quantity,
                          const QString& branch = kMain) {
        db::transaction([&](db::Conn& c) {
            inventory::restore_stock_for_return(c, product_uuid, quantity, branch, db::new_uuid());
        });
    }
    // Turns an AppError into its message and a normal return into "(no error)", so table cases
    // compare one string whatever the outcome; any other exception type is not caught here.
    static QString message_of(const std::function<void()>& f) {
        try {
            f();
        } catch (const AppError& e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    }
    // Counts movements over every product and branch, so a refused operation can be shown to have
    // written nothing at all.
    static qint64 movement_count() {
        return count(QStringLiteral("SELECT count(*) FROM stock_movements"));
    }
};

// _delta returns the new balance: 2.5 after the first change, then 2.5 − 0.75 = 1.75. The variant
// is inserted in the same transaction so that _delta can find it.
TEST_F(Stock, TheFirstChangeCreatesTheBaseRowAndEveryChangeIsOneMovement) {
    const QString tea = product(QStringLiteral("Tea"));
    const QString v = db::new_uuid();
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO product_variants (uuid, product_uuid, name) VALUES"
                              " (?, ?, 'Large')"),
               {v, tea});
        EXPECT_EQ(
            inventory::_delta(c, tea, QString(), kMain, q("2.5"), QStringLiteral("adjustment")),
            q("2.5"));
        // The first value of the extra triple is stored as the movement's reference_uuid, as
        // checked below.
        EXPECT_EQ(inventory::_delta(
                      c, tea, QString(), kMain, q("-0.75"), QStringLiteral("sale"),
                      {QStringLiteral("ref"), QStringLiteral("sale"), QStringLiteral("note")}),
                  q("1.75"));
        // A variant's row is its own, beside the base row.
        EXPECT_EQ(inventory::_delta(c, tea, v, kMain, Qty::whole(4), QStringLiteral("adjustment")),
                  Qty::whole(4));
    });
    // One base row with no variant and one row for the variant: two rows for the same product and
    // branch.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM inventory WHERE product_uuid = ?"), {tea}),
              2);
    EXPECT_EQ(inventory::get_stock(tea, kMain), q("1.75"));
    EXPECT_EQ(inventory::get_stock(tea, kMain, v), Qty::whole(4));
    // The two base-row changes come oldest first, so index 1 is the −0.75 sale; the variant's
    // change is not among them.
    const db::Rows moves = movements(tea, kMain);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1].real(QStringLiteral("quantity")), -0.75);
    EXPECT_EQ(moves[1].real(QStringLiteral("balance_after")), 1.75);
    EXPECT_EQ(moves[1].text(QStringLiteral("reference_uuid")), QStringLiteral("ref"));
    // Nobody is logged in, so the movement records no user.
    EXPECT_TRUE(moves[1].is_null(QStringLiteral("user_uuid")));  // nobody logged in

    // _ensure_inv alone makes a zero row once.
    const QString cola = product(QStringLiteral("Cola"));
    // A second _ensure_inv for the same product, variant and branch must not add a row; the row
    // starts at zero stock.
    db::transaction([&](db::Conn& c) {
        inventory::_ensure_inv(c, cola, QString(), kMain);
        inventory::_ensure_inv(c, cola, QString(), kMain);
    });
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM inventory WHERE product_uuid = ?"), {cola}), 1);
    EXPECT_EQ(inventory::get_stock_map().value(cola), Qty());
    // An unknown product is missing from the map rather than mapped to zero, unlike cola's real
    // zero row.
    EXPECT_FALSE(inventory::get_stock_map().contains(db::new_uuid()));
}

TEST_F(Stock, AStockChangeOutsideATransactionOrForUnknownRowsIsRefused) {
    const QString tea = product(QStringLiteral("Tea"));
    db::Conn c = db::get_connection();
    // A plain connection with no open transaction is refused with DbError, not AppError.
    EXPECT_THROW(
        inventory::_delta(c, tea, QString(), kMain, Qty::whole(1), QStringLiteral("adjustment")),
        DbError);

    struct Unknown {
        const char* name;
        QString product;
        QString branch;
        QString variant;
        QString message;
    };
    // An empty branch uuid gets the same message as an unknown one.
    const std::vector<Unknown> cases = {
        {"product", db::new_uuid(), kMain, QString(),
         QStringLiteral("الصنف غير موجود / The product does not exist")},
        {"branch", tea, db::new_uuid(), QString(),
         QStringLiteral("الفرع غير موجود / The branch does not exist")},
        {"empty branch", tea, QString(), QString(),
         QStringLiteral("الفرع غير موجود / The branch does not exist")},
        {"variant", tea, kMain, db::new_uuid(),
         QStringLiteral("النوع غير موجود / The variant does not exist")},
    };
    for (const Unknown& u : cases) {
        SCOPED_TRACE(u.name);
        EXPECT_EQ(message_of([&] {
                      db::transaction([&](db::Conn& t) {
                          inventory::_delta(t, u.product, u.variant, u.branch, Qty::whole(1),
                                            QStringLiteral("adjustment"));
                      });
                  }),
                  u.message);
    }
    EXPECT_EQ(message_of([&] { inventory::adjust_stock(db::new_uuid(), Qty::whole(1)); }),
              QStringLiteral("الصنف غير موجود / The product does not exist"));
    // No refusal above left a row behind, not even the zero row that _ensure_inv makes on a first
    // change.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM inventory")), 0);
    EXPECT_EQ(movement_count(), 0);
}

// Stock 10 with a reorder level of 5: −4 gives 6, which is above the level, then −1 gives 5, which
// is at the level, and only that second change fires STOCK_LOW.
TEST_F(Stock, AdjustmentsAnnounceLowStockAfterTheCommitAndAreAudited) {
    const QString tea = product(QStringLiteral("Tea"), "10", 5);
    Heard& low = Heard::of(Events::STOCK_LOW);
    // −1 means the handler never ran; 1 means it saw the committed balance of 5, and 0 means it
    // ran before the change was visible.
    int seen_committed = -1;
    low.on_event = [&](const Event&) {
        // Another connection sees the balance: the transaction has committed.
        seen_committed = inventory::get_stock(tea) == Qty::whole(5) ? 1 : 0;
    };
    // Logged in, so the event and the movement both carry this user's uuid.
    const User u = testsupport::login_as(QStringLiteral("manager"));

    inventory::adjust_stock(tea, Qty::whole(-4), QString(), QStringLiteral("breakage"));
    EXPECT_TRUE(low.events.isEmpty());  // 6 is above the reorder level
    inventory::adjust_stock(tea, Qty::whole(-1));
    ASSERT_EQ(low.events.size(), 1);
    EXPECT_EQ(seen_committed, 1);
    EXPECT_EQ(low.events[0].data.value(QStringLiteral("product_uuid")).toString(), tea);
    EXPECT_EQ(low.events[0].data.value(QStringLiteral("balance")).toDouble(), 5.0);
    EXPECT_EQ(low.events[0].user_uuid, u.uuid);

    // One audit entry for each adjustment, in rowid order. The first gives the product name, the
    // shortage and the new balance with two decimals, then the reason after a dash.
    const db::Rows entries = rows(
        QStringLiteral("SELECT * FROM audit_logs WHERE table_name = 'inventory' ORDER BY rowid"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text(QStringLiteral("description")),
              QStringLiteral("تعديل مخزون 'Tea': نقص 4.00 (الرصيد الجديد: 6.00) — breakage"));
    EXPECT_EQ(movements(tea, kMain).back().text(QStringLiteral("user_uuid")), u.uuid);
}

// Each case makes its own product, so no case inherits another's stock. Worked case: 2 on hand and
// 3 sold is refused with "2.0" available; with negative stock allowed it goes through and leaves 2
// − 3 = −1.
TEST_F(Stock, SaleDeductionsTestTheStockOnHandUnlessNegativeStockIsAllowed) {
    struct Case {
        const char* name;
        const char* on_hand;
        bool allow_negative;
        std::vector<const char*> lines;
        QString error;      // empty: the sale goes through
        const char* after;  // stock after the sale (or unchanged after a refusal)
    };
    const std::vector<Case> cases = {
        {"enough", "5", false, {"3"}, QString(), "2"},
        {"all of it", "3", false, {"3"}, QString(), "0"},
        {"short by one", "2", false, {"3"}, QStringLiteral("المخزون غير كافٍ. المتوفر: 2.0"), "2"},
        {"short, allowed", "2", true, {"3"}, QString(), "-1"},
        {"second line of the same product",
         "10",
         false,
         {"6", "6"},
         QStringLiteral("المخزون غير كافٍ. المتوفر: 4.0"),
         "10"},
        {"fractional stock",
         "2.5",
         false,
         {"3"},
         QStringLiteral("المخزون غير كافٍ. المتوفر: 2.5"),
         "2.5"},
        {"nothing on hand",
         "0",
         false,
         {"1"},
         QStringLiteral("المخزون غير كافٍ. المتوفر: 0.0"),
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is set again in every case, because an earlier case may have switched it on.
        set_flag("allow_negative_stock", c.allow_negative);
        const QString p = product(QString::fromLatin1(c.name), c.on_hand);
        const qint64 before = movement_count();
        QList<std::pair<QString, Qty>> lines;
        for (const char* l : c.lines) lines.append({p, q(l)});
        EXPECT_EQ(message_of([&] { sell(lines); }),
                  c.error.isEmpty() ? QStringLiteral("(no error)") : c.error);
        EXPECT_EQ(inventory::get_stock(p), q(c.after));
        // Only refusals are checked for written movements; a sale that goes through adds its own.
        if (!c.error.isEmpty()) {
            EXPECT_EQ(movement_count(), before);
        }
    }
}

// A service has no stock row at all. An unknown uuid is simply "not a service" rather than an
// error.
TEST_F(Stock, ServicesNeverTouchStockAndBadLineQuantitiesAreRefused) {
    inventory::NewProduct s{.name = QStringLiteral("Delivery"), .price = Money::whole(5)};
    s.is_service = true;
    const QString delivery = inventory::add_product(s);
    EXPECT_TRUE(inventory::is_service(delivery));
    EXPECT_FALSE(inventory::is_service(product(QStringLiteral("Tea"))));
    EXPECT_FALSE(inventory::is_service(db::new_uuid()));

    sell({{delivery, Qty::whole(3)}});
    give_back(delivery, Qty::whole(1));
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM inventory WHERE product_uuid = ?"), {delivery}),
        0);
    // Neither the sale nor the return of the service wrote a movement.
    EXPECT_EQ(movement_count(), 0);

    const QString tea = product(QStringLiteral("Tea 2"), "5");
    EXPECT_EQ(message_of([&] {
                  sell({{tea, Qty::whole(-2)}});
              }),
              QStringLiteral("أدخل كمية أكبر من صفر / Enter a quantity above zero"));
    // A negative return quantity is also refused; only the exception type is checked here, not its
    // text.
    EXPECT_THROW(give_back(tea, Qty::whole(-1)), AppError);
    EXPECT_EQ(message_of([&] {
                  sell({{db::new_uuid(), Qty::whole(1)}});
              }),
              QStringLiteral("الصنف غير موجود / The product does not exist"));
    // A zero line is accepted without error and writes nothing: the single movement left is the
    // opening stock from product().
    sell({{tea, Qty()}});  // a zero line moves nothing
    EXPECT_EQ(inventory::get_stock(tea), Qty::whole(5));
    EXPECT_EQ(movements(tea, kMain).size(), 1u);
}

// A return adds stock with no check of what is on hand: 1 + 2.5 = 3.5. Its movement is typed as a
// return and points at the return's uuid.
TEST_F(Stock, ReturnsComeBackWithoutAStockTestAndReferenceTheReturn) {
    const QString tea = product(QStringLiteral("Tea"), "1");
    const QString ret = db::new_uuid();
    db::transaction(
        [&](db::Conn& c) { inventory::restore_stock_for_return(c, tea, q("2.5"), kMain, ret); });
    EXPECT_EQ(inventory::get_stock(tea), q("3.5"));
    const db::Row last = movements(tea, kMain).back();
    EXPECT_EQ(last.text(QStringLiteral("movement_type")), QStringLiteral("return"));
    EXPECT_EQ(last.text(QStringLiteral("reference_type")), QStringLiteral("return"));
    EXPECT_EQ(last.text(QStringLiteral("reference_uuid")), ret);
}

// The recipe takes 2 bread and 0.15 chicken per sandwich. Selling 3 takes 6 bread (100 → 94) and
// 0.45 chicken (10 → 9.55) and leaves the sandwich's own stock untouched; returning 1 gives back 2
// and 0.15.
TEST_F(Stock, ADishWithARecipeMovesItsIngredientsOnlyWhileRecipesAreOn) {
    ScopedRecipes recipes;
    const QString bread = product(QStringLiteral("Bread"), "100");
    const QString chicken = product(QStringLiteral("Chicken"), "10");
    const QString sandwich = product(QStringLiteral("Sandwich"), "20");
    ScopedRecipes::add_line(sandwich, bread, "2");
    ScopedRecipes::add_line(sandwich, chicken, "0.15");

    set_flag("cap_recipes", true);
    sell({{sandwich, Qty::whole(3)}});
    EXPECT_EQ(inventory::get_stock(bread), Qty::whole(94));
    EXPECT_EQ(inventory::get_stock(chicken), q("9.55"));
    EXPECT_EQ(inventory::get_stock(sandwich), Qty::whole(20));
    give_back(sandwich, Qty::whole(1));
    EXPECT_EQ(inventory::get_stock(bread), Qty::whole(96));
    EXPECT_EQ(inventory::get_stock(chicken), q("9.7"));

    // An ingredient short of stock refuses the whole line.
    EXPECT_EQ(message_of([&] {
                  // 100 sandwiches need 200 bread against 96 on hand. The message names the
                  // bread's balance, and chicken is unchanged, so no ingredient of the line was
                  // applied.
                  sell({{sandwich, Qty::whole(100)}});
              }),
              QStringLiteral("المخزون غير كافٍ. المتوفر: 96.0"));
    EXPECT_EQ(inventory::get_stock(chicken), q("9.7"));

    // With recipes off, the dish moves its own stock (20 − 3 = 17) and the ingredients stay where
    // they were.
    set_flag("cap_recipes", false);
    sell({{sandwich, Qty::whole(3)}});
    EXPECT_EQ(inventory::get_stock(sandwich), Qty::whole(17));
    EXPECT_EQ(inventory::get_stock(bread), Qty::whole(96));
}

TEST_F(Stock, TransfersNeedTheStockAtTheSenderWhateverTheNegativeSetting) {
    const QString branch = add_branch(QStringLiteral("B2"));
    const QString tea = product(QStringLiteral("Tea"), "5");
    // Negative stock is allowed, yet "more than held" must still be refused: transfers test the
    // sender's stock whatever this setting says.
    set_flag("allow_negative_stock", true);

    struct Refusal {
        const char* name;
        QString from;
        QString to;
        const char* quantity;
        QString message;
    };
    // In the "negative" case the sender B2 holds nothing, yet the message is about the quantity,
    // so the quantity is checked before the stock.
    const std::vector<Refusal> cases = {
        {"more than held", kMain, branch, "6",
         QStringLiteral("المخزون غير كافٍ في الفرع المصدر. المتوفر: 5.0")},
        {"same branch", kMain, kMain, "1",
         QStringLiteral("لا يمكن التحويل إلى الفرع نفسه / Stock cannot be transferred to the same"
                        " branch")},
        {"zero", kMain, branch, "0",
         QStringLiteral("أدخل كمية أكبر من صفر / Enter a quantity above zero")},
        {"negative", branch, kMain, "-2",
         QStringLiteral("أدخل كمية أكبر من صفر / Enter a quantity above zero")},
        {"unknown receiver", kMain, db::new_uuid(), "1",
         QStringLiteral("الفرع غير موجود / The branch does not exist")},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(message_of([&] { inventory::transfer_stock(tea, r.from, r.to, q(r.quantity)); }),
                  r.message);
        // After each refusal, the opening stock is still the only movement and the main branch
        // still holds 5.
        EXPECT_EQ(movement_count(), 1);  // the opening stock only
        EXPECT_EQ(inventory::get_stock(tea, kMain), Qty::whole(5));
    }
    EXPECT_EQ(message_of(
                  [&] { inventory::transfer_stock(db::new_uuid(), kMain, branch, Qty::whole(1)); }),
              QStringLiteral("الصنف غير موجود / The product does not exist"));

    // A successful transfer writes two movements, one per branch. The receiver's first movement
    // creates its row, so its balance_after is exactly the amount sent, 1.5.
    inventory::transfer_stock(tea, kMain, branch, q("1.5"));
    EXPECT_EQ(inventory::get_stock(tea, kMain), q("3.5"));
    EXPECT_EQ(inventory::get_stock(tea, branch), q("1.5"));
    const db::Row out = movements(tea, kMain).back();
    const db::Row in = movements(tea, branch).back();
    EXPECT_EQ(out.text(QStringLiteral("movement_type")), QStringLiteral("transfer_out"));
    // Each note holds the other branch's uuid after its Arabic prefix.
    EXPECT_EQ(out.text(QStringLiteral("notes")), QStringLiteral("تحويل إلى ") + branch);
    EXPECT_EQ(in.text(QStringLiteral("movement_type")), QStringLiteral("transfer_in"));
    EXPECT_EQ(in.text(QStringLiteral("notes")), QStringLiteral("تحويل من ") + kMain);
    EXPECT_EQ(in.real(QStringLiteral("balance_after")), 1.5);
}

// "At level" holds 5 against a level of 5 and is listed, since the test is at or below the level.
// "Empty" falls from 1 to 0 against a level of 3. "Plenty" is above its level, "Inactive" is
// excluded, and "Never stocked" has no row at the main branch.
TEST_F(Stock, LowStockListsActiveProductsWithARowAtOrBelowTheirLevel) {
    const QString branch = add_branch(QStringLiteral("B2"));
    const QString never = product(QStringLiteral("Never stocked"));
    const QString at_level = product(QStringLiteral("At level"), "5", 5);
    const QString empty = product(QStringLiteral("Empty"), "1", 3);
    inventory::adjust_stock(empty, Qty::whole(-1));
    product(QStringLiteral("Plenty"), "50", 5);
    const QString inactive = product(QStringLiteral("Inactive"), "1", 5);
    inventory::update_product(inactive, {.is_active = false});
    inventory::adjust_stock(never, Qty::whole(1), branch);

    QStringList names;
    for (const Product& p : inventory::get_low_stock_products()) names << p.name;
    // "Empty" comes first, before "At level", which name order alone would not give.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Empty"), QStringLiteral("At level")}));
    ASSERT_EQ(inventory::get_low_stock_products(branch).size(), 1);
    // At B2 only "Never stocked" has a row, so it is the one product listed there.
    EXPECT_EQ(inventory::get_low_stock_products(branch)[0].uuid, never);
    Q_UNUSED(at_level);
}

TEST_F(Stock, MovementsListTheSessionsBranchNewestFirstWithTheProductsName) {
    const QString branch = add_branch(QStringLiteral("B2"));
    inventory::NewProduct p{.name = QStringLiteral("Tea"), .price = Money::whole(1)};
    p.name_ar = QStringLiteral("شاي");
    const QString tea = inventory::add_product(p);
    const QString cola = product(QStringLiteral("Cola"));
    // Each adjustment gets a pinned day, so newest-first order is fixed. Odd days go to tea (1 and
    // 3) and even days to cola (2 and 4).
    for (int i = 1; i <= 4; ++i) {
        testsupport::PinnedClock clock(QStringLiteral("2026-01-0%1T10:00:00").arg(i));
        inventory::adjust_stock(i % 2 ? tea : cola, Qty::whole(i), kMain);
    }
    inventory::adjust_stock(tea, Qty::whole(9), branch);

    EXPECT_EQ(inventory::get_stock_movements().size(), 5);  // nobody logged in: every branch
    const auto main_tea =
        inventory::get_stock_movements({.product_uuid = tea, .branch_uuid = kMain});
    ASSERT_EQ(main_tea.size(), 2);
    // Newest first, so tea's day-3 adjustment of 3 comes before day 1.
    EXPECT_EQ(main_tea[0].value(QStringLiteral("quantity")).toDouble(), 3.0);
    // The product has an Arabic name, and the listing shows that name rather than "Tea".
    EXPECT_EQ(main_tea[0].value(QStringLiteral("product_name")).toString(), QStringLiteral("شاي"));
    EXPECT_EQ(inventory::get_stock_movements({.branch_uuid = kMain, .limit = 3}).size(), 3);

    // A session at B2 narrows the unfiltered listing to that branch, leaving only the 9 moved
    // there.
    testsupport::login_as(QStringLiteral("cashier"), branch);
    const auto mine = inventory::get_stock_movements();
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].value(QStringLiteral("quantity")).toDouble(), 9.0);
}

// Whatever mix of changes a shop makes, each row's movements add up to its
// stock and every balance is the running sum before it.
TEST_F(Stock, MovementsAlwaysAddUpToTheStock) {
    // Recipes are on, so the dish's sales and returns move only its two ingredients; negative
    // stock is off, so shortages get refused.
    ScopedRecipes recipes;
    set_flag("cap_recipes", true);
    set_flag("allow_negative_stock", false);
    const QString branch = add_branch(QStringLiteral("B2"));
    const QStringList branches{kMain, branch};
    QStringList products;
    for (int i = 0; i < 4; ++i) products << product(QStringLiteral("P%1").arg(i), "20");
    const QString dish = product(QStringLiteral("Dish"));
    ScopedRecipes::add_line(dish, products[0], "0.25");
    ScopedRecipes::add_line(dish, products[1], "1.5");
    const QString supplier = inventory::add_supplier({.name = QStringLiteral("S")});

    // The fixed seed repeats the same 300 steps on every run, so any failure can be reproduced.
    std::mt19937 rng(20240611);
    const auto pick = [&](const QStringList& from) {
        return from.at(std::uniform_int_distribution<int>(0, from.size() - 1)(rng));
    };
    // Every amount is a multiple of ten units, which keeps the random walk on the three-decimal
    // grid that the range comment gives.
    const auto amount = [&] {  // 0.001 .. 8.000, three decimals
        return Qty::from_units(std::uniform_int_distribution<int>(1, 8000)(rng) * 10);
    };
    int refused = 0;
    for (int step = 0; step < 300; ++step) {
        const QString p = pick(products);
        const QString b = pick(branches);
        try {
            // Six kinds of change: a signed adjustment, a two-line sale whose second line may be
            // the dish, a return that is the dish one time in five, a transfer to the other
            // branch, a purchase order created and received, and a one-line sale.
            switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
                case 0:
                    inventory::adjust_stock(
                        p, std::bernoulli_distribution(0.5)(rng) ? amount() : -amount(), b);
                    break;
                case 1:
                    sell({{p, amount()}, {pick(products + QStringList{dish}), amount()}}, b);
                    break;
                case 2:
                    give_back(std::bernoulli_distribution(0.2)(rng) ? dish : p, amount(), b);
                    break;
                case 3:
                    inventory::transfer_stock(p, b, b == kMain ? branch : kMain, amount());
                    break;
                case 4:
                    inventory::receive_purchase_order(inventory::create_purchase_order(
                        supplier,
                        {{p, amount(), Money::whole(1)},
                         {pick(products), amount(), Money::whole(2)}},
                        b));
                    break;
                default:
                    sell({{p, amount()}}, b);
                    break;
            }
        } catch (const AppError&) {
            // Counting refusals lets the check below show that the seed really does exercise the
            // rollback path.
            ++refused;  // short of stock: the whole operation left nothing behind
        }
    }
    // With no refusal, the run would never have tested that a refused operation leaves nothing
    // behind.
    EXPECT_GT(refused, 0);

    const db::Rows stock_rows = rows(QStringLiteral("SELECT * FROM inventory"));
    // Four products at two branches give 8 rows. The dish never gets a row, because with recipes
    // on its sales and returns move only its ingredients.
    EXPECT_EQ(stock_rows.size(), 8u + 0u);
    for (const db::Row& r : stock_rows) {
        const QString p = r.text(QStringLiteral("product_uuid"));
        const QString b = r.text(QStringLiteral("branch_uuid"));
        SCOPED_TRACE((p + QLatin1Char(' ') + b).toStdString());
        // A default Qty is zero, so the running sum starts from nothing and takes in the
        // opening-stock movement too.
        Qty running;
        for (const db::Row& mv : movements(p, b)) {
            running += rowread::qty(mv, QStringLiteral("quantity"));
            EXPECT_EQ(rowread::qty(mv, QStringLiteral("balance_after")), running);
        }
        EXPECT_EQ(rowread::qty(r, QStringLiteral("quantity")), running);
        // Only each row's final balance is checked against zero; the running balances in between
        // are not.
        EXPECT_GE(running, Qty());  // negative stock is off
    }
}

}  // namespace
