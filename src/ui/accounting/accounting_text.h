#pragma once

// How the accounting screen and its dialogs write their figures and labels.

#include "core/i18n/i18n.h"
#include "core/money/money.h"

#include <QString>

namespace acct_ui {

inline QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// "1,250.500": three decimals with thousands separators, no currency.
QString amount(Money value);

QString or_dash(const QString& text);

// "yyyy-MM-dd" as "dd/MM/yyyy"; other text as it is.
QString shown_date(const QString& iso_date);

// An account type ("asset", ...) in the current language.
QString type_label(const QString& account_type);

// What an entry refers to ("sale", "manual", ...) in the current language;
// an unknown type as it is, none as "—".
QString reference_label(const QString& reference_type);

}  // namespace acct_ui
