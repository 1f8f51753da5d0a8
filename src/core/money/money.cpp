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

qint64 round_quotient(i128 num, int shift, i128 den, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > DECIMALS) decimals = DECIMALS;
    const bool negative = num < 0;
    const i128 a = negative ? -num : num;
    // Long division, one decimal digit at a time, so neither num × 10^shift
    // nor den × 10^k has to fit: q + r/den is the exact quotient throughout.
    i128 q = a / den;
    i128 r = a % den;
    const i128 limit = i128(std::numeric_limits<qint64>::max()) * 100;
    for (int i = 0; i < shift; ++i) {
        if (q > limit) throw std::overflow_error("amount out of range");
        const i128 r10 = r * 10;  // r < den, and den stays far below 2^123 here
        q = q * 10 + r10 / den;
        r = r10 % den;
    }
    // Round q + r/den to a multiple of step = 10^(4 − decimals).
    const i128 step = pow10(DECIMALS - decimals);
    i128 whole = q / step;
    const i128 part = q % step;  // with r/den: the part below one step
    bool up = false;
    if (step == 1) {
        const i128 rest = den - r;
        up = r > rest || (r == rest && (whole % 2) != 0);
    } else {
        const i128 half = step / 2;
        up = part > half || (part == half && (r > 0 || (whole % 2) != 0));
    }
    if (up) ++whole;
    const i128 units = whole * step;
    return narrow(negative ? -units : units);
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

qint64 scale_by_double(qint64 units, double factor, int decimals) {
    const Decimal d = decimal_of_double(factor);
    // A double's shortest text has at most 17 digits: the product fits in 128 bits.
    const i128 product = i128(units) * (d.negative ? -d.digits : d.digits);
    if (d.exponent >= 0) return round_quotient(product, d.exponent, 1, decimals);
    // |product| < 10^37: below 10^-38 of a unit nothing survives the rounding.
    if (-d.exponent > 38) return 0;
    return round_quotient(product, 0, pow10(-d.exponent), decimals);
}

qint64 divide_by_double(qint64 units, double divisor, int decimals) {
    const Decimal d = decimal_of_double(divisor);
    if (d.digits == 0) throw std::domain_error("division by zero");
    const i128 num = d.negative ? -i128(units) : i128(units);
    if (d.exponent <= 0) return round_quotient(num, -d.exponent, d.digits, decimals);
    // |units| < 10^19: a divisor of 10^20 or more leaves less than half a unit.
    if (d.exponent > 20) return 0;
    return round_quotient(num, 0, d.digits * pow10(d.exponent), decimals);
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
