#pragma once

// The reports as a workbook: the best sellers, their profit, the cashiers and
// every debt, one sheet each, for the owner's accountant.
//
//   const auto r = reports::export_workbook(path, from, to, std::nullopt, texts);
//   r.skipped;   // the sheets whose figures could not be read
//
// A sheet whose figures cannot be read is left out and the others are still
// written; the file appears only once it is complete (an earlier file of that
// name stays as it was on any failure). Texts are passed in already
// translated, so the work can run on any thread.

#include "modules/reports/reports.h"

#include <QStringList>

namespace reports {

struct ExportTexts {
    // Sheet names and their header rows.
    QString best_sellers;
    QStringList best_sellers_headers;  // product, quantity, revenue, cost, profit
    QString net_profit;
    QStringList net_profit_headers;  // product, revenue, cost, profit, margin %
    QString cashiers;
    QStringList cashiers_headers;  // cashier, sales, revenue, average, discounts
    QString debts;
    QStringList debts_headers;  // name, type, amount, paid, remaining, due, status
    QString customer;           // a receivable debt's type
    QString supplier;           // any other
};

struct ExportResult {
    QStringList written;  // sheet names, in order
    QStringList skipped;  // sheet names left out, each with its reason after ": "
};

// Throws AppError when no sheet could be read at all, XlsxError when the file
// cannot be written.
ExportResult export_workbook(const QString& path, const QString& date_from, const QString& date_to,
                             const Branch& branch_uuid, const ExportTexts& texts);

// A sheet name the format accepts: at most 31 characters, none of : \ / ? * [ ].
QString _sheet_name(const QString& name);

}  // namespace reports
