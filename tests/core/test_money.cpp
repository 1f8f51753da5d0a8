// Exact decimal amounts: ties, products, sums and the storage boundary.

#include "core/money/money.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

Money M(const char* text) { return Money::parse(QString::fromLatin1(text)).value(); }
Qty Q(const char* text) { return Qty::parse(QString::fromLatin1(text)).value(); }

// Money keeps whole ten-thousandths (units()), so the fifth decimal decides the rounding. An exact
// 5 there goes to the even unit: 0.00015 is 1.5 units and becomes 2, and 0.00025 is 2.5 units and
// also becomes 2. Any digit past the 5, as in 0.000051, lifts it above the tie, so it rounds up.
// The same rules apply below zero and to exponent forms.
TEST(Money, FifthDecimalTiesRoundHalfToEven) {
    struct Case {
        const char* text;
        qint64 units;
    };
    // Worked case: 99.99995 is 999999.5 units, and the even neighbour is 1000000, so the carry
    // runs through every digit.
    const Case cases[] = {
        {"0.00005", 0},     {"0.00015", 2},        {"0.00025", 2},   {"0.00035", 4},
        {"0.00045", 4},     {"-0.00005", 0},       {"-0.00015", -2}, {"1.23445", 12344},
        {"1.23455", 12346}, {"0.000051", 1},       {"0.000049", 0},  {"2.5e-5", 0},
        {"7.5E-5", 1},      {"99.99995", 1000000},
    };
    // SCOPED_TRACE labels each failure with the input text, so a failing row can be found without
    // counting rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(M(c.text).units(), c.units);
    }
}

// from_double works from the double's shortest decimal spelling, not its exact binary value. So
// 1.1 * 3, which prints as 3.3000000000000003, still lands on 33000 units.
TEST(Money, DoublesAreReadAsTheDecimalTheyWereWrittenAs) {
    // 0.00015 is slightly below the tie in binary; read as the decimal it was
    // written as, it is an exact tie and goes to the even 0.0002.
    EXPECT_EQ(Money::from_double(0.00015).units(), 2);
    EXPECT_EQ(Money::from_double(0.00025).units(), 2);
    EXPECT_EQ(Money::from_double(3.3000000000000003).units(), 33000);
    EXPECT_EQ(Money::from_double(1.1 * 3).units(), 33000);
    // -2.675 lies just off its decimal in binary; read as written, it is exactly -26750 units with
    // no rounding step.
    EXPECT_EQ(Money::from_double(-2.675).units(), -26750);
    EXPECT_DOUBLE_EQ(Money::from_double(1250.5).to_double(), 1250.5);
    // Non-finite input is refused as invalid_argument. A finite value too large for the units is
    // refused as overflow_error, and one far below a unit rounds to zero.
    EXPECT_THROW(Money::from_double(std::numeric_limits<double>::infinity()),
                 std::invalid_argument);
    EXPECT_THROW(Money::from_double(std::numeric_limits<double>::quiet_NaN()),
                 std::invalid_argument);
    EXPECT_THROW(Money::from_double(1e300), std::overflow_error);
    EXPECT_EQ(Money::from_double(1e-300).units(), 0);
}

// rounded(d) rounds half to even at d decimals but keeps the Money, so text() still prints four
// decimals. Example: 0.125 to 2 is a tie on the odd-looking 2 and stays 0.12, while 0.135 ties
// upward to the even 0.14.
TEST(Money, RoundingToFewerDecimalsIsHalfToEven) {
    struct Case {
        const char* value;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {"2.0005", 3, "2.0000"}, {"2.0015", 3, "2.0020"},   {"0.125", 2, "0.1200"},
        {"0.135", 2, "0.1400"},  {"-0.125", 2, "-0.1200"},  {"2.5", 0, "2.0000"},
        {"3.5", 0, "4.0000"},    {"-1.2345", 3, "-1.2340"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " to " + std::to_string(c.decimals));
        EXPECT_EQ(M(c.value).rounded(c.decimals).text(), QString::fromLatin1(c.expected));
    }
    // text(n) formats at n decimals with the same half-to-even rule: -1.2345 ties at the third
    // decimal and keeps the even 4.
    EXPECT_EQ(M("-1.2345").text(3), QStringLiteral("-1.234"));
    // A value that rounds to zero at the shown precision prints with no minus sign.
    EXPECT_EQ(M("-0.0004").text(3), QStringLiteral("0.000"));
    EXPECT_EQ(M("1250.5").text(3), QStringLiteral("1250.500"));
}

// Money * Qty keeps the full product and rounds once to four decimals. Examples: 2.499 × 1.425 =
// 3.561075, which is above the tie, so 3.5611. 12.345 × 0.25 = 3.08625 is a tie, and the even 2
// gives 3.0862. -4.35 × 0.125 = -0.54375 is a tie, and the odd 7 goes away from zero to -0.5438.
TEST(Money, PriceTimesWeightIsRoundedOnceOnTheExactProduct) {
    // The last three give a different 4th decimal when computed in double.
    struct Case {
        const char* price;
        const char* qty;
        const char* expected;
    };
    const Case cases[] = {
        {"1.1", "3", "3.3000"},      {"2.499", "1.425", "3.5611"},  {"0.5", "0.0001", "0.0000"},
        {"0.5", "0.0003", "0.0002"}, {"19.99", "0.755", "15.0924"}, {"2.675", "0.25", "0.6688"},
        {"9.995", "0.01", "0.1000"}, {"12.345", "0.25", "3.0862"},  {"-4.35", "0.125", "-0.5438"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " x " + c.qty);
        EXPECT_EQ((M(c.price) * Q(c.qty)).text(), QString::fromLatin1(c.expected));
        // The product is checked in both operand orders; they must agree exactly.
        EXPECT_EQ((Q(c.qty) * M(c.price)).text(), QString::fromLatin1(c.expected));
    }
    // Qty * Qty also yields a four-decimal result; 1.5 × 12 is exact.
    EXPECT_EQ((Q("1.5") * Q("12")).text(), QStringLiteral("18.0000"));
}

// Ten thousand additions of 0.01: the double sum drifts away from 100, while the unit sum is
// exactly 1,000,000 units.
TEST(Money, ManySmallAmountsSumExactly) {
    double d = 0.0;
    Money m;
    for (int i = 0; i < 10000; ++i) {
        d += 0.01;
        m += M("0.01");
    }
    ASSERT_NE(d, 100.0);  // the drift this type exists to avoid
    EXPECT_EQ(m, Money::whole(100));
}

// mul_div(a, b) computes this × a ÷ b on the exact intermediate and rounds once. For example, 10 ×
// 10 ÷ 3 = 33.3333…, which truncates to 33.3333 because the next digit is below 5. The arguments
// may be Money, Qty or Rate.
TEST(Money, SharesAndRatesUseOneRounding) {
    // A returned line's refund: qty × price × total ÷ subtotal.
    EXPECT_EQ(M("10").mul_div(M("9"), M("30")).text(), QStringLiteral("3.0000"));
    EXPECT_EQ(M("10").mul_div(M("10"), M("3")).text(), QStringLiteral("33.3333"));
    // 0.0001 ÷ 2 is half a unit, a tie, which goes to the even 0; 0.0003 ÷ 2 is 1.5 units, which
    // goes to 2.
    EXPECT_EQ(M("0.0001").mul_div(Qty::whole(1), Qty::whole(2)).units(), 0);
    EXPECT_EQ(M("0.0003").mul_div(Qty::whole(1), Qty::whole(2)).units(), 2);
    EXPECT_EQ(M("5").mul_div(M("1"), M("-2")).text(), QStringLiteral("-2.5000"));
    // A zero divisor throws domain_error, both in mul_div and in integer division.
    EXPECT_THROW(M("1").mul_div(M("1"), Money()), std::domain_error);
    EXPECT_THROW(M("1").divided(0), std::domain_error);
    // Tax at 15 percent.
    EXPECT_EQ(M("33.33").mul_div(Rate::whole(15), Rate::whole(100)).text(),
              QStringLiteral("4.9995"));
    // A rate from the settings is taken as the decimal it reads as.
    EXPECT_EQ(M("100").times(0.15).text(), QStringLiteral("15.0000"));
    // times(double) reads the factor as its decimal spelling. 0.0005 × 0.5 = 0.00025, which is 2.5
    // units and ties to 2; 0.0007 × 0.5 = 3.5 units, which ties to 4.
    EXPECT_EQ(M("0.0005").times(0.5).units(), 2);
    EXPECT_EQ(M("0.0007").times(0.5).units(), 4);
    EXPECT_EQ(M("3").times(qint64{-2}), M("-6"));
}

// The last argument of these calls is the number of decimals for the single rounding; text() still
// shows four places. For example, 2.675 × 0.333 = 0.890775, which rounds at three decimals to
// 0.891.
TEST(Money, AFigureIsRoundedOnceFromItsExactValue) {
    // The rows marked "twice" would come out otherwise if rounded first to 4
    // decimals and then again.
    struct Case {
        const char* name;
        Money got;
        const char* expected;
    };
    // line_amount takes a price, a quantity, a discount and decimals; the discount comes off the
    // exact product before rounding. So 12.345 × 0.25 − 0.0001 = 3.08615, which gives 3.086 at
    // three decimals.
    const Case cases[] = {
        // Twice: 0.07149996 would go 0.0715, then to the even 0.072.
        {"line 0.0714 x 1.0014", line_amount(M("0.0714"), Q("1.0014"), Money(), 3), "0.0710"},
        {"line 0.333 x 1.5 (tie, to even)", line_amount(M("0.333"), Q("1.5"), Money(), 3),
         "0.5000"},
        {"line 2.675 x 0.333", line_amount(M("2.675"), Q("0.333"), Money(), 3), "0.8910"},
        {"line less its discount", line_amount(M("12.345"), Q("0.25"), M("0.0001"), 3), "3.0860"},
        // Twice: 10.0201 × 0.25 = 2.505025 would go 2.5050, then to the even 2.50.
        {"points award", M("10.0201").times(0.25, 2), "2.5100"},
        // Twice: 3.0104 ÷ 3 = 1.00346… would go 1.0035, then to the even 1.004.
        {"worth of points", M("3.0104").divided_by(3.0, 3), "1.0030"},
        {"tiny divisor", M("10").divided_by(0.00004, 3), "250000.0000"},
        {"huge divisor", M("10").divided_by(1e30, 3), "0.0000"},
        {"negative divisor", M("5").divided_by(-2.0, 3), "-2.5000"},
        // Twice: 0.003 × 17 % = 0.00051 would go 0.0005, then to the even 0.000.
        {"tax", M("0.003").mul_div(Rate::whole(17), Rate::whole(100), 3), "0.0010"},
        {"tax tie to even", M("0.025").mul_div(Rate::whole(10), Rate::whole(100), 3), "0.0020"},
        {"tiny factor", M("100").times(1e-30, 3), "0.0000"},
    };
    // A 0.025 × 10 ÷ 100 tax is 0.0025, a tie at the third decimal, so it keeps the even 0.002.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.text(), QString::fromLatin1(c.expected));
    }
    // Dividing by a double zero throws domain_error, just as integer and Money divisors do.
    EXPECT_THROW(M("1").divided_by(0.0), std::domain_error);
}

// parse returns an empty result for any of these strings, including a comma decimal, hex and inner
// spaces. Surrounding spaces, a leading plus sign, a bare leading or trailing point, and an
// exponent are accepted.
TEST(Money, TextThatIsNotANumberIsRefused) {
    for (const char* bad : {"", " ", "abc", "1.2.3", "--1", "1e", ".", "1,5", "0x10", "1 2"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Money::parse(QString::fromLatin1(bad)).has_value());
    }
    EXPECT_EQ(M(" 7 "), Money::whole(7));
    EXPECT_EQ(M("+.5").text(), QStringLiteral("0.5000"));
    EXPECT_EQ(M("1e3"), Money::whole(1000));
    EXPECT_EQ(M("5."), Money::whole(5));
}

// Every operation whose exact result leaves the 64-bit unit range throws overflow_error instead of
// wrapping around. whole() scales by 10000, so a whole value of max/100 already overflows. parse
// reports an out-of-range number as an empty result, not as a throw.
TEST(Money, ResultsOutsideTheRangeFailInsteadOfWrapping) {
    const Money big = Money::from_units(std::numeric_limits<qint64>::max() - 1);
    EXPECT_THROW(big + M("1"), std::overflow_error);
    EXPECT_THROW(big.times(qint64{2}), std::overflow_error);
    EXPECT_THROW(big * Q("2"), std::overflow_error);
    EXPECT_THROW(Money::whole(std::numeric_limits<qint64>::max() / 100), std::overflow_error);
    EXPECT_FALSE(Money::parse(QStringLiteral("1e30")).has_value());

    // At the very ends rounding up and negation have no room left.
    const Money top = Money::from_units(std::numeric_limits<qint64>::max());
    const Money bottom = Money::from_units(std::numeric_limits<qint64>::min());
    // top is ...5807 units. Rounding to whole numbers or to three decimals (multiples of 10 units)
    // must go up past the maximum, so both throw.
    EXPECT_THROW(top.rounded(0), std::overflow_error);
    EXPECT_THROW(top.rounded(3), std::overflow_error);
    EXPECT_THROW(bottom.rounded(0), std::overflow_error);
    // The lowest value has no positive counterpart in two's complement, so negation and abs() of
    // it throw.
    EXPECT_THROW(-bottom, std::overflow_error);
    EXPECT_THROW(bottom.abs(), std::overflow_error);
    EXPECT_THROW(top.times(10.0, 3), std::overflow_error);
    EXPECT_THROW(top.divided_by(0.5, 3), std::overflow_error);
    EXPECT_THROW(top.mul_div(M("2"), M("1"), 3), std::overflow_error);
    // What does fit still works right up to the end.
    EXPECT_EQ((-top).units(), -std::numeric_limits<qint64>::max());
    // At two decimals (multiples of 100 units), the trailing 07 of the maximum is below half, so
    // it rounds down by 7 and fits.
    EXPECT_EQ(top.rounded(2).units(), std::numeric_limits<qint64>::max() - 7);
}

}  // namespace
