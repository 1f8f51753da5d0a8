// Names of products, categories and suppliers as they are stored: direction
// controls that would reorder a receipt line are dropped, and a name made
// only of invisible characters is refused like an empty one.

#include "core/errors.h"
#include "modules/inventory/inventory_test_util.h"

#include <functional>

namespace {

using namespace invtest;

class ProductNames : public InventoryTest {};

// Builds a one-character string from a single UTF-16 code unit. Every code point used below lies
// in the Basic Multilingual Plane, so one QChar holds it.
QString ch(char16_t c) { return QString(QChar(c)); }

// One input name and the result expected from saving it. The cases cover direction controls that
// are stripped, joiners and marks inside a name that are kept, and names with nothing visible that
// are refused.
struct NameCase {
    const char* what;
    QString typed;
    QString stored;  // empty: refused
};

// Built once on the first call and returned by reference, so each save path below runs the same
// eleven cases in the same order.
const std::vector<NameCase>& name_cases() {
    static const std::vector<NameCase> cases = {
        {"plain", QStringLiteral(" Tea "), QStringLiteral("Tea")},
        {"override after the name", QStringLiteral("Tea") + ch(0x202E), QStringLiteral("Tea")},
        {"embedding and pop around it", ch(0x202B) + QStringLiteral("Tea") + ch(0x202C),
         QStringLiteral("Tea")},
        {"isolates around it", ch(0x2067) + QStringLiteral("Tea") + ch(0x2069),
         QStringLiteral("Tea")},
        // Marks that steer a name's own letters and joiners inside it stay.
        {"joiner inside an Arabic name", QStringLiteral("لا") + ch(0x200D) + QStringLiteral("م"),
         QStringLiteral("لا") + ch(0x200D) + QStringLiteral("م")},
        {"right-to-left mark after a bracket", QStringLiteral("شاي (كبير)") + ch(0x200F),
         QStringLiteral("شاي (كبير)") + ch(0x200F)},
        {"only a zero-width joiner", ch(0x200D), QString()},
        {"only direction controls", ch(0x202E) + ch(0x2066) + ch(0x2069), QString()},
        {"joiners, marks and spaces", ch(0x200C) + QStringLiteral(" ") + ch(0x200F) + ch(0x00A0),
         QString()},
        {"zero-width space and byte-order mark", ch(0x200B) + ch(0xFEFF), QString()},
        {"blanks only", QStringLiteral(" \t "), QString()},
    };
    return cases;
}

// Runs every name case through six save paths: new and renamed products, new and renamed
// categories, and new suppliers. A refusal must raise the same bilingual message on each path.
TEST_F(ProductNames, StoredWithoutDirectionControlsAndRefusedWhenNothingShows) {
    const QString refusal = QStringLiteral("أدخل الاسم / Enter a name");
    using Save = std::function<QString(const QString& name)>;  // returns the stored name
    // One product and one category are created here and renamed by every case, so a rename case
    // sees whatever name the previous accepted case left.
    const QString existing = product(QStringLiteral("Existing"));
    const QString category = inventory::add_category(QStringLiteral("Existing"));
    const struct {
        const char* where;
        Save save;
    } saves[] = {
        {"new product",
         [](const QString& name) {
             inventory::NewProduct p;
             p.name = name;
             p.price = Money::whole(1);
             // add_product returns the new uuid, and the stored name is read back from the
             // database rather than from the input struct.
             return inventory::get_product(inventory::add_product(p))->name;
         }},
        {"new product, Arabic name only",
         [](const QString& name) {
             inventory::NewProduct p;
             p.name_ar = name;
             p.price = Money::whole(1);
             return inventory::get_product(inventory::add_product(p))->name_ar;
         }},
        // Both names given: an empty one alone would take the other's.
        {"renamed product",
         [&](const QString& name) {
             // Both names get the same value, so a refused value cannot be filled in from the
             // other name.
             inventory::update_product(existing, {.name = name, .name_ar = name});
             return inventory::get_product(existing)->name;
         }},
        {"new category",
         [](const QString& name) {
             // add_category returns only the uuid, so the stored name is found by scanning the
             // list. If nothing matches, the empty result fails the comparison in accepted cases.
             const QString uuid = inventory::add_category(name);
             for (const Category& c : inventory::list_categories())
                 if (c.uuid == uuid) return c.name;
             return QString();
         }},
        {"renamed category",
         [&](const QString& name) {
             inventory::update_category(category, {.name = name, .name_ar = name});
             for (const Category& c : inventory::list_categories())
                 if (c.uuid == category) return c.name;
             return QString();
         }},
        {"new supplier",
         [](const QString& name) {
             const QString uuid = inventory::add_supplier({.name = name});
             for (const Supplier& s : inventory::list_suppliers())
                 if (s.uuid == uuid) return s.name;
             return QString();
         }},
    };
    for (const auto& save : saves) {
        for (const NameCase& c : name_cases()) {
            SCOPED_TRACE(std::string(save.where) + ": " + c.what);
            // Taken before each case so that a refused save can be shown to leave the products
            // table unchanged. Categories and suppliers are not counted here.
            const qint64 products_before = count(QStringLiteral("SELECT count(*) FROM products"));
            // Accepted cases compare the stored name and skip the row-count check through
            // continue.
            if (!c.stored.isEmpty()) {
                EXPECT_EQ(save.save(c.typed), c.stored);
                continue;
            }
            // A save that returns normally is a failure. An exception other than AppError escapes
            // the loop and fails the whole test.
            try {
                save.save(c.typed);
                ADD_FAILURE() << "accepted";
            } catch (const AppError& e) {
                EXPECT_EQ(e.message(), refusal);
            }
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM products")), products_before);
        }
    }
    // A refused rename leaves the name it had.
    inventory::update_product(existing, {.name = QStringLiteral("Kept")});
    // Both names have nothing visible, a lone joiner and a lone override, so the whole update must
    // be refused.
    EXPECT_THROW(inventory::update_product(existing, {.name = ch(0x200D), .name_ar = ch(0x202E)}),
                 AppError);
    EXPECT_EQ(inventory::get_product(existing)->name, QStringLiteral("Kept"));
}

}  // namespace
