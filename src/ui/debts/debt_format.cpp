/*
 * Formats numbers and statuses for the debt screens. num and points_text turn a value into plain
 * decimal text and pass it to grouped for thousands separators. status_look maps a status code to
 * a translated label and a colour.
 */
#include "ui/debts/debt_format.h"

#include "core/i18n/i18n.h"

namespace debts_ui {

QString grouped(const QString& plain) {
    const qsizetype dot = plain.indexOf(u'.');
    QString whole = dot < 0 ? plain : plain.left(dot);
    const QString rest = dot < 0 ? QString() : plain.mid(dot);
    const bool negative = whole.startsWith(u'-');
    if (negative) whole.remove(0, 1);
    // Commas go in from the right, every three digits, and stopping above zero keeps a comma from
    // leading. For example, "1234567" gains a comma at 4 and then at 1, giving "1,234,567". The
    // sign is removed first so "-123456" cannot become "-,123,456".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + rest;
}

QString num(Money amount) {
    const Money kept = amount.rounded(AMOUNT_DECIMALS);
    if (kept.is_whole()) return grouped(kept.text(0));
    // For example, 1250.500 loses its zeros to become "1250.5", and grouping then gives "1,250.5".
    QString text = kept.text(3);
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return grouped(text);
}

QString points_text(Qty points) {
    return grouped(points.is_whole() ? points.text(0) : points.text(2));
}

QString currency() { return i18n::tr(QStringLiteral("common.currency")); }

StatusLook status_look(const QString& status) {
    struct Entry {
        const char* status;
        const char* key;
        const char* colour;
    };
    static const Entry kLooks[] = {
        {"open", i18n::tr_key("debts.status_open"), "#DC2626"},
        {"partial", i18n::tr_key("debts.status_partial"), "#D97706"},
        {"paid", i18n::tr_key("debts.status_settled"), "#059669"},
        {"cancelled", i18n::tr_key("debts.status_cancelled"), "#94A3B8"},
    };
    for (const Entry& e : kLooks)
        if (status == QLatin1String(e.status))
            return {i18n::tr(QString::fromLatin1(e.key)), QString::fromLatin1(e.colour)};
    // An unknown status is shown as its own code in grey.
    return {status, QStringLiteral("#64748B")};
}

}  // namespace debts_ui
