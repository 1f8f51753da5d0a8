#pragma once

// Importing a catalogue from a spreadsheet, row by row, with a result per row.
//
//   spreadsheet::ColumnMapping m{{u"name_ar"_s, u"Product"_s}, {u"price"_s, u"Price"_s}};
//   auto report = spreadsheet::import_products(path, m, {.progress = show});
//   // report.created, report.updated, report.skipped, report.errors, report.details
//
// Each row is created, updated (its barcode matches a product and updating is
// on), skipped (no Arabic name) or refused with its reason; a refused row
// writes nothing of itself and the next row follows. Categories named in the
// file are created once when missing. A matched product gets the values of
// the mapped columns only, and its stock at the branch is set to the row's
// quantity by one adjustment of the difference.
//
// Rows are written in batches, each one transaction, so a long file neither
// makes one commit per row nor holds the write lock for the whole file. A
// cancelled import stops at a row boundary, commits the rows done and says
// so in the report. Only a manager or an administrator may import.

#include "modules/spreadsheet/catalogue_sheet.h"

#include <QList>
#include <QString>

#include <atomic>

namespace spreadsheet {

inline constexpr char ROW_CREATED[] = "created";
inline constexpr char ROW_UPDATED[] = "updated";
inline constexpr char ROW_SKIPPED[] = "skipped";
inline constexpr char ROW_ERROR[] = "error";

struct ImportRowResult {
    int row_number = 0;  // the spreadsheet's own row number (headers are above)
    QString status;      // ROW_CREATED, ROW_UPDATED, ROW_SKIPPED, ROW_ERROR
    QString message;
    QString product_name;
};

struct ImportReport {
    int total_rows = 0;  // data rows in the file
    int created = 0;
    int updated = 0;
    int skipped = 0;
    int errors = 0;
    QList<ImportRowResult> details;  // the rows handled, in file order
    // Stopped by the user; the rows in `details` are committed, the rest untouched.
    bool cancelled = false;
};

struct ImportOptions {
    QString sheet{};  // empty: the first sheet
    bool update_existing = true;
    QString branch_uuid{};  // empty: the user's branch, else the main branch
    int batch_size = 500;   // rows per transaction
    ProgressFn progress{};  // (rows handled, data rows); reading the file reports (0, 0)
    const std::atomic_bool* cancel = nullptr;
};

// Refused before any row is written: the file-level refusals of
// read_excel_preview(), "يجب ربط حقل 'اسم المنتج' وحقل 'سعر البيع' على الأقل قبل
// الاستيراد" without both required fields, "العمود '<header>' غير موجود في الملف"
// for a header the file lacks, and a user below manager. A database failure
// part-way stops the import with a message saying how many rows were kept.
ImportReport import_products(const QString& path, const ColumnMapping& mapping,
                             const ImportOptions& options = {});

}  // namespace spreadsheet
