#pragma once

// How the debt and customer screens write numbers and debt statuses.

#include "core/money/money.h"

#include <QString>

namespace debts_ui {

// "1,234,567.5" from "1234567.5": commas between thousands of the whole part.
QString grouped(const QString& plain);
// A whole amount without decimals ("1,250"), any other with up to three,
// trailing zeros dropped ("1,250.5").
QString num(Money amount);
// Points: a whole number as such ("1,250"), any other with two decimals ("12.50").
QString points_text(Qty points);
// The currency as the screens show it.
QString currency();

struct StatusLook {
    QString label;
    QString colour;  // "#rrggbb"
};
// The label and colour of a debt status; an unknown status as its own text in grey.
StatusLook status_look(const QString& status);

}  // namespace debts_ui
