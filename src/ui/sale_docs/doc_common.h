#pragma once

// What the sale documents share: figures as the returns dialog shows them,
// the currency, and the start of a dialog about one stored sale.

#include "core/money/money.h"
#include "core/records.h"

#include <QSize>
#include <QString>

#include <optional>

class QDialog;
class QVBoxLayout;

namespace sale_docs {

// A whole number without decimals ("3"), any other with thousands separators
// and three decimals ("1,234.500").
QString figure(Money amount);
QString figure(Qty quantity);

// The shop's currency setting.
QString currency();

// Sets up `dialog` (object name, title, direction, modal, its least size) and
// its column; then reads the sale. Without it (an unknown uuid, a failure
// that was shown) the column holds only the "invoice not found" notice.
std::optional<Sale> open_sale_dialog(QDialog* dialog, QVBoxLayout* column,
                                     const QString& object_name, const QString& title_key,
                                     QSize least, const QString& sale_uuid);

}  // namespace sale_docs
