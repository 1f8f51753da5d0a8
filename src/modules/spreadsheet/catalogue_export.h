#pragma once

// The catalogue written to a spreadsheet, and the blank template a shop fills
// in to import its own.
//
//   int n = *spreadsheet::export_products(path);   // one row per product
//   spreadsheet::export_template(path);            // headers and one example row
//
// The export's columns are the ones the import guesses back, so a file
// written here and read back with updating on changes nothing.

#include "modules/spreadsheet/catalogue_sheet.h"

#include <QString>

#include <atomic>
#include <optional>

namespace spreadsheet {

struct ExportOptions {
    QString branch_uuid{};  // whose stock; empty: the user's branch, else the main branch
    ProgressFn progress{};  // (products written, products to write)
    const std::atomic_bool* cancel = nullptr;
};

// Products not deleted (inactive ones too), by Arabic name, each with its
// stock at the branch; the folder is created when missing. Returns how many
// were written, or nullopt when cancelled (no file is then left behind and an
// earlier file of that name stays as it was). Only a manager or an
// administrator may export.
std::optional<int> export_products(const QString& path, const ExportOptions& options = {});

// The headers (the required ones starred), one example row and the note on
// required fields.
void export_template(const QString& path);

}  // namespace spreadsheet
