/*
 * Turns Money and Qty values, doubles and stored timestamps into display text, and maps stored
 * codes to labels and badge style names. Each double overload goes through exact, which converts
 * to the decimal type when it can. When it cannot, the overload falls back to QString::number. The
 * decimal overloads take the type's fixed-decimal text and pass it through small string helpers:
 * thousands grouping, removing a minus from a zero, and trimming trailing zeros. A timestamp with
 * a time is read as UTC and converted to a zone or to local time; a bare date is shown as stored.
 */
#include "utils/format/format.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace {

// Reads a double at the display boundary; a non-finite value has no decimal
// form and is shown as the number text Qt gives it.
template <class T>
std::optional<T> exact(double v) {
    // NaN and infinities are refused before from_double is tried. Any std::exception from
    // from_double also yields nullopt, which sends the caller to its fallback.
    if (!std::isfinite(v)) return std::nullopt;
    try {
        return T::from_double(v);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Puts a comma before each digit whose distance from the end of the integer part is a multiple of
// three. For "-1250.500", digits is "1250" and n = 4, so a comma goes before index 1, giving
// "-1,250.500".
QString group_thousands(const QString& plain) {
    // plain: optional '-', digits, optional '.' and decimals.
    const bool negative = plain.startsWith(u'-');
    const qsizetype start = negative ? 1 : 0;
    qsizetype point = plain.indexOf(u'.');
    if (point < 0) point = plain.size();
    QString digits = plain.mid(start, point - start);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) grouped += u',';
        grouped += digits[i];
    }
    // The minus sign and everything from the point onward are copied back unchanged.
    return (negative ? QStringLiteral("-") : QString()) + grouped + plain.mid(point);
}

// Drops "-" in front of a value that rounded to zero ("-0.000").
QString without_negative_zero(QString text) {
    if (text.startsWith(u'-')) {
        bool nonzero = false;
        // Any digit from 1 to 9 makes the value nonzero. "-0.000" has none and loses its sign;
        // "-0.001" keeps it.
        for (qsizetype i = 1; i < text.size(); ++i)
            if (text[i] >= u'1' && text[i] <= u'9') nonzero = true;
        if (!nonzero) text.remove(0, 1);
    }
    return text;
}

QString trimmed_decimals(QString text) {
    // Text without a point is returned as is, so the zeros of "100" are never chopped. "2.500"
    // becomes "2.5" and "3.000" becomes "3".
    if (!text.contains(u'.')) return text;
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return text;
}

// The date of a timestamp's first ten characters, when they read as one.
QDate date_part(const QString& timestamp) {
    // Only the first ten characters are split on '-', so "2026-06-15T10:30:00" gives three parts.
    // QDate rejects impossible values such as month 13, which leaves an invalid date.
    const QStringList parts = timestamp.left(10).split(u'-');
    if (parts.size() != 3) return {};
    bool ok_y = false, ok_m = false, ok_d = false;
    const int y = parts[0].toInt(&ok_y);
    const int m = parts[1].toInt(&ok_m);
    const int d = parts[2].toInt(&ok_d);
    if (!ok_y || !ok_m || !ok_d) return {};
    return QDate(y, m, d);
}

// The time after the date ("T10:30:00", " 10:30", "T10:30:00.123"), if any.
std::optional<QTime> time_part(const QString& timestamp) {
    // Sixteen characters is the shortest text holding a date, a separator and "HH:mm".
    if (timestamp.size() < 16) return std::nullopt;
    const QChar sep = timestamp[10];
    if (sep != u'T' && sep != u' ') return std::nullopt;
    // The eight-character form is tried first and the five-character form second. Fractions after
    // the seconds are ignored because mid takes at most eight characters.
    QTime t = QTime::fromString(timestamp.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!t.isValid()) t = QTime::fromString(timestamp.mid(11, 5), QStringLiteral("HH:mm"));
    if (!t.isValid()) return std::nullopt;
    return t;
}

QString dmy(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace

QString fmt_amount(Money amount, const QString& currency) {
    // Money renders three decimals before grouping. The sign check runs last, so it sees the final
    // grouped text.
    return without_negative_zero(group_thousands(amount.text(3))) + u' ' + currency;
}

QString fmt_amount(double amount, const QString& currency) {
    if (auto m = exact<Money>(amount)) return fmt_amount(*m, currency);
    // A double that cannot be converted shows Qt's own number text followed by the currency.
    return QString::number(amount) + u' ' + currency;
}

QString fmt_qty(Qty qty) {
    if (qty.is_whole()) return qty.text(0);
    return without_negative_zero(qty.text(2));
}

QString fmt_qty(double qty) {
    if (auto q = exact<Qty>(qty)) return fmt_qty(*q);
    return QString::number(qty);
}

QString fmt_qty_s(Qty qty) {
    if (qty.is_whole()) return qty.text(0);
    // Trimming comes before the sign check. "-0.000" trims to "-0" and then loses its minus,
    // giving "0".
    return without_negative_zero(trimmed_decimals(qty.text(3)));
}

QString fmt_qty_s(double qty) {
    if (auto q = exact<Qty>(qty)) return fmt_qty_s(*q);
    return QString::number(qty);
}

QString fmt_num(Money amount) {
    if (amount.is_whole()) return amount.text(0);
    return without_negative_zero(trimmed_decimals(amount.text(3)));
}

QString fmt_num(double amount) {
    if (auto m = exact<Money>(amount)) return fmt_num(*m);
    return QString::number(amount);
}

namespace {

// A stored UTC time in `zone`, or in the computer's local time without one.
QDateTime shown_in(const QDate& d, const QTime& t, const QTimeZone* zone) {
    // The date and time are read as UTC before conversion, so a time near midnight can move the
    // shown date. For example, "2026-06-15T23:30:00" in a zone two hours ahead shows 16/06/2026.
    const QDateTime utc(d, t, QTimeZone::utc());
    return zone ? utc.toTimeZone(*zone) : utc.toLocalTime();
}

QString date_text(const QString& timestamp, const QTimeZone* zone) {
    if (timestamp.isEmpty()) return QString();
    const QDate d = date_part(timestamp);
    // An unreadable date falls back to the raw first ten characters rather than empty text.
    if (!d.isValid()) return timestamp.left(10);
    // With a time, the date is taken after conversion; a bare date is shown unconverted.
    if (const auto t = time_part(timestamp)) return dmy(shown_in(d, *t, zone).date());
    return dmy(d);
}

QString datetime_text(const QString& timestamp, const QTimeZone* zone) {
    if (timestamp.isEmpty()) return QString();
    const QDate d = date_part(timestamp);
    if (!d.isValid()) return timestamp.left(16);
    const auto t = time_part(timestamp);
    // A date without a readable time yields the date alone, with no time part.
    if (!t) return dmy(d);
    const QDateTime shown = shown_in(d, *t, zone);
    return dmy(shown.date()) + QStringLiteral("  ") +
           shown.time().toString(QStringLiteral("HH:mm"));
}

}  // namespace

QString fmt_date(const QString& timestamp, const QTimeZone& zone) {
    return date_text(timestamp, &zone);
}

QString fmt_date(const QString& timestamp) { return date_text(timestamp, nullptr); }

QString fmt_datetime(const QString& timestamp, const QTimeZone& zone) {
    return datetime_text(timestamp, &zone);
}

QString fmt_datetime(const QString& timestamp) { return datetime_text(timestamp, nullptr); }

// The char16_t pairs are copied into QStrings once, keeping the given order.
LabelTable::LabelTable(std::initializer_list<std::pair<const char16_t*, const char16_t*>> entries) {
    entries_.reserve(entries.size());
    for (const auto& [code, label] : entries)
        entries_.push_back({QString::fromUtf16(code), QString::fromUtf16(label)});
}

QString LabelTable::label(const QString& code) const {
    // A linear scan in entry order. A repeated code resolves to its first label, and an unknown
    // code comes back as itself.
    for (const Entry& e : entries_)
        if (e.code == code) return e.label;
    return code;
}

bool LabelTable::contains(const QString& code) const {
    for (const Entry& e : entries_)
        if (e.code == code) return true;
    return false;
}

const LabelTable PAYMENT_LABELS{
    {u"cash", u"نقد"}, {u"card", u"بطاقة"}, {u"credit", u"آجل"}, {u"points", u"نقاط"}};

const LabelTable ROLE_LABELS{{u"admin", u"مدير النظام"},
                             {u"manager", u"مدير"},
                             {u"cashier", u"كاشير"},
                             {u"viewer", u"مشاهد"}};

const LabelTable STATUS_LABELS{
    {u"completed", u"مكتمل"}, {u"voided", u"ملغي"},     {u"held", u"معلق"},
    {u"pending", u"معلقة"},   {u"received", u"مستلمة"}, {u"cancelled", u"ملغاة"},
    {u"partial", u"جزئي"},    {u"active", u"نشط"},      {u"inactive", u"غير نشط"}};

const LabelTable MOV_LABELS{
    {u"sale", u"بيع"},         {u"return", u"مرتجع"},           {u"purchase", u"شراء"},
    {u"adjustment", u"تسوية"}, {u"transfer_in", u"تحويل وارد"}, {u"transfer_out", u"تحويل صادر"}};

const LabelTable ACC_TYPE_LABELS{{u"asset", u"أصول"},
                                 {u"liability", u"خصوم"},
                                 {u"equity", u"حقوق ملكية"},
                                 {u"revenue", u"إيرادات"},
                                 {u"expense", u"مصروفات"}};

// The three lists are built once. A status in none of them, including an empty one, gets the gray
// style.
QString status_badge_style(const QString& status) {
    static const QStringList green{QStringLiteral("completed"), QStringLiteral("active"),
                                   QStringLiteral("received")};
    static const QStringList red{QStringLiteral("voided"), QStringLiteral("cancelled"),
                                 QStringLiteral("inactive")};
    static const QStringList yellow{QStringLiteral("held"), QStringLiteral("pending"),
                                    QStringLiteral("partial")};
    if (green.contains(status)) return QStringLiteral("badge_green");
    if (red.contains(status)) return QStringLiteral("badge_red");
    if (yellow.contains(status)) return QStringLiteral("badge_yellow");
    return QStringLiteral("badge_gray");
}

// Only cash, card and credit have colours; points and any other method get gray.
QString payment_badge_style(const QString& method) {
    if (method == u"cash") return QStringLiteral("badge_green");
    if (method == u"card") return QStringLiteral("badge_blue");
    if (method == u"credit") return QStringLiteral("badge_yellow");
    return QStringLiteral("badge_gray");
}
