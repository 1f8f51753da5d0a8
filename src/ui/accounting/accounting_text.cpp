/*
 * Turns accounting values into display text: amounts without a currency, a dash for empty text,
 * ISO dates in day-first order, and account or reference type codes into translated labels. The
 * two label functions each scan a small static table of code and key pairs, translate at call time
 * and fall back to the stored code.
 */
#include "ui/accounting/accounting_text.h"

#include "modules/accounting/chart.h"
#include "modules/accounting/journal.h"
#include "utils/format/format.h"

#include <QDate>

namespace acct_ui {

// The empty second argument means no currency is added; trimming strips any whitespace at either
// end of the formatted figure.
QString amount(Money value) { return fmt_amount(value, QString()).trimmed(); }

QString or_dash(const QString& text) { return text.isEmpty() ? QStringLiteral("—") : text; }

QString shown_date(const QString& iso_date) {
    const QDate d = QDate::fromString(iso_date, Qt::ISODate);
    // "2024-05-03" becomes "03/05/2024"; an empty or unparseable string comes back unchanged.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : iso_date;
}

QString type_label(const QString& account_type) {
    // The pairs are built once, on the first call, but i18n::tr runs on every lookup, so the label
    // follows the current language.
    static const std::pair<const char*, const char*> labels[] = {
        {accounting::TYPE_ASSET, i18n::tr_key("acct.type_asset")},
        {accounting::TYPE_LIABILITY, i18n::tr_key("acct.type_liability")},
        {accounting::TYPE_EQUITY, i18n::tr_key("acct.type_equity")},
        {accounting::TYPE_REVENUE, i18n::tr_key("acct.type_revenue")},
        {accounting::TYPE_EXPENSE, i18n::tr_key("acct.type_expense")},
    };
    // The first matching code wins; an unknown code is shown as stored, and an empty one as "—"
    // through or_dash.
    for (const auto& [type, key] : labels)
        if (account_type == QLatin1String(type)) return i18n::tr(QString::fromLatin1(key));
    return or_dash(account_type);
}

QString reference_label(const QString& reference_type) {
    // Built once like the account table; the lookup below also ends in or_dash, so an empty
    // reference type shows "—".
    static const std::pair<const char*, const char*> labels[] = {
        {accounting::REF_SALE, i18n::tr_key("acct.sales")},
        {accounting::REF_RETURN, i18n::tr_key("acct.return")},
        {accounting::REF_PURCHASE, i18n::tr_key("acct.purchases")},
        {accounting::REF_MANUAL, i18n::tr_key("acct.manual")},
        {accounting::REF_VOID, i18n::tr_key("acct.void")},
        {accounting::REF_ACCOUNT_PAYMENT, i18n::tr_key("acct.account_payment")},
        {accounting::REF_DEBT, i18n::tr_key("acct.debt")},
        {accounting::REF_DEBT_PAYMENT, i18n::tr_key("acct.debt_payment")},
        {accounting::REF_DEBT_CANCEL, i18n::tr_key("acct.debt_cancel")},
    };
    for (const auto& [type, key] : labels)
        if (reference_type == QLatin1String(type)) return i18n::tr(QString::fromLatin1(key));
    return or_dash(reference_type);
}

}  // namespace acct_ui
