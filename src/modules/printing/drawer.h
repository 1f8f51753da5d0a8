#pragma once

// The cash drawer wired to a receipt printer: when it opens (after a sale that
// took cash, or by hand with an audit entry) and on which printer. Nothing
// here throws; each call answers (opened, error).

#include "core/records.h"
#include "modules/printing/print_result.h"

#include <QString>
#include <QVariantList>

namespace drawer {

// The payment method that counts as cash.
inline constexpr char CASH_METHOD[] = "cash";
// The error of open_manually when the user's role may not open the drawer.
inline constexpr char ROLE_DENIED[] = "role";
// The audit entry's description when no reason is given.
inline constexpr QStringView DEFAULT_REASON = u"فتح الدرج يدوياً / Cash drawer opened by hand";

// The `drawer_printer` setting; else the default receipt printer of the
// registry; else the `printer_name` setting. Possibly empty.
QString drawer_printer_name();

// True when any payment line's method is "cash".
bool sale_took_cash(const Sale& sale);
// The same for payment lines given as maps with the key "method".
bool sale_took_cash(const QVariantList& payments);

// After a committed sale: pulses the drawer when `drawer_open_on_cash` is on
// and the sale took cash. (false, "") when the drawer was not to open.
printing::PrintResult open_for_sale(const Sale& sale);

// By hand. When `drawer_manual_min_role` is set and the signed-in user is
// below it, (false, ROLE_DENIED) with no pulse and no entry; a set value that
// names no role demands an administrator, and nobody signed in is refused.
// Otherwise pulses and writes a "drawer_open" audit entry whatever the outcome.
printing::PrintResult open_manually(const QString& reason = QString());

// The pulse alone, for the settings screen's test button.
printing::PrintResult test();

// The level `drawer_manual_min_role` demands: 0 for an empty value, the
// role's level for a role name, the administrator's level for anything else.
int _required_level(const QString& min_role);

}  // namespace drawer
