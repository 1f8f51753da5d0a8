#pragma once

// Printing a debt's statement and a list of debts: the paper is asked for
// (72 mm receipt or A4) when the receipt forms exist, the receipt form goes
// to the default receipt printer, the A4 form to the default report printer
// (or the one the system's dialog picks), and the outcome is told in one
// message box. Only the chosen form is built.

#include "modules/debts/debts.h"
#include "utils/printing/receipt_image.h"

#include <QList>
#include <QString>

class QWidget;

namespace debts_ui {

// The settings' store name, address and phone (the name "Davo" when unset or
// unreadable).
receipt::StoreInfo store_block();

void print_statement(QWidget* parent, const debts::Debt& debt,
                     const QList<debts::DebtPayment>& payments);
void print_debts_list(QWidget* parent, const QList<debts::Debt>& debts,
                      const debts::DebtSummary& summary, const QString& filter_note);

}  // namespace debts_ui
