#pragma once

// The shop-wide catalogue of units of measure, grouped in families (count,
// weight, length, volume, area, custom). Each family has a base unit; every
// other unit says how many base units one of it is, so any two units of one
// family convert into each other.
//
//   const auto gram = units::get_unit_type(gram_uuid);
//   units::convert(1000, gram_uuid, kilogram_uuid);          // 1
//   units::add_unit_type({.name_ar = u"صندوق"_s, .category = u"count"_s,
//                         .symbol = u"صندوق"_s, .name_en = u"Crate"_s, .factor = 24});
//
// Refusals (AppError): changes without a manager's rights; an empty Arabic
// name; an unknown family; a factor not above 0; deleting a unit that products
// use ("هذه الوحدة مستخدمة في 3 منتج — لا يمكن حذفها"); converting with a
// missing unit ("وحدة غير موجودة") or across families ("لا يمكن التحويل بين
// فئتين مختلفتين: weight ↔ length").
//
// Factors are kept as the database's REAL; conversions work on their shortest
// decimal text exactly and round the result once to six decimals.

#include "core/db/db.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace units {

struct UnitFamily {
    const char* code;
    const char16_t* label;  // Arabic
    const char16_t* icon;
};
// count, weight, length, volume, area, custom, in that order.
extern const QList<UnitFamily> CATEGORIES;
// The Arabic label of a family, or the code itself for an unknown one.
QString category_label(const QString& code);
QString category_icon(const QString& code);

struct UnitType {
    QString uuid;
    QString name_ar;
    QString name_en;
    QString symbol;  // "—" means none
    QString category = QStringLiteral("count");
    QString base_unit_uuid;
    double conversion_factor = 1.0;  // base units in one of this unit
    bool is_base = false;
    int sort_order = 0;

    static UnitType from_row(const db::Row& row);
    QString category_label() const { return units::category_label(category); }
    // "كيلوغرام (كجم)", or the Arabic name alone without a symbol.
    QString display() const;
};

// Not deleted; one family by sort order then Arabic name, or every family by
// family code, sort order, Arabic name.
QList<UnitType> list_unit_types(const QString& family = QString());
std::optional<UnitType> get_unit_type(const QString& uuid);
// The family's first base unit (by sort order), if it has one.
std::optional<UnitType> get_base_unit(const QString& family);
// Each family that has units, in the order of CATEGORIES (then any other
// family code), with its units in listing order.
QList<QPair<QString, QList<UnitType>>> units_by_category();

struct NewUnitType {
    QString name_ar;
    QString category = QStringLiteral("count");
    QString symbol{};
    QString name_en{};
    QString base_unit_uuid{};  // empty: the family's base (none for a base unit)
    double factor = 1.0;
    bool is_base = false;
};
// A base names itself as its family's base; another unit without a base
// given takes the family's current one (if any). Its sort order is one past
// the family's highest (deleted units included). Returns the uuid.
QString add_unit_type(const NewUnitType& unit);
// Names, symbol and factor; family and base stay.
void update_unit_type(const QString& uuid, const QString& name_ar, const QString& symbol,
                      const QString& name_en, double factor);
void delete_unit_type(const QString& uuid);
// Each uuid's sort order becomes its position in the list, from 0.
void reorder_units(const QStringList& uuids);

// value × from factor ÷ to factor, rounded to six decimals; the same unit
// returns the value unchanged.
double convert(double value, const QString& from_uuid, const QString& to_uuid);
// A quantity sold in one unit in the stock unit: unchanged for the same unit,
// converted within a family, else × the manual factor when above 0, else
// unchanged.
double stock_deduction(double sold, const QString& sold_unit_uuid, const QString& stock_unit_uuid,
                       double manual_factor = 0);

}  // namespace units
