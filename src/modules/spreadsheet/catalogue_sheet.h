#pragma once

// The catalogue as a spreadsheet: the fields an import can fill, reading a
// file's headers and rows, and the first guess of which column is which.
//
//   auto p = spreadsheet::read_excel_preview(path);          // headers, 8 rows, count
//   auto mapping = spreadsheet::guess_mapping(p.headers);    // field → header
//   auto report = spreadsheet::import_products(path, mapping); // catalogue_import.h
//
// A header is its cell's text trimmed, or "عمود N" (N counted from 1) for an
// empty header cell, so a column chosen under that name is found again.

#include "modules/spreadsheet/xlsx_reader.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

namespace spreadsheet {

struct ImportableField {
    const char* key;    // name_ar, price, …
    const char* label;  // what the mapping step shows (Arabic)
    bool required;
};

inline constexpr std::array<ImportableField, 10> IMPORTABLE_FIELDS{{
    {"name_ar", "اسم المنتج (عربي)", true},
    {"name_en", "اسم المنتج (إنجليزي)", false},
    {"barcode", "الباركود", false},
    {"sku", "رمز المنتج (SKU)", false},
    {"category", "الفئة / الصنف", false},
    {"price", "سعر البيع", true},
    {"cost", "سعر التكلفة", false},
    {"stock", "الكمية الحالية بالمخزون", false},
    {"low_stock_alert", "حد تنبيه المخزون المنخفض", false},
    {"base_unit", "وحدة البيع (قطعة/كيلو/لتر..)", false},
}};

// Field key → the header of the column it is read from; unmapped fields are absent.
using ColumnMapping = QHash<QString, QString>;

// Called now and then with the work done and the whole (total 0: not known yet).
using ProgressFn = std::function<void(qint64 done, qint64 total)>;

struct SheetPreview {
    QStringList sheet_names;
    QString active_sheet;
    QStringList headers;
    QList<QStringList> preview_rows;  // cell texts, empty for empty cells
    int total_rows = 0;               // data rows (rows below the headers holding a value)
};

// Refusals: "الملف غير موجود: <path>", "تعذّر فتح الملف. تأكد أنه ملف Excel صالح
// (.xlsx). التفاصيل: <what was wrong>", "الملف فارغ — لا توجد بيانات", and an
// unknown sheet name.
SheetPreview read_excel_preview(const QString& path, const QString& sheet = QString(),
                                int preview_rows = 8);

struct SheetRows {
    QStringList headers;
    QList<SheetRow> rows;  // data rows with their own row numbers, raw cell values
};
// Every data row of the sheet (the first sheet when none is named). `cancel`
// stops the reading; the rows are then those read so far.
SheetRows read_all_rows(const QString& path, const QString& sheet = QString(),
                        const std::atomic_bool* cancel = nullptr);

// For each field, the first header (in file order) whose lower-cased text
// holds one of the field's keywords (English and the current language's).
ColumnMapping guess_mapping(const QStringList& headers);

// A cell as text, trimmed; empty for an empty cell.
QString clean_text(const QVariant& cell);
// A cell as a number: a number cell as it is; a text with its thousands
// commas dropped, read as a decimal; nullopt when empty or not a number.
std::optional<QString> clean_number(const QVariant& cell);

}  // namespace spreadsheet
