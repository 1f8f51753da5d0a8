#include "core/money/money.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace money_detail {
namespace {

// A decimal read from text: sign × digits × 10^exponent, exactly.
struct Decimal {
    i128 digits = 0;
    int exponent = 0;
    bool negative = false;
};

// At most this many significant digits are accepted: 10^36 still leaves room
// in 128 bits for a product with a 64-bit amount.
constexpr int MAX_DIGITS = 36;

i128 pow10(int n) {
    i128 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

std::optional<Decimal> parse_decimal(QStringView text) {
    text = text.trimmed();
    Decimal d;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        d.negative = text[i] == u'-';
        ++i;
    }
    int significant = 0;
    int fraction_digits = 0;
    bool any_digit = false;
    bool seen_point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            if (seen_point) return std::nullopt;
            seen_point = true;
            continue;
        }
        if (c < u'0' || c > u'9') break;
        any_digit = true;
        const int digit = c.unicode() - u'0';
        if (significant > 0 || digit != 0) {
            if (++significant > MAX_DIGITS) return std::nullopt;
            d.digits = d.digits * 10 + digit;
        }
        if (seen_point) ++fraction_digits;
    }
    if (!any_digit) return std::nullopt;
    int exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool exp_negative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            exp_negative = text[i] == u'-';
            ++i;
        }
        bool exp_digit = false;
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            exp_digit = true;
            if (exponent < 100000) exponent = exponent * 10 + (text[i].unicode() - u'0');
        }
        if (!exp_digit) return std::nullopt;
        if (exp_negative) exponent = -exponent;
    }
    if (i != n) return std::nullopt;
    d.exponent = exponent - fraction_digits;
    return d;
}

// value × 10^shift, rounded half to even when shift is negative.
std::optional<i128> shift_rounded(i128 value, int shift) {
    if (value == 0) return i128(0);
    if (shift >= 0) {
        for (int k = 0; k < shift; ++k) {
            if (value > std::numeric_limits<qint64>::max() * i128(10) ||
                value < std::numeric_limits<qint64>::min() * i128(10))
                return std::nullopt;
            value *= 10;
        }
        return value;
    }
    // Below 10^-38 of the divisor nothing survives the rounding: the value has
    // at most 36 + 19 digits and the divisor more than twice that magnitude.
    if (-shift > 38) return i128(0);
    const i128 den = pow10(-shift);
    const bool negative = value < 0;
    const i128 a = negative ? -value : value;
    i128 q = a / den;
    const i128 r = a % den;
    const i128 rest = den - r;  // compared instead of 2r, which could overflow
    if (r > rest || (r == rest && (q % 2) != 0)) ++q;
    return negative ? -q : q;
}

bool fits(i128 v) {
    return v >= std::numeric_limits<qint64>::min() && v <= std::numeric_limits<qint64>::max();
}

Decimal decimal_of_double(double value) {
    if (!std::isfinite(value)) throw std::invalid_argument("not a finite number");
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);  // shortest round trip
    const auto d = parse_decimal(QString::fromLatin1(buf, res.ptr - buf));
    if (!d) throw std::invalid_argument("unreadable number");
    return *d;
}

}  // namespace

qint64 narrow(i128 value) {
    if (!fits(value)) throw std::overflow_error("amount out of range");
    return static_cast<qint64>(value);
}

qint64 div_half_even(i128 num, i128 den) {
    const bool negative = (num < 0) != (den < 0);
    const i128 a = num < 0 ? -num : num;
    const i128 b = den < 0 ? -den : den;
    i128 q = a / b;
    const i128 r = a % b;
    const i128 rest = b - r;  // compared instead of 2r, which could overflow
    if (r > rest || (r == rest && (q % 2) != 0)) ++q;
    return narrow(negative ? -q : q);
}

std::optional<qint64> parse_units(QStringView text) {
    const auto d = parse_decimal(text);
    if (!d) return std::nullopt;
    const auto v = shift_rounded(d->negative ? -d->digits : d->digits, d->exponent + DECIMALS);
    if (!v || !fits(*v)) return std::nullopt;
    return static_cast<qint64>(*v);
}

qint64 units_from_double(double value) {
    const Decimal d = decimal_of_double(value);
    const auto v = shift_rounded(d.negative ? -d.digits : d.digits, d.exponent + DECIMALS);
    if (!v || !fits(*v)) throw std::overflow_error("amount out of range");
    return static_cast<qint64>(*v);
}

qint64 scale_by_double(qint64 units, double factor) {
    const Decimal d = decimal_of_double(factor);
    // A double's shortest text has at most 17 digits: the product fits in 128 bits.
    const i128 product = i128(units) * (d.negative ? -d.digits : d.digits);
    const auto v = shift_rounded(product, d.exponent);
    if (!v || !fits(*v)) throw std::overflow_error("amount out of range");
    return static_cast<qint64>(*v);
}

QString units_text(qint64 units, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > DECIMALS) decimals = DECIMALS;
    const qint64 step = static_cast<qint64>(pow10(DECIMALS - decimals));
    const i128 r = div_half_even(units, step);
    const bool negative = r < 0;
    const i128 a = negative ? -r : r;
    const i128 unit = pow10(decimals);
    const auto whole = static_cast<quint64>(a / unit);
    const auto frac = static_cast<quint64>(a % unit);
    QString out;
    if (negative) out += u'-';
    out += QString::number(whole);
    if (decimals > 0) {
        out += u'.';
        out += QStringLiteral("%1").arg(frac, decimals, 10, QLatin1Char('0'));
    }
    return out;
}

}  // namespace money_detail
