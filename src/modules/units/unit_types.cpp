/*
 * Keeps the unit-of-measure catalogue in the unit_types table. Rows are read through
 * UnitType::from_row. Each change needs the manager role and runs in one db::transaction, and a
 * deletion only sets is_deleted. convert reads both units, deleted ones included, and refuses two
 * different families. It then works in 128-bit integers: scaled() turns each double into an exact
 * count of billionths from its shortest decimal text, and the quotient is rounded half to even
 * once, to millionths, inside checked_amounts. stock_deduction tries convert first, then a manual
 * factor, then returns the sold quantity unchanged.
 */
#include "modules/units/unit_types.h"

#include "core/errors.h"
#include "core/money/checked.h"
#include "core/money/money.h"
#include "core/records.h"
#include "core/session/session.h"
#include "core/text/names.h"

#include <QLocale>

#include <cmath>

namespace units {

// The order here is the order units_by_category lists families in, and only these six codes pass
// family_of, so add_unit_type refuses any other family.
const QList<UnitFamily> CATEGORIES = {
    {"count", u"عدد", u"🔢"},     {"weight", u"وزن", u"⚖️"}, {"length", u"طول", u"📏"},
    {"volume", u"حجم", u"🧪"}, {"area", u"مساحة", u"📐"},      {"custom", u"مخصص", u"⭐"},
};

namespace {

using money_detail::i128;

constexpr int kFactorDigits = 9;  // factors are read to nine decimals
constexpr int kResultDigits = 6;  // conversions are rounded to six

const QString kSelect = QStringLiteral("SELECT * FROM unit_types");

// A linear search over CATEGORIES; null for any code not in it, which add_unit_type reads as an
// unknown family and the label and icon lookups as a fallback case.
const UnitFamily* family_of(const QString& code) {
    for (const UnitFamily& f : CATEGORIES)
        if (code == QLatin1String(f.code)) return &f;
    return nullptr;
}

// Callers ask for at most 30 here (or 3 and 12 in the conversions), and 10^30 is well inside
// i128's range.
i128 pow10(int n) {
    i128 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// A finite double as an integer count of 10^-digits, from its shortest
// decimal text, rounded once half to even.
i128 scaled(double value, int digits) {
    if (!std::isfinite(value)) throw std::overflow_error("not a number");
    // The shortest text of a stored 0.1 is "0.1", not its binary expansion, so at nine digits it
    // scales to exactly 100000000.
    const QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    bool negative = false;
    QString mantissa = text;
    int exponent = 0;
    // "1.5e-07" splits into mantissa "1.5" and exponent -7.
    if (const qsizetype e = text.indexOf(u'e'); e >= 0) {
        exponent = text.mid(e + 1).toInt();
        mantissa = text.left(e);
    }
    if (mantissa.startsWith(u'-')) {
        negative = true;
        mantissa.remove(0, 1);
    }
    // Dropping the point moves its digits into the exponent: "1.5" becomes 15 with the exponent
    // lowered by 1, so 1.5e-07 reads as 15 × 10^-8.
    if (const qsizetype dot = mantissa.indexOf(u'.'); dot >= 0) {
        exponent -= static_cast<int>(mantissa.size() - dot - 1);
        mantissa.remove(dot, 1);
    }
    i128 n = 0;
    for (const QChar ch : mantissa) n = n * 10 + ch.digitValue();
    // value × 10^digits equals n × 10^shift. Example: 2.5 at nine digits gives n 25, exponent -1,
    // shift 8, and so 2500000000.
    const int shift = exponent + digits;
    i128 out = 0;
    if (shift >= 0) {
        if (shift > 30) throw std::overflow_error("out of range");
        out = n * pow10(shift);
    } else {
        // A negative shift divides and rounds: 1.25e-09 at nine digits gives n 125 and shift -2,
        // and 125 ÷ 100 rounds half to even to 1. Below -30 the result is taken as 0 without
        // dividing.
        out = shift < -30 ? 0 : money_detail::div_half_even(n, pow10(-shift));
    }
    // The sign goes on after rounding, so a negative value rounds as the mirror of its positive.
    return negative ? -out : out;
}

QString msg_unit_missing() { return QStringLiteral("وحدة غير موجودة"); }

void check_factor(double factor) {
    // A factor must be finite, above 0 and at most 10^12.
    if (!std::isfinite(factor) || factor <= 0 || factor > 1e12)
        throw AppError(QStringLiteral(
            "معامل التحويل يجب أن يكون أكبر من صفر / The factor must be above zero"));
}

QString checked_name(const QString& name_ar) {
    // The name is checked after text::clean_name, so a name that cleans down to nothing is refused
    // like an empty one.
    const QString name = text::clean_name(name_ar);
    if (name.isEmpty()) throw AppError(QStringLiteral("أدخل الاسم العربي / Enter the Arabic name"));
    return name;
}

// Read with deleted units too: a conversion names units by uuid, and a unit
// deleted since still converts as it did.
std::optional<UnitType> any_unit(db::Conn& c, const QString& uuid) {
    const auto r = c.query_one(kSelect + QStringLiteral(" WHERE uuid = ?"), {uuid});
    if (!r) return std::nullopt;
    return UnitType::from_row(*r);
}

QList<UnitType> read_list(db::Conn& c, const QString& sql, const QVariantList& params) {
    QList<UnitType> out;
    for (const db::Row& r : c.query(sql, params)) out.append(UnitType::from_row(r));
    return out;
}

}  // namespace

QString category_label(const QString& code) {
    const UnitFamily* f = family_of(code);
    // An unknown code comes back as its own label; category_icon gives an empty string for it
    // instead.
    return f ? QString::fromUtf16(f->label) : code;
}

QString category_icon(const QString& code) {
    const UnitFamily* f = family_of(code);
    return f ? QString::fromUtf16(f->icon) : QString();
}

UnitType UnitType::from_row(const db::Row& row) {
    UnitType u;
    u.uuid = rowread::text(row, QStringLiteral("uuid"));
    u.name_ar = rowread::text(row, QStringLiteral("name_ar"));
    u.name_en = rowread::text(row, QStringLiteral("name_en"));
    u.symbol = rowread::text(row, QStringLiteral("symbol"));
    // The struct's default "count" is passed as the fallback for the family.
    u.category = rowread::text(row, QStringLiteral("category"), u.category);
    u.base_unit_uuid = rowread::text(row, QStringLiteral("base_unit_uuid"));
    const double factor = row.real(QStringLiteral("conversion_factor"), 1.0);
    // A stored factor that is not finite or not above 0 reads as 1, the same as a base unit's.
    u.conversion_factor = factor > 0 && std::isfinite(factor) ? factor : 1.0;
    u.is_base = rowread::flag(row, QStringLiteral("is_base"), false);
    u.sort_order = static_cast<int>(rowread::whole(row, QStringLiteral("sort_order"), 0));
    return u;
}

QString UnitType::display() const {
    // An empty symbol and "—" both mean none, so the name shows alone.
    if (symbol.isEmpty() || symbol == u"—") return name_ar;
    return name_ar + QStringLiteral(" (") + symbol + u')';
}

QList<UnitType> list_unit_types(const QString& family) {
    db::Conn c = db::get_connection();
    // Without a family the list is sorted by family code first. rowid, last in both orderings,
    // keeps units tied on every other key in insertion order.
    if (family.isEmpty())
        return read_list(c,
                         kSelect + QStringLiteral(" WHERE is_deleted = 0"
                                                  " ORDER BY category, sort_order, name_ar, rowid"),
                         {});
    return read_list(c,
                     kSelect + QStringLiteral(" WHERE is_deleted = 0 AND category = ?"
                                              " ORDER BY sort_order, name_ar, rowid"),
                     {family});
}

std::optional<UnitType> get_unit_type(const QString& uuid) {
    db::Conn c = db::get_connection();
    const auto r =
        c.query_one(kSelect + QStringLiteral(" WHERE uuid = ? AND is_deleted = 0"), {uuid});
    if (!r) return std::nullopt;
    return UnitType::from_row(*r);
}

std::optional<UnitType> get_base_unit(const QString& family) {
    db::Conn c = db::get_connection();
    const auto r = c.query_one(kSelect + QStringLiteral(" WHERE category = ? AND is_base = 1"
                                                        " AND is_deleted = 0"
                                                        " ORDER BY sort_order, rowid LIMIT 1"),
                               {family});
    if (!r) return std::nullopt;
    return UnitType::from_row(*r);
}

// Families in CATEGORIES come first, in that order. Any other codes follow in the order they first
// appear in the list, which is sorted by family code. A family with no live units gets no entry.
QList<QPair<QString, QList<UnitType>>> units_by_category() {
    QList<QPair<QString, QList<UnitType>>> out;
    const QList<UnitType> all = list_unit_types();
    const auto add = [&](const QString& code) {
        QList<UnitType> members;
        for (const UnitType& u : all)
            if (u.category == code) members.append(u);
        if (!members.isEmpty()) out.append({code, members});
    };
    QStringList known;
    for (const UnitFamily& f : CATEGORIES) {
        known << QString::fromLatin1(f.code);
        add(known.constLast());
    }
    QStringList others;
    for (const UnitType& u : all)
        if (!known.contains(u.category) && !others.contains(u.category)) others << u.category;
    for (const QString& code : std::as_const(others)) add(code);
    return out;
}

QString add_unit_type(const NewUnitType& in) {
    session().require_role(QStringLiteral("manager"));
    const QString name = checked_name(in.name_ar);
    if (!family_of(in.category))
        throw AppError(QStringLiteral("فئة وحدات غير معروفة / Unknown unit family: ") +
                       in.category);
    check_factor(in.factor);
    const QString uuid = db::new_uuid();
    const QString now = db::now_iso();
    db::transaction([&](db::Conn& c) {
        // A base unit names its own uuid as its base; any other unit starts from the base it was
        // given.
        QString base = in.is_base ? uuid : in.base_unit_uuid;
        // No base given: take the family's current first base. If the family has none, base stays
        // empty.
        if (base.isEmpty() && !in.is_base) {
            if (const auto r = c.query_one(
                    QStringLiteral("SELECT uuid FROM unit_types WHERE category = ? AND is_base = 1"
                                   " AND is_deleted = 0 ORDER BY sort_order, rowid LIMIT 1"),
                    {in.category}))
                base = r->text(0);
        } else if (!in.is_base) {
            // A base from another family would convert across families.
            const auto b = any_unit(c, base);
            // A base that is missing or belongs to another family is refused. any_unit also reads
            // deleted rows, so a deleted unit of the same family still passes.
            if (!b || b->category != in.category) throw AppError(msg_unit_missing());
        }
        const auto top =
            c.query_one(QStringLiteral("SELECT MAX(sort_order) FROM unit_types WHERE category = ?"),
                        {in.category});
        const int sort_order =
            top && !top->value(0).isNull() ? static_cast<int>(top->integer(0)) + 1 : 1;
        c.exec(QStringLiteral("INSERT INTO unit_types (uuid, name_ar, name_en, symbol, category,"
                              " base_unit_uuid, conversion_factor, is_base, is_deleted, sort_order,"
                              " created_by, created_at, updated_at)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"),
               {uuid, name, in.name_en.trimmed(), in.symbol.trimmed(), in.category, db::fk(base),
                in.is_base ? 1.0 : in.factor, in.is_base ? 1 : 0, sort_order,
                session().user_uuid ? QVariant(*session().user_uuid) : QVariant(), now, now});
    });
    return uuid;
}

void update_unit_type(const QString& uuid, const QString& name_ar, const QString& symbol,
                      const QString& name_en, double factor) {
    session().require_role(QStringLiteral("manager"));
    const QString name = checked_name(name_ar);
    check_factor(factor);
    db::transaction([&](db::Conn& c) {
        if (c.exec(QStringLiteral("UPDATE unit_types SET name_ar = ?, name_en = ?, symbol = ?,"
                                  " conversion_factor = ?, updated_at = ?"
                                  " WHERE uuid = ? AND is_deleted = 0"),
                   {name, name_en.trimmed(), symbol.trimmed(), factor, db::now_iso(), uuid}) != 1)
            throw AppError(msg_unit_missing());
    });
}

void delete_unit_type(const QString& uuid) {
    session().require_role(QStringLiteral("manager"));
    db::transaction([&](db::Conn& c) {
        const qint64 used =
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM products WHERE is_deleted = 0"
                                    " AND (stock_unit_uuid = ?1 OR sell_unit_uuid = ?1)"),
                     {uuid})
                .toLongLong();
        if (used > 0)
            throw AppError(
                QStringLiteral("هذه الوحدة مستخدمة في %1 منتج — لا يمكن حذفها").arg(used));
        // Units that convert through this one would be left without a base.
        if (c.query_one(QStringLiteral("SELECT 1 FROM unit_types WHERE base_unit_uuid = ?"
                                       " AND uuid != ? AND is_deleted = 0 LIMIT 1"),
                        {uuid, uuid}))
            throw AppError(
                QStringLiteral("لا يمكن حذف الوحدة الأساسية لفئة فيها وحدات أخرى / A family's base"
                               " unit cannot be deleted while other units convert through it"));
        // Only a live row matches, so deleting a unit twice is refused as missing on the second
        // try.
        if (c.exec(QStringLiteral("UPDATE unit_types SET is_deleted = 1, updated_at = ?"
                                  " WHERE uuid = ? AND is_deleted = 0"),
                   {db::now_iso(), uuid}) != 1)
            throw AppError(msg_unit_missing());
    });
}

void reorder_units(const QStringList& uuids) {
    session().require_role(QStringLiteral("manager"));
    db::transaction([&](db::Conn& c) {
        // The update does not filter on is_deleted, so deleted units are renumbered too. A uuid
        // that matches no row changes nothing and is passed over.
        db::Stmt s = c.prepare(
            QStringLiteral("UPDATE unit_types SET sort_order = ?, updated_at = ? WHERE uuid = ?"));
        const QString now = db::now_iso();
        for (int i = 0; i < uuids.size(); ++i) {
            s.reset();
            s.bind_all(QVariantList{i, now, uuids[i]});
            s.step();
            s.reset();
        }
    });
}

double convert(double value, const QString& from_uuid, const QString& to_uuid) {
    // The same uuid returns the value as given, unrounded, without checking that the unit exists.
    if (from_uuid == to_uuid) return value;
    db::Conn c = db::get_connection();
    const auto from = any_unit(c, from_uuid);
    const auto to = any_unit(c, to_uuid);
    if (!from || !to) throw AppError(msg_unit_missing());
    if (from->category != to->category)
        throw AppError(QStringLiteral("لا يمكن التحويل بين فئتين مختلفتين: %1 ↔ %2")
                           .arg(from->category, to->category));
    return checked_amounts([&] {
        // Both scaled to billionths, so num is value × from factor × 10^18.
        const i128 num =
            scaled(value, kFactorDigits) * scaled(from->conversion_factor, kFactorDigits);
        // (v × f) × 10^18 over t × 10^9 × 10^3 is v × f ÷ t in millionths.
        const i128 den =
            scaled(to->conversion_factor, kFactorDigits) * pow10(kFactorDigits - kResultDigits);
        // 1000 grams (factor 0.001) to kilograms (factor 1): num = 10^12 × 10^6 = 10^18, den =
        // 10^9 × 10^3 = 10^12, micro = 10^6, and the result is 1.
        const qint64 micro = money_detail::div_half_even(num, den);
        return static_cast<double>(micro) / 1e6;
    });
}

double stock_deduction(double sold, const QString& sold_unit_uuid, const QString& stock_unit_uuid,
                       double manual_factor) {
    // The same unit needs no lookup and no rounding.
    if (sold_unit_uuid == stock_unit_uuid) return sold;
    try {
        return convert(sold, sold_unit_uuid, stock_unit_uuid);
    } catch (const AppError&) {
        if (manual_factor > 0 && std::isfinite(manual_factor)) {
            return checked_amounts([&] {
                // sold × 10^9 times factor × 10^9, over 10^12, leaves millionths. 3 crates at
                // factor 24: 72 × 10^18 ÷ 10^12 = 72000000, and so 72.
                const qint64 micro = money_detail::div_half_even(
                    scaled(sold, kFactorDigits) * scaled(manual_factor, kFactorDigits),
                    pow10(2 * kFactorDigits - kResultDigits));
                return static_cast<double>(micro) / 1e6;
            });
        }
        // With no usable factor the quantity sold is deducted one for one.
        return sold;
    }
}

}  // namespace units
