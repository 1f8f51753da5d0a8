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
//
// Nothing wraps: a result beyond the 64-bit range, a rounding or a negation
// included, throws std::overflow_error (checked_amounts() in checked.h turns
// it into the message a user reads).

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

namespace money_detail {

using i128 = __int128;

inline constexpr qint64 SCALE = 10000;  // ten-thousandths
inline constexpr int DECIMALS = 4;

// num / den rounded half to even; den must not be 0. Throws std::overflow_error
// when the result does not fit in 64 bits.
qint64 div_half_even(i128 num, i128 den);
// num × 10^shift ÷ den as ten-thousandths, rounded once, half to even, to
// `decimals` places (0..4). den > 0, shift ≥ 0. Throws std::overflow_error
// when the result does not fit in 64 bits.
qint64 round_quotient(i128 num, int shift, i128 den, int decimals);
// Checked narrowing of an exact result.
qint64 narrow(i128 value);
// -value; the most negative value has no opposite and throws std::overflow_error.
constexpr qint64 negated(qint64 value) {
    if (value == std::numeric_limits<qint64>::min())
        throw std::overflow_error("amount out of range");
    return -value;
}
// Decimal text ("-12.5", "0.00005", "1e-3", "  7 ") to ten-thousandths, extra
// digits rounded half to even. nullopt for anything that is not a number.
std::optional<qint64> parse_units(QStringView text);
// A finite double to ten-thousandths through its shortest round-trip text.
// Throws std::invalid_argument for NaN and infinities, std::overflow_error
// when out of range.
qint64 units_from_double(double value);
// units × factor, with factor read as its shortest round-trip decimal text,
// rounded once, half to even, to `decimals` places.
qint64 scale_by_double(qint64 units, double factor, int decimals = DECIMALS);
// units ÷ divisor, read the same way, rounded once to `decimals` places.
// Throws std::domain_error for a divisor of 0.
qint64 divide_by_double(qint64 units, double divisor, int decimals = DECIMALS);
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
        return from_units(money_detail::round_quotient(units_, 0, 1, decimals));
    }

    constexpr bool is_zero() const { return units_ == 0; }
    constexpr bool is_whole() const { return units_ % SCALE == 0; }
    constexpr Fixed abs() const {
        return from_units(units_ < 0 ? money_detail::negated(units_) : units_);
    }

    // Exact integer multiple.
    Fixed times(qint64 n) const {
        return from_units(money_detail::narrow(money_detail::i128(units_) * n));
    }
    // A rate from the settings (tax, points): the factor's decimal text, one
    // rounding to `decimals` places.
    Fixed times(double factor, int decimals = money_detail::DECIMALS) const {
        return from_units(money_detail::scale_by_double(units_, factor, decimals));
    }
    // this ÷ a rate from the settings, one rounding to `decimals` places. A
    // divisor of 0 throws std::domain_error.
    Fixed divided_by(double divisor, int decimals = money_detail::DECIMALS) const {
        return from_units(money_detail::divide_by_double(units_, divisor, decimals));
    }
    // this × num ÷ den with a single rounding to `decimals` places (a share of
    // an amount, a tax). den must not be zero: throws std::domain_error.
    template <class A, class B>
    Fixed mul_div(Fixed<A> num, Fixed<B> den, int decimals = money_detail::DECIMALS) const;
    // this ÷ n rounded half to even; n must not be zero.
    Fixed divided(qint64 n) const;

    constexpr Fixed operator-() const { return from_units(money_detail::negated(units_)); }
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
Fixed<Tag> Fixed<Tag>::mul_div(Fixed<A> num, Fixed<B> den, int decimals) const {
    using money_detail::i128;
    if (den.units_ == 0) throw std::domain_error("division by zero");
    i128 n = i128(units_) * num.units_;
    i128 d = den.units_;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return from_units(money_detail::round_quotient(n, 0, d, decimals));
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

// The places an amount of a sale is kept at (a line subtotal, a discount, a
// tax, a total): the currency's smallest coin. Prices, quantities and points
// keep their own scales.
inline constexpr int AMOUNT_DECIMALS = 3;
// Percentages and factors (a product's tax rate): applied with mul_div, e.g.
// amount.mul_div(rate, Rate::whole(100)).
using Rate = Fixed<RateTag>;

// price × quantity, rounded once to four decimals, half to even.
inline Money operator*(Money amount, Qty qty) {
    return Money::from_units(money_detail::div_half_even(
        money_detail::i128(amount.units()) * qty.units(), Money::SCALE));
}
inline Money operator*(Qty qty, Money amount) { return amount * qty; }
// price × quantity − less, from the exact product, rounded once to `decimals`
// places, half to even: a line's amount after its discount.
inline Money line_amount(Money price, Qty qty, Money less, int decimals) {
    using money_detail::i128;
    const i128 exact = i128(price.units()) * qty.units() - i128(less.units()) * Money::SCALE;
    return Money::from_units(money_detail::round_quotient(exact, 0, Money::SCALE, decimals));
}
// quantity × factor (packs to pieces), rounded once.
inline Qty operator*(Qty a, Qty b) {
    return Qty::from_units(
        money_detail::div_half_even(money_detail::i128(a.units()) * b.units(), Qty::SCALE));
}
