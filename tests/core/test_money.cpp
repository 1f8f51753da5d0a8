// Exact decimal amounts: ties, products, sums and the storage boundary.

#include "core/money/money.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

Money M(const char* text) { return Money::parse(QString::fromLatin1(text)).value(); }
Qty Q(const char* text) { return Qty::parse(QString::fromLatin1(text)).value(); }

TEST(Money, FifthDecimalTiesRoundHalfToEven) {
    struct Case {
        const char* text;
        qint64 units;
    };
    const Case cases[] = {
        {"0.00005", 0},     {"0.00015", 2},        {"0.00025", 2},   {"0.00035", 4},
        {"0.00045", 4},     {"-0.00005", 0},       {"-0.00015", -2}, {"1.23445", 12344},
        {"1.23455", 12346}, {"0.000051", 1},       {"0.000049", 0},  {"2.5e-5", 0},
        {"7.5E-5", 1},      {"99.99995", 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(M(c.text).units(), c.units);
    }
}

TEST(Money, DoublesAreReadAsTheDecimalTheyWereWrittenAs) {
    // 0.00015 is slightly below the tie in binary; read as the decimal it was
    // written as, it is an exact tie and goes to the even 0.0002.
    EXPECT_EQ(Money::from_double(0.00015).units(), 2);
    EXPECT_EQ(Money::from_double(0.00025).units(), 2);
    EXPECT_EQ(Money::from_double(3.3000000000000003).units(), 33000);
    EXPECT_EQ(Money::from_double(1.1 * 3).units(), 33000);
    EXPECT_EQ(Money::from_double(-2.675).units(), -26750);
    EXPECT_DOUBLE_EQ(Money::from_double(1250.5).to_double(), 1250.5);
    EXPECT_THROW(Money::from_double(std::numeric_limits<double>::infinity()),
                 std::invalid_argument);
    EXPECT_THROW(Money::from_double(std::numeric_limits<double>::quiet_NaN()),
                 std::invalid_argument);
    EXPECT_THROW(Money::from_double(1e300), std::overflow_error);
    EXPECT_EQ(Money::from_double(1e-300).units(), 0);
}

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
    EXPECT_EQ(M("-1.2345").text(3), QStringLiteral("-1.234"));
    EXPECT_EQ(M("-0.0004").text(3), QStringLiteral("0.000"));
    EXPECT_EQ(M("1250.5").text(3), QStringLiteral("1250.500"));
}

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
        EXPECT_EQ((Q(c.qty) * M(c.price)).text(), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ((Q("1.5") * Q("12")).text(), QStringLiteral("18.0000"));
}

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

TEST(Money, SharesAndRatesUseOneRounding) {
    // A returned line's refund: qty × price × total ÷ subtotal.
    EXPECT_EQ(M("10").mul_div(M("9"), M("30")).text(), QStringLiteral("3.0000"));
    EXPECT_EQ(M("10").mul_div(M("10"), M("3")).text(), QStringLiteral("33.3333"));
    EXPECT_EQ(M("0.0001").mul_div(Qty::whole(1), Qty::whole(2)).units(), 0);
    EXPECT_EQ(M("0.0003").mul_div(Qty::whole(1), Qty::whole(2)).units(), 2);
    EXPECT_EQ(M("5").mul_div(M("1"), M("-2")).text(), QStringLiteral("-2.5000"));
    EXPECT_THROW(M("1").mul_div(M("1"), Money()), std::domain_error);
    EXPECT_THROW(M("1").divided(0), std::domain_error);
    // Tax at 15 percent.
    EXPECT_EQ(M("33.33").mul_div(Rate::whole(15), Rate::whole(100)).text(),
              QStringLiteral("4.9995"));
    // A rate from the settings is taken as the decimal it reads as.
    EXPECT_EQ(M("100").times(0.15).text(), QStringLiteral("15.0000"));
    EXPECT_EQ(M("0.0005").times(0.5).units(), 2);
    EXPECT_EQ(M("0.0007").times(0.5).units(), 4);
    EXPECT_EQ(M("3").times(qint64{-2}), M("-6"));
}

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

TEST(Money, ResultsOutsideTheRangeFailInsteadOfWrapping) {
    const Money big = Money::from_units(std::numeric_limits<qint64>::max() - 1);
    EXPECT_THROW(big + M("1"), std::overflow_error);
    EXPECT_THROW(big.times(qint64{2}), std::overflow_error);
    EXPECT_THROW(big * Q("2"), std::overflow_error);
    EXPECT_THROW(Money::whole(std::numeric_limits<qint64>::max() / 100), std::overflow_error);
    EXPECT_FALSE(Money::parse(QStringLiteral("1e30")).has_value());
}

}  // namespace
