// The arithmetic of paying one bill in parts: shares that always add up,
// what is owed, the refusals of validate, and one order's lines split over
// several invoices.

#include "modules/payments/split.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Parses a decimal literal into Money and takes its value; every literal in these tables is meant
// to parse.
Money m(const char* text) { return Money::parse(QString::fromLatin1(text)).value(); }

// Writes each amount with three decimals and joins them with spaces, so a whole list of shares
// compares as one string such as "33.333 33.333 33.334".
QString texts(const QList<Money>& amounts) {
    QStringList out;
    for (const Money& a : amounts) out << a.text(3);
    return out.join(QLatin1Char(' '));
}

// Returns the AppError message, or "(no error)" when f returns normally.
QString error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

struct Pay {
    const char* method;
    const char* amount;
};

// Turns the literal rows into PaymentLine values of method code and parsed amount.
QList<PaymentLine> lines(const std::vector<Pay>& pays) {
    QList<PaymentLine> out;
    for (const Pay& p : pays) out.append({QString::fromLatin1(p.method), m(p.amount)});
    return out;
}

// even_shares rounds the total to three decimals. Each share but the last is the total divided by
// ways, rounded half to even, and the last share gets whatever is left. For 1 in 6, 0.1666… rounds
// to 0.167, five of those make 0.835, and the last is 0.165. For 0.005 in 2, 0.0025 is a tie and
// goes to 0.002, so the last gets 0.003.
TEST(SplitShares, EvenSharesAddUpToTheRoundedTotal) {
    struct Case {
        const char* total;
        int ways;
        const char* shares;
    };
    const std::vector<Case> cases = {
        {"100", 3, "33.333 33.333 33.334"},
        {"100", 1, "100.000"},
        {"10", 4, "2.500 2.500 2.500 2.500"},
        {"0.01", 3, "0.003 0.003 0.004"},
        {"1", 6, "0.167 0.167 0.167 0.167 0.167 0.165"},
        // The total itself is taken to 3 decimals first (half to even).
        {"13.2505", 2, "6.625 6.625"},
        {"13.2515", 2, "6.626 6.626"},
        // A share exactly half way between two thousandths goes to the even one.
        {"0.005", 2, "0.002 0.003"},
        {"0", 3, "0.000 0.000 0.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(split::even_shares(m(c.total), c.ways)), QString::fromLatin1(c.shares))
            << c.total << " in " << c.ways;

    // Whatever the total and the number of ways, nothing is lost or made up.
    for (const char* total : {"100", "99.999", "0.001", "1234567.891", "7.7777", "45.5"})
        for (int ways = 1; ways <= 20; ++ways) {
            // Compared with round_amount(total), not total, because the shares come from the
            // rounded total: 7.7777 is shared out as 7.778.
            Money sum;
            for (const Money& share : split::even_shares(m(total), ways)) sum += share;
            EXPECT_EQ(sum, split::round_amount(m(total))) << total << " in " << ways;
        }
}

// Zero and negative counts are both refused with the bilingual message.
TEST(SplitShares, FewerThanOneWayIsRefused) {
    for (int ways : {0, -1})
        EXPECT_EQ(error_of([&] { split::even_shares(m("10"), ways); }),
                  QStringLiteral("عدد الحصص غير صالح / Split must be at least one way"));
}

TEST(SplitPayments, ShortfallSettlementAndValidation) {
    struct Case {
        const char* name;
        const char* total;
        std::vector<Pay> payments;
        const char* shortfall;
        const char* error;  // nullptr: accepted
    };
    const std::vector<Case> cases = {
        {"no line", "100", {}, "100.000", "أضف دفعة واحدة على الأقل / Add at least one payment"},
        {"a negative line",
         "100",
         {{"cash", "-1"}, {"cash", "101"}},
         "0.000",
         "مبلغ سالب / A payment cannot be negative"},
        {"card and cash short by 10",
         "100",
         {{"card", "40"}, {"cash", "50"}},
         "10.000",
         "المتبقي 10 / 10 still owing"},
        {"owing written in its shortest form",
         "20",
         {{"cash", "7.5"}},
         "12.500",
         "المتبقي 12.5 / 12.5 still owing"},
        {"three even shares",
         "100",
         {{"cash", "33.333"}, {"cash", "33.333"}, {"cash", "33.334"}},
         "0.000",
         nullptr},
        {"more cash than owed: change",
         "100",
         {{"card", "60"}, {"cash", "50"}},
         "-10.000",
         nullptr},
        {"more card than owed",
         "100",
         {{"card", "120"}},
         "-20.000",
         "المبالغ غير النقدية أكبر من المستحق / Payments other than cash cannot exceed the"
         " amount due"},
        {"amounts beyond 3 decimals are rounded first",
         "10",
         {{"cash", "9.9995"}},
         "0.000",
         nullptr},
        {"a thousandth short is still short",
         "10",
         {{"cash", "9.999"}},
         "0.001",
         "المتبقي 0.001 / 0.001 still owing"},
    };
    for (const Case& c : cases) {
        const QList<PaymentLine> pays = lines(c.payments);
        EXPECT_EQ(split::shortfall(m(c.total), pays).text(3), QString::fromLatin1(c.shortfall))
            << c.name;
        // is_settled must agree with the expected shortfall in every case.
        EXPECT_EQ(split::is_settled(m(c.total), pays), m(c.shortfall) <= Money()) << c.name;
        EXPECT_EQ(error_of([&] { split::validate(m(c.total), pays); }),
                  c.error ? QString::fromUtf8(c.error) : QStringLiteral("(no error)"))
            << c.name;
    }
}

// amount_text rounds to three decimals, half to even, and drops trailing zeros: 0.0005 gives 0,
// 0.0015 gives 0.002, and -2.50 gives -2.5.
TEST(SplitPayments, AmountTextIsTheShortestForm) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"12.5", "12.5"},         {"10", "10"},    {"33.334", "33.334"}, {"0", "0"},
        {"1234.567", "1234.567"}, {"0.0005", "0"}, {"0.0015", "0.002"},  {"-2.50", "-2.5"},
    };
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(split::amount_text(m(amount)), QString::fromLatin1(text)) << amount;
}

// An order line of just uuid and name; the groups refer to lines by uuid.
struct Line {
    QString uuid;
    QString name;
};

// split_by_groups makes one invoice per group, and its lines keep the order's own order rather
// than the group's ("c", "a" gives "a c"). It refuses a uuid not on the order, a uuid in two
// groups, lines left in no group (reported with their count), and an empty group. An unknown uuid
// is reported first.
TEST(SplitGroups, LinesOfEachInvoiceAndTheRefusals) {
    const QList<Line> items = {{"a", "tea"}, {"b", "cake"}, {"c", "juice"}};
    struct Case {
        const char* name;
        QList<QStringList> groups;
        const char* result;  // invoices separated by "|", or the error
    };
    const std::vector<Case> cases = {
        {"two invoices", {{"a", "b"}, {"c"}}, "a b|c"},
        {"an invoice keeps the order's line order", {{"c", "a"}, {"b"}}, "a c|b"},
        {"one invoice for everything", {{"b", "c", "a"}}, "a b c"},
        {"a line not on the order",
         {{"a", "x"}, {"b", "c"}},
         "سطر غير موجود / A line is not on this order"},
        {"a line on two invoices",
         {{"a"}, {"a", "b", "c"}},
         "سطر مقسوم مرتين / A line was put on two invoices"},
        {"lines on no invoice", {{"a"}}, "2 سطر بلا فاتورة / 2 line(s) are on no invoice"},
        {"an empty invoice", {{"a", "b", "c"}, {}}, "فاتورة فارغة / One invoice has nothing on it"},
        {"an unknown line is reported before lines left over",
         {{"x"}},
         "سطر غير موجود / A line is not on this order"},
    };
    // Each result is written as invoices separated by "|" and lines by spaces, or as the error
    // message, so successes and refusals fit the same result column.
    for (const Case& c : cases) {
        QString got;
        try {
            QStringList invoices;
            for (const QList<Line>& invoice : split::split_by_groups(items, c.groups)) {
                QStringList uuids;
                for (const Line& l : invoice) uuids << l.uuid;
                invoices << uuids.join(QLatin1Char(' '));
            }
            got = invoices.join(QLatin1Char('|'));
        } catch (const AppError& e) {
            got = e.message();
        }
        EXPECT_EQ(got, QString::fromUtf8(c.result)) << c.name;
    }
}

}  // namespace
