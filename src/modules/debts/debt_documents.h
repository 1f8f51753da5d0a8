#pragma once

// Printed debt documents: one debt's statement with its payments, and a list
// of debts with the summary. The A4 forms are HTML for Qt's rich text (laid
// out right to left, in Arabic, for the shop's customers and suppliers);
// every text from the shop's data is escaped, so a name can never become
// markup.
//
//   const QString html = debts::build_debt_statement_html(debt, payments, store);
//
// The 72 mm thermal forms are pictures drawn by the receipt printing; that
// part installs them with set_thermal_builders(), and until it has, only the
// A4 forms exist (thermal_builders() answers empty functions).

#include "modules/debts/debts.h"
#include "utils/printing/receipt_image.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace debts {

// "كشف حساب — دين على عميل" for a receivable debt, else "كشف حساب — دين لمورد".
QString debt_title(const Debt& debt);
// The Arabic label of a payment method or a status; an unknown code as it stands.
QString method_label_ar(const QString& method);
QString status_label_ar(const QString& status);
// "عميل" for a receivable debt, else "مورد".
QString kind_label_ar(const QString& debt_type);

// The local time now as "dd/MM/yyyy  HH:mm".
QString print_time_now();

// `printed_at` empty: now.
QString build_debt_statement_html(const Debt& debt, const QList<DebtPayment>& payments,
                                  const receipt::StoreInfo& store,
                                  const QString& printed_at = QString());
QString build_debts_report_html(const QList<Debt>& debts, const std::optional<DebtSummary>& summary,
                                const QString& filter_note, const receipt::StoreInfo& store,
                                const QString& printed_at = QString());

struct ThermalBuilders {
    std::function<QImage(const Debt&, const QList<DebtPayment>&, const receipt::StoreInfo&)>
        statement;
    std::function<QImage(const QList<Debt>&, const std::optional<DebtSummary>&,
                         const QString& filter_note, const receipt::StoreInfo&)>
        list;
    bool available() const { return statement && list; }
};
void set_thermal_builders(ThermalBuilders builders);
const ThermalBuilders& thermal_builders();

}  // namespace debts
