#pragma once

// The one set of display formats and label tables every screen and printout
// uses. Amounts come with three decimals; stored timestamps are UTC
// ("yyyy-MM-ddTHH:mm:ss") and are shown in the computer's local time.

#include "core/money/money.h"

#include <QString>
#include <QTimeZone>

#include <initializer_list>
#include <utility>
#include <vector>

// "1,250.500 د.ل": three decimals (half to even), comma thousands, a blank and
// the currency.
QString fmt_amount(Money amount, const QString& currency = QStringLiteral("د.ل"));
QString fmt_amount(double amount, const QString& currency = QStringLiteral("د.ل"));

// A whole quantity without decimals ("3"), any other with two ("1.43").
QString fmt_qty(Qty qty);
QString fmt_qty(double qty);

// Receipt numbers: a whole value without decimals ("3"), any other with three
// decimals less trailing zeros ("1.425", "2.5").
QString fmt_qty_s(Qty qty);
QString fmt_qty_s(double qty);
QString fmt_num(Money amount);
QString fmt_num(double amount);

// "15/06/2026" from "2026-06-15T10:30:00" (converted from UTC to `zone`; a
// bare date is shown as it stands). Empty text for an empty timestamp; text
// whose date part cannot be read comes back as its first ten characters.
QString fmt_date(const QString& timestamp, const QTimeZone& zone);
QString fmt_date(const QString& timestamp);  // local time
// "15/06/2026  10:30" (two blanks). Empty for an empty timestamp; text whose
// date part cannot be read comes back as its first sixteen characters; a bare
// date gives the date alone.
QString fmt_datetime(const QString& timestamp, const QTimeZone& zone);
QString fmt_datetime(const QString& timestamp);  // local time

// A table of stored codes and the (Arabic) labels shown for them, in order.
class LabelTable {
public:
    struct Entry {
        QString code;
        QString label;
    };
    LabelTable(std::initializer_list<std::pair<const char16_t*, const char16_t*>> entries);

    // The code's label; a code without a label is shown unchanged.
    QString label(const QString& code) const;
    bool contains(const QString& code) const;
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

extern const LabelTable PAYMENT_LABELS;   // cash, card, credit, points
extern const LabelTable ROLE_LABELS;      // admin, manager, cashier, viewer
extern const LabelTable STATUS_LABELS;    // sales, purchase orders, debts, records
extern const LabelTable MOV_LABELS;       // stock movement types
extern const LabelTable ACC_TYPE_LABELS;  // account types

// Style names of status and payment badges.
QString status_badge_style(const QString& status);
QString payment_badge_style(const QString& method);
