#pragma once

// Serial numbers: single units of a product (a phone's IMEI, an appliance's
// serial), so the number on the box matches the receipt and the warranty.
// Like lots, units are a subdivision of the stock, never a replacement for
// it: the product's stock row stays the one true total, recorded units
// account for part of it. Recording a unit moves no stock.
//
//   serials::add_serial(phone, u"3569 8701-2345 678"_s, {.cost = Money::whole(900)});
//   auto unit = serials::find_for_sale(u"356987012345678"_s, branch);   // the till's scan
//
// Nothing is allocated automatically: the cashier scans the unit, the sale
// marks exactly that unit sold and starts its warranty; a return (or a void,
// or an edit that removes the line) puts it back in stock. A unit is sold
// under the sale's write lock and only while it is still in stock in the
// sale's branch, so two tills scanning the same unit sell it once.
//
// Numbers are kept cleaned (clean()): blanks and dashes removed, upper case.
// The feature is on only while the setting cap_serials is. Recording,
// changing and deleting units from the product screens needs a manager.

#include "core/db/db.h"
#include "core/money/money.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace serials {

inline constexpr char IN_STOCK[] = "in_stock";
inline constexpr char SOLD[] = "sold";
inline constexpr char FAULTY[] = "faulty";

struct Unit {
    QString uuid;
    QString product_uuid;
    QString branch_uuid;
    QString serial;  // cleaned
    QString status;  // IN_STOCK, SOLD or FAULTY
    Money cost;
    QString sold_at;
    QString warranty_until;  // "yyyy-MM-dd" or empty
    QString notes;
    QString created_at;
    QString updated_at;

    static Unit from_row(const db::Row& row);
};

// The setting cap_serials.
bool enabled();

// A number as it is stored and looked up: every blank and "-" removed, upper case.
QString clean(const QString& serial);

// The product's units in the branch (empty: the session's, else the main
// branch), not deleted, of `status` when one is given; by status, then by
// when they were recorded, then by uuid.
QList<Unit> list_serials(const QString& product_uuid, const QString& branch_uuid = QString(),
                         const QString& status = QString());
// Units in stock, not deleted.
qint64 in_stock_count(const QString& product_uuid, const QString& branch_uuid = QString());
// The product's stock in the branch less its units in stock, never below 0.
Qty unserialised_quantity(const QString& product_uuid, const QString& branch_uuid = QString());

// The unit recorded under that number, not deleted, in any state and branch.
std::optional<Unit> find(const QString& serial);
// The unit under that number that is in stock, not deleted, in the branch
// (empty: the session's, else the main branch); nothing for an unknown,
// sold, faulty or elsewhere unit.
std::optional<Unit> find_for_sale(const QString& serial, const QString& branch_uuid = QString());

// One sale of a unit, newest first.
struct UnitSale {
    QString sale_uuid;
    QString sale_number;
    QString created_at;
    QString customer_uuid;
    QString customer_name;  // empty for a walk-in sale
    QString status;         // the sale's: "completed" or "voided"
};
QList<UnitSale> history(const QString& serial_uuid);

struct UnitFields {
    Money cost{};
    QString notes{};
    QString branch_uuid{};  // empty: the session's branch, else the main branch
};
// Records a unit in stock; the stock does not move. Returns its uuid.
// Refused: "رقم تسلسلي فارغ / The serial is empty"; "الرقم التسلسلي مسجّل
// مسبقاً / already recorded: <number>" when a unit (any state, any branch,
// not deleted) carries it; a negative cost; an unknown product or branch;
// without a manager's rights.
QString add_serial(const QString& product_uuid, const QString& serial,
                   const UnitFields& fields = {});
// The same on the caller's connection, without the role check (a delivery
// records its units this way).
QString _add_serial(db::Conn& c, const QString& product_uuid, const QString& serial,
                    const UnitFields& fields);

// Between in stock and faulty. A sold unit is never changed here (only a
// return brings it back): "لا يمكن تغيير حالة وحدة مباعة / A sold unit cannot
// be changed"; the check and the change are one conditional write.
void set_status(const QString& serial_uuid, const QString& status);
// Soft deletion, any state; the number may then be recorded again.
void delete_serial(const QString& serial_uuid);

// Marks the scanned unit sold by the sale line and dates its warranty. The
// unit must be in stock, not deleted, in the sale's branch and of the line's
// product, and the line must hold exactly one unit; otherwise the sale is
// refused. Nothing while serials are off or without a serial. Runs on the
// sale's connection and never commits.
void allocate_for_sale(db::Conn& c, const QString& sale_item_uuid, const QString& serial_uuid);
// Puts back in stock (warranty and sale time cleared) as many of the line's
// units as the whole part of `quantity`, newest first; a unit sold again
// since is left alone. The sale rows stay as history. Nothing while serials
// are off. Runs on the caller's connection and never commits.
void restore_for_return(db::Conn& c, const QString& sale_item_uuid, Qty quantity);

// The warranty end of a unit sold on `sold_on` for a product with `months`
// of warranty: the same day `months` later, or the last day of that month
// when it is shorter ("yyyy-MM-dd"); empty for 0 months or less.
QString warranty_end(const QDate& sold_on, int months);
// The product's warranty length in months (0: none).
int warranty_months(const QString& product_uuid);
// Sets it (0 to 120); needs a manager.
void set_warranty_months(const QString& product_uuid, int months);

// Sold units, not deleted, whose warranty runs today or later, of the branch
// when one is given (else the session's; every branch when nobody is signed
// in), soonest end first.
struct WarrantyUnit {
    Unit unit;
    QString name;
    QString name_ar;
};
QList<WarrantyUnit> under_warranty(const QString& branch_uuid = QString());

// What the warranty desk needs about one number.
struct WarrantyCard {
    Unit unit;
    QString product_name;  // the display name
    int warranty_months = 0;
    // "active", "expired", "none" (no warranty date) or "not_sold".
    QString state;
    int days_left = 0;  // while active: days until the end (0 on its last day)
    QList<UnitSale> sales;
};
// The unit under that number (cleaned), not deleted; nothing when unknown.
std::optional<WarrantyCard> warranty_lookup(const QString& serial);

// Registers the unit steps with the receiving, sale and return hooks and
// the till's serial scan. Once, at start-up.
void install_hooks();

}  // namespace serials
