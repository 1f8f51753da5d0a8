#pragma once

// Exact decimal numbers for money and quantities.
//
// A value is a whole number of ten-thousandths held in 64 bits, so sums of
// many small amounts never drift the way binary floating point does, and every
// rounding is an explicit, exact half-to-even step on decimal digits.
// Doubles appear only where a value crosses into or out of the database
// (REAL columns): from_double() reads the double as the shortest decimal text
// that round-trips (what was stored as 3.3 reads as 3.3), then rounds that to
// four decimals.
//
//   Money price = Money::parse(u"1.1").value();
//   Money line  = price * Qty::whole(3);          // 3.3000, one rounding
//   c.exec("UPDATE ... SET total = ?", {line.to_double()});
//
// Money and Qty are distinct types: amounts add to amounts, quantities to
// quantities, and only a product of the two (or a quantity times a quantity,
// e.g. a pack factor) is defined. Loyalty points are counted as Qty; rates
// and percentages are Rate.

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace money_detail {

using i128 = __int128;

inline constexpr qint64 SCALE = 10000;  // ten-thousandths
inline constexpr int DECIMALS = 4;

// num / den rounded half to even; den must not be 0. Throws std::overflow_error
// when the result does not fit in 64 bits.
qint64 div_half_even(i128 num, i128 den);
// Checked narrowing of an exact result.
qint64 narrow(i128 value);
// Decimal text ("-12.5", "0.00005", "1e-3", "  7 ") to ten-thousandths, extra
// digits rounded half to even. nullopt for anything that is not a number.
std::optional<qint64> parse_units(QStringView text);
// A finite double to ten-thousandths through its shortest round-trip text.
// Throws std::invalid_argument for NaN and infinities, std::overflow_error
// when out of range.
qint64 units_from_double(double value);
// units × factor, with factor read as its shortest round-trip decimal text,
// rounded once, half to even.
qint64 scale_by_double(qint64 units, double factor);
// Fixed-point text with `decimals` digits (0..4), rounded half to even.
QString units_text(qint64 units, int decimals);

}  // namespace money_detail

template <class Tag>
class Fixed {
public:
    static constexpr qint64 SCALE = money_detail::SCALE;

    constexpr Fixed() = default;

    static constexpr Fixed from_units(qint64 ten_thousandths) {
        Fixed f;
        f.units_ = ten_thousandths;
        return f;
    }
    static Fixed whole(qint64 n) {
        return from_units(money_detail::narrow(money_detail::i128(n) * SCALE));
    }
    static Fixed from_double(double value) {
        return from_units(money_detail::units_from_double(value));
    }
    static std::optional<Fixed> parse(QStringView text) {
        const auto u = money_detail::parse_units(text);
        if (!u) return std::nullopt;
        return from_units(*u);
    }

    constexpr qint64 units() const { return units_; }
    double to_double() const { return static_cast<double>(units_) / SCALE; }
    // "1250.5000" with text(4), "1250.500" with text(3); no grouping.
    QString text(int decimals = money_detail::DECIMALS) const {
        return money_detail::units_text(units_, decimals);
    }

    // Rounded to `decimals` places (0..4), half to even.
    Fixed rounded(int decimals) const {
        if (decimals >= money_detail::DECIMALS) return *this;
        if (decimals < 0) decimals = 0;
        qint64 step = 1;
        for (int i = decimals; i < money_detail::DECIMALS; ++i) step *= 10;
        return from_units(money_detail::div_half_even(units_, step) * step);
    }

    constexpr bool is_zero() const { return units_ == 0; }
    constexpr bool is_whole() const { return units_ % SCALE == 0; }
    constexpr Fixed abs() const { return from_units(units_ < 0 ? -units_ : units_); }

    // Exact integer multiple.
    Fixed times(qint64 n) const {
        return from_units(money_detail::narrow(money_detail::i128(units_) * n));
    }
    // A rate from the settings (tax, points): the factor's decimal text, one rounding.
    Fixed times(double factor) const {
        return from_units(money_detail::scale_by_double(units_, factor));
    }
    // this × num ÷ den with a single rounding (a share of an amount). den must
    // not be zero: throws std::domain_error.
    template <class A, class B>
    Fixed mul_div(Fixed<A> num, Fixed<B> den) const;
    // this ÷ n rounded half to even; n must not be zero.
    Fixed divided(qint64 n) const;

    constexpr Fixed operator-() const { return from_units(-units_); }
    Fixed& operator+=(Fixed o) {
        units_ = money_detail::narrow(money_detail::i128(units_) + o.units_);
        return *this;
    }
    Fixed& operator-=(Fixed o) {
        units_ = money_detail::narrow(money_detail::i128(units_) - o.units_);
        return *this;
    }
    friend Fixed operator+(Fixed a, Fixed b) { return a += b; }
    friend Fixed operator-(Fixed a, Fixed b) { return a -= b; }
    friend constexpr bool operator==(Fixed a, Fixed b) = default;
    friend constexpr auto operator<=>(Fixed a, Fixed b) = default;

private:
    template <class>
    friend class Fixed;
    qint64 units_ = 0;
};

template <class Tag>
template <class A, class B>
Fixed<Tag> Fixed<Tag>::mul_div(Fixed<A> num, Fixed<B> den) const {
    using money_detail::i128;
    if (den.units_ == 0) throw std::domain_error("division by zero");
    i128 n = i128(units_) * num.units_;
    i128 d = den.units_;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return from_units(money_detail::div_half_even(n, d));
}

template <class Tag>
Fixed<Tag> Fixed<Tag>::divided(qint64 n) const {
    if (n == 0) throw std::domain_error("division by zero");
    money_detail::i128 num = units_;
    money_detail::i128 den = n;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return from_units(money_detail::div_half_even(num, den));
}

struct MoneyTag;
struct QtyTag;
struct RateTag;
using Money = Fixed<MoneyTag>;
using Qty = Fixed<QtyTag>;
// Percentages and factors (a product's tax rate): applied with mul_div, e.g.
// amount.mul_div(rate, Rate::whole(100)).
using Rate = Fixed<RateTag>;

// price × quantity, rounded once to four decimals, half to even.
inline Money operator*(Money amount, Qty qty) {
    return Money::from_units(money_detail::div_half_even(
        money_detail::i128(amount.units()) * qty.units(), Money::SCALE));
}
inline Money operator*(Qty qty, Money amount) { return amount * qty; }
// quantity × factor (packs to pieces), rounded once.
inline Qty operator*(Qty a, Qty b) {
    return Qty::from_units(
        money_detail::div_half_even(money_detail::i128(a.units()) * b.units(), Qty::SCALE));
}
