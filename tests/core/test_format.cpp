// Display formats: amounts, quantities, local dates and the label tables.

#include "utils/format/format.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// The value is taken with no check, so each literal passed here must be one that Money::parse
// accepts.
Money M(const char* text) { return Money::parse(QString::fromLatin1(text)).value(); }
// The same holds for Qty: every literal given to Q must parse.
Qty Q(const char* text) { return Qty::parse(QString::fromLatin1(text)).value(); }

// The cases pin down the rounding rule: thousandths round half to even. For example, 123.4565 lies
// exactly between 123.456 and 123.457 and goes to the even 6, and 999.9995 goes up to 1,000.000. A
// value that rounds to zero, such as -0.0004, prints without a sign.
TEST(Format, AmountsHaveThreeDecimalsGroupingAndCurrency) {
    struct Case {
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"1250.5", "1,250.500 د.ل"},
        {"0", "0.000 د.ل"},
        {"999.9995", "1,000.000 د.ل"},  // tie to the even thousandth
        {"-1234567.8915", "-1,234,567.892 د.ل"},
        {"123.4565", "123.456 د.ل"},
        {"-0.0004", "0.000 د.ل"},  // no "-0.000"
        {"100", "100.000 د.ل"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(fmt_amount(M(c.value)), QString::fromUtf8(c.expected));
    }
    // These are the double overloads. 0.1 + 0.2 is not exactly 0.3 in binary, yet it still shows
    // as 0.300, and the second argument replaces the currency suffix.
    EXPECT_EQ(fmt_amount(1250.5), QStringLiteral("1,250.500 د.ل"));
    EXPECT_EQ(fmt_amount(0.1 + 0.2, QStringLiteral("$")), QStringLiteral("0.300 $"));
}

// fmt_qty shows two decimals, half to even (1.425 → 1.42, 1.435 → 1.44), and drops them only for a
// whole value. That is why 0.0004 gives "0.00" and not "0". fmt_qty_s rounds to three decimals and
// strips trailing zeros, so 1.0005 ties to 1.000 and prints "1".
TEST(Format, QuantitiesAndReceiptNumbers) {
    struct Case {
        const char* value;
        const char* qty;    // fmt_qty
        const char* qty_s;  // fmt_qty_s and fmt_num
    };
    const Case cases[] = {
        {"3", "3", "3"},
        {"3.0", "3", "3"},
        {"1.425", "1.42", "1.425"},
        {"1.435", "1.44", "1.435"},
        {"2.50", "2.50", "2.5"},
        {"-1.5", "-1.50", "-1.5"},
        {"0.0004", "0.00", "0"},
        {"1.0005", "1.00", "1"},
        {"1250.5", "1250.50", "1250.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(fmt_qty(Q(c.value)), QString::fromLatin1(c.qty));
        EXPECT_EQ(fmt_qty_s(Q(c.value)), QString::fromLatin1(c.qty_s));
        EXPECT_EQ(fmt_num(M(c.value)), QString::fromLatin1(c.qty_s));
    }
    // 1.425 has no exact binary form, but the double overload still prints it as typed.
    EXPECT_EQ(fmt_qty_s(1.425), QStringLiteral("1.425"));
    EXPECT_EQ(fmt_qty(3.0), QStringLiteral("3"));
}

// Stored texts are read as UTC and shown in the given zone, as dd/MM/yyyy plus two spaces and
// HH:mm. For example, 23:30 UTC at +2 becomes 01:30 the next day. Paris is +2 in July and +1 in
// January. A text that does not parse comes back cut to 10 or 16 characters.
TEST(Format, StoredUtcTimesAreShownInLocalTime) {
    const QTimeZone utc = QTimeZone::utc();
    const QTimeZone plus2(2 * 3600);
    const QTimeZone minus5(-5 * 3600);
    const QTimeZone paris("Europe/Paris");
    // If the system has no data for this zone, the test stops here instead of comparing against an
    // invalid zone.
    ASSERT_TRUE(paris.isValid());
    struct Case {
        const char* stored;
        QTimeZone zone;
        const char* date;
        const char* datetime;
    };
    const std::vector<Case> cases = {
        {"2026-06-15T10:30:00", utc, "15/06/2026", "15/06/2026  10:30"},
        {"2026-06-15T23:30:00", plus2, "16/06/2026", "16/06/2026  01:30"},
        {"2026-01-01T02:00:00", minus5, "31/12/2025", "31/12/2025  21:00"},
        {"2026-07-01T10:00:00", paris, "01/07/2026", "01/07/2026  12:00"},  // summer time
        {"2026-01-15T10:00:00", paris, "15/01/2026", "15/01/2026  11:00"},
        {"2026-06-15 10:30:00", utc, "15/06/2026", "15/06/2026  10:30"},
        {"2026-06-15T10:30", plus2, "15/06/2026", "15/06/2026  12:30"},
        {"2026-06-15", plus2, "15/06/2026", "15/06/2026"},  // a bare date is not shifted
        {"", plus2, "", ""},
        {"not a timestamp at all", utc, "not a time", "not a timestamp "},
        {"2026/06/15 10:30:00", utc, "2026/06/15", "2026/06/15 10:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const QString stored = QString::fromLatin1(c.stored);
        EXPECT_EQ(fmt_date(stored, c.zone), QString::fromLatin1(c.date));
        EXPECT_EQ(fmt_datetime(stored, c.zone), QString::fromLatin1(c.datetime));
    }
}

// With no zone argument, the process's local zone from TZ decides the shift.
TEST(Format, WithoutAZoneTheComputersLocalTimeIsUsed) {
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Africa/Tripoli");  // UTC+2 all year
    // tzset makes the C library reread TZ; both results are taken before TZ is restored.
    tzset();
    const QString date = fmt_date(QStringLiteral("2026-06-15T23:30:00"));
    const QString datetime = fmt_datetime(QStringLiteral("2026-06-15T23:30:00"));
    // TZ is put back, or unset if it was absent, so later tests see the machine's own zone.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
    EXPECT_EQ(date, QStringLiteral("16/06/2026"));
    EXPECT_EQ(datetime, QStringLiteral("16/06/2026  01:30"));
}

// label() gives the Arabic text for a known code and returns any unknown code unchanged. The badge
// styles fall back to badge_gray.
TEST(Format, LabelTablesShowUnknownCodesUnchanged) {
    EXPECT_EQ(STATUS_LABELS.label(QStringLiteral("pending")), QStringLiteral("معلقة"));
    EXPECT_EQ(STATUS_LABELS.label(QStringLiteral("received")), QStringLiteral("مستلمة"));
    EXPECT_EQ(STATUS_LABELS.label(QStringLiteral("refunded")), QStringLiteral("refunded"));
    EXPECT_EQ(PAYMENT_LABELS.label(QStringLiteral("credit")), QStringLiteral("آجل"));
    EXPECT_EQ(PAYMENT_LABELS.label(QStringLiteral("bank_transfer")),
              QStringLiteral("bank_transfer"));
    EXPECT_EQ(MOV_LABELS.label(QStringLiteral("transfer_out")), QStringLiteral("تحويل صادر"));
    EXPECT_EQ(ACC_TYPE_LABELS.label(QStringLiteral("equity")), QStringLiteral("حقوق ملكية"));
    QStringList roles;
    // entries() keeps its declared order, which the list below checks.
    for (const auto& e : ROLE_LABELS.entries()) roles << e.code;
    EXPECT_EQ(roles, (QStringList{"admin", "manager", "cashier", "viewer"}));
    EXPECT_EQ(ROLE_LABELS.label(QStringLiteral("admin")), QStringLiteral("مدير النظام"));

    EXPECT_EQ(status_badge_style(QStringLiteral("partial")), QStringLiteral("badge_yellow"));
    EXPECT_EQ(status_badge_style(QStringLiteral("voided")), QStringLiteral("badge_red"));
    EXPECT_EQ(status_badge_style(QStringLiteral("other")), QStringLiteral("badge_gray"));
    EXPECT_EQ(payment_badge_style(QStringLiteral("card")), QStringLiteral("badge_blue"));
    EXPECT_EQ(payment_badge_style(QStringLiteral("points")), QStringLiteral("badge_gray"));
}

}  // namespace
