/*
 * Shared helpers for the sale document dialogs. figure turns a money or quantity value into
 * display text, and currency reads the shop setting. open_sale_dialog prepares a dialog and loads
 * the sale it is about, leaving a not-found notice when there is none.
 */
#include "ui/sale_docs/doc_common.h"

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "modules/pos/sale_queries.h"
#include "ui/pos/error_text.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/sizing.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace sale_docs {
namespace {

QString figure_of(qint64 units) {
    const Money m = Money::from_units(units);
    if (m.is_whole()) return m.text(0);
    // Three decimals, the whole part grouped by thousands.
    QString t = m.text(3);
    // The sign is taken off first so the grouping counts only digits; otherwise "-123.500" would
    // become "-,123.500".
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative) t.remove(0, 1);
    const int point = static_cast<int>(t.indexOf(QLatin1Char('.')));
    // Commas go in from the point leftwards, each at a lower index, so earlier positions stay
    // valid. For example, "1234567.500" has its point at 7, gets commas at 4 and then 1, and
    // becomes "1,234,567.500".
    for (int i = point - 3; i > 0; i -= 3) t.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + t : t;
}

}  // namespace

QString figure(Money amount) { return figure_of(amount.units()); }
// Quantity units go through Money::from_units, so quantities and amounts share one format.
QString figure(Qty quantity) { return figure_of(quantity.units()); }

QString currency() { return get_settings()->currency; }

std::optional<Sale> open_sale_dialog(QDialog* dialog, QVBoxLayout* column,
                                     const QString& object_name, const QString& title_key,
                                     QSize least, const QString& sale_uuid) {
    dialog->setObjectName(object_name);
    dialog->setWindowTitle(i18n::tr(title_key));
    dialog->setLayoutDirection(i18n::get_direction());
    dialog->setModal(true);
    ui::set_minimum_within_screen(dialog, least.width(), least.height());
    column->setContentsMargins(16, 14, 16, 14);
    std::optional<Sale> sale;
    try {
        sale = pos::get_sale(sale_uuid);
    } catch (const std::exception& e) {
        // A failed read is alerted and then handled like an unknown sale.
        ui::alert(dialog, pos_ui::error_text(e));
    }
    if (!sale) {
        auto* none = new QLabel(i18n::tr(QStringLiteral("common.invoice_not_found")), dialog);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none, 1);
    }
    return sale;
}

}  // namespace sale_docs
