/*
 * Helpers shared by the inventory tests: they create branches and products through the real
 * service, read rows and counts back from the shared connection, record bus events by name, and
 * swap the stock side's recipe, lot and serial hooks for table-backed versions. Each scoped class
 * saves the hook it replaces when it is built and puts it back when it is destroyed, so it should
 * live inside one test body. A Heard recorder is made once per event name and shared by all tests.
 * InventoryTest clears the two recorders it uses in SetUp, so events and callbacks from an earlier
 * test do not carry over.
 */
#pragma once

// Shared pieces of the catalogue, stock and receiving tests: a shop with a
// second branch, products made through the service, the rows a test reads
// back, the events it hears, and small recipe / lot / serial modules over
// the real tables, plugged into the stock side's hooks for one test.

#include "core/config.h"
#include "core/db/db.h"
#include "core/events/events.h"
#include "core/settings/settings.h"
#include "modules/inventory/inventory.h"
#include "support/people.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace invtest {

// The main branch uuid from config; when nobody is logged in, opening stock lands here, as the
// catalogue test of opening stock shows.
inline const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);

// Inserts the branch row directly in its own transaction and returns the new uuid; the name is
// "Branch " plus the code, so code B2 gives "Branch B2".
inline QString add_branch(const QString& code) {
    const QString uuid = db::new_uuid();
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO branches (uuid, name, code, created_at)"
                              " VALUES (?, ?, ?, ?)"),
               {uuid, QStringLiteral("Branch ") + code, code, db::now_iso()});
    });
    return uuid;
}

// Shorthand for writing quantities and amounts as decimal text, for example q("7.5"); the parse
// result is unwrapped with value() and has no fallback, so only well-formed literals belong here.
inline Qty q(const char* text) { return Qty::parse(QString::fromLatin1(text)).value(); }
inline Money m(const char* text) { return Money::parse(QString::fromLatin1(text)).value(); }

// Goes through inventory::add_product at price 10, so any stock other than "0" takes the service's
// opening-stock path and writes a movement; alert is the low-stock threshold.
inline QString product(const QString& name, const char* stock = "0", int alert = 5) {
    inventory::NewProduct p;
    p.name = name;
    p.price = Money::whole(10);
    p.opening_stock = q(stock);
    p.low_stock_alert = alert;
    return inventory::add_product(p);
}

// Reads run on the shared connection outside any transaction, so they see everything committed by
// the calls under test.
inline db::Rows rows(const QString& sql, const QVariantList& params = {}) {
    return db::get_connection().query(sql, params);
}

// Returns the first column of the first row as an integer, so it also reads single flags such as
// is_deleted, not only count(*).
inline qint64 count(const QString& sql, const QVariantList& params = {}) {
    return db::get_connection().scalar(sql, params).toLongLong();
}

// Movements of a (product, branch) base row, oldest first.
inline db::Rows movements(const QString& product_uuid, const QString& branch_uuid) {
    // variant_uuid IS NULL leaves variant rows out, and rowid follows insertion, so index 0 is the
    // first movement written.
    return rows(QStringLiteral("SELECT * FROM stock_movements WHERE product_uuid = ?"
                               " AND branch_uuid = ? AND variant_uuid IS NULL ORDER BY rowid"),
                {product_uuid, branch_uuid});
}

// Settings are stored as text, so a boolean is written as "1" or "0".
inline void set_flag(const char* key, bool on) {
    save_setting(QString::fromLatin1(key), on ? QStringLiteral("1") : QStringLiteral("0"));
}

// Every event of the given names since the last clear(). The bus keeps its
// handlers for the life of the process, so each name is subscribed once.
class Heard {
public:
    // Finds or creates the recorder for one event name. Entries are never removed from the map, so
    // the single bus subscription keeps pointing at a live recorder for the rest of the process.
    static Heard& of(const char* name) {
        static QHash<QString, Heard*> all;
        const QString key = QString::fromLatin1(name);
        if (!all.contains(key)) {
            auto* h = new Heard;
            all.insert(key, h);
            // The event is appended before on_event runs, so a callback already finds it in
            // events.
            bus().subscribe(key, [h](const Event& e) {
                h->events.append(e);
                if (h->on_event) h->on_event(e);
            });
        }
        Heard& h = *all.value(key);
        return h;
    }
    // Clears both the log and the callback; the bus subscription stays in place.
    void clear() {
        events.clear();
        on_event = nullptr;
    }
    QList<Event> events;
    // Optional per-test callback, run after each event is recorded; when it is null, events are
    // only recorded.
    std::function<void(const Event&)> on_event;
};

// A recipe module over recipe_items: one (ingredient, line quantity × n) per line.
class ScopedRecipes {
public:
    // Installs the expander and keeps the previous one, which the destructor restores.
    ScopedRecipes() {
        previous_ =
            inventory::hooks::set_recipe_expand([](db::Conn& c, const QString& product, Qty n) {
                QList<inventory::hooks::Ingredient> out;
                // Each line's quantity is multiplied by n: a line of 0.2 for a dish expanded with
                // n = 3 yields 0.6 of that ingredient. Lines come back in insertion order, and a
                // product with no lines yields an empty list.
                for (const db::Row& r : c.query(QStringLiteral("SELECT ingredient_uuid, quantity"
                                                               " FROM recipe_items WHERE"
                                                               " product_uuid = ? ORDER BY rowid"),
                                                {product}))
                    out.append({r.text(0), rowread::qty(r, QStringLiteral("quantity")) * n});
                return out;
            });
    }
    ~ScopedRecipes() { inventory::hooks::set_recipe_expand(previous_); }
    // Writes one recipe line in its own transaction; the parsed Qty is stored as a double.
    static void add_line(const QString& dish, const QString& ingredient, const char* quantity) {
        db::transaction([&](db::Conn& c) {
            c.exec(QStringLiteral("INSERT INTO recipe_items (uuid, product_uuid, ingredient_uuid,"
                                  " quantity) VALUES (?, ?, ?, ?)"),
                   {db::new_uuid(), dish, ingredient, q(quantity).to_double()});
        });
    }

private:
    inventory::hooks::ExpandFn previous_;
};

// Lot and serial modules over product_batches and product_serials.
class ScopedLotsAndSerials {
public:
    ScopedLotsAndSerials() {
        using namespace inventory::hooks;
        // Each hook writes through the connection handed in by the stock side, so its insert
        // belongs to the caller's transaction.
        batch_ = set_add_batch([](db::Conn& c, const NewBatch& b) {
            const QString uuid = db::new_uuid();
            c.exec(QStringLiteral("INSERT INTO product_batches (uuid, product_uuid, branch_uuid,"
                                  " batch_no, expiry_date, production_date, quantity, cost,"
                                  " received_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {uuid, b.product_uuid, b.branch_uuid, b.batch_no, db::fk(b.expiry_date),
                    db::fk(b.production_date), b.quantity.to_double(), b.cost.to_double(),
                    db::now_iso()});
            return uuid;
        });
        // Only serials that are not soft-deleted are found; if no row matches, the result is
        // nullopt.
        find_ = set_find_serial([](db::Conn& c, const QString& number) -> std::optional<QString> {
            const auto r = c.query_one(QStringLiteral("SELECT uuid FROM product_serials WHERE"
                                                      " serial = ? AND is_deleted = 0"),
                                       {number});
            if (!r) return std::nullopt;
            return r->text(0);
        });
        serial_ = set_add_serial([](db::Conn& c, const QString& product, const QString& number,
                                    Money cost, const QString& branch) {
            const QString uuid = db::new_uuid();
            c.exec(QStringLiteral("INSERT INTO product_serials (uuid, product_uuid, branch_uuid,"
                                  " serial, cost) VALUES (?, ?, ?, ?, ?)"),
                   {uuid, product, branch, number, cost.to_double()});
            return uuid;
        });
    }
    // Puts back all three hooks saved by the constructor.
    ~ScopedLotsAndSerials() {
        using namespace inventory::hooks;
        set_add_batch(batch_);
        set_find_serial(find_);
        set_add_serial(serial_);
    }

private:
    inventory::hooks::AddBatchFn batch_;
    inventory::hooks::FindSerialFn find_;
    inventory::hooks::AddSerialFn serial_;
};

// A shop with nobody logged in unless the test logs someone in.
class InventoryTest : public testsupport::PeopleTest {
protected:
    // Runs after the base setup, so each test hears only its own low-stock and received-order
    // events and no callback from an earlier test fires.
    void SetUp() override {
        PeopleTest::SetUp();
        Heard::of(Events::STOCK_LOW).clear();
        Heard::of(Events::PO_RECEIVED).clear();
    }
};

}  // namespace invtest
