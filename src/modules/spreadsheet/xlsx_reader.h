#pragma once

// Reads the cell values of an xlsx workbook (the stored values, never the
// formulas): the sheet names, then one sheet's rows as they come.
//
//   spreadsheet::XlsxReader book(path);
//   book.read_sheet(book.sheet_names().first(), [](const spreadsheet::SheetRow& r) {
//       qDebug() << r.number << r.cells;   // 1-based row number, cells from column A
//       return true;                       // false stops the reading
//   });
//
// A cell value is a QVariant: null (empty), double (a number), QString (a
// text, shared or inline, a formula's text result or an error such as
// "#DIV/0!"), bool, or QDate / QDateTime for a number under a date format.
//
// The file comes from outside the shop, so nothing in it is trusted: the
// archive's entry count, every part's unpacked size (counted while reading,
// not taken from the archive's directory), the packing ratio, the rows,
// columns and cells a sheet may claim and the size of its texts are all
// capped, and anything beyond a cap, or any damage (truncated archive, XML
// that does not parse, a reference to a shared text that is not there), is
// refused with an XlsxError saying what was wrong. The <dimension> a sheet
// announces is never used to size anything.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <stdexcept>

namespace spreadsheet {

class XlsxError : public std::runtime_error {
public:
    explicit XlsxError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

struct XlsxLimits {
    qint64 max_file_bytes = qint64(256) << 20;
    quint64 max_entries = 10'000;
    // Unpacked sizes: a worksheet, the shared texts, any other part.
    quint64 max_sheet_bytes = quint64(1) << 30;
    quint64 max_shared_bytes = quint64(256) << 20;
    quint64 max_part_bytes = quint64(32) << 20;
    // Unpacked bytes per packed byte beyond which a part is a bomb, not a
    // spreadsheet (real sheets pack 5 to 30 times; parts under 1 MiB pass).
    quint64 max_ratio = 250;
    int max_rows = 1'048'576;  // what a spreadsheet program can hold
    int max_columns = 16'384;
    // Cell slots kept for the rows read (each row counts up to its last
    // column); a sheet claiming more is refused before anything is allocated.
    qint64 max_cells = 10'000'000;
    qint64 max_shared_strings = 5'000'000;
};

struct SheetRow {
    int number = 0;      // the sheet's own row number, from 1
    QVariantList cells;  // from column A up to the row's last value
};

class XlsxReader {
public:
    // Opens the archive and reads the workbook's sheet list. Throws XlsxError.
    explicit XlsxReader(const QString& path, const XlsxLimits& limits = {});
    ~XlsxReader();
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    // In workbook order.
    QStringList sheet_names() const;

    // Calls `on_row` for every row that holds at least one value, in file
    // order; rows wholly empty are left out, their numbers still count. The
    // callback returns false to stop early. Throws XlsxError for an unknown
    // sheet or a damaged or oversized one (after the rows before the fault
    // were delivered, so a caller keeps nothing until this returns).
    void read_sheet(const QString& sheet, const std::function<bool(const SheetRow&)>& on_row);

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

// A cell value as text: empty for null, numbers in their shortest form
// without exponent ("8", "1250.5", "4256843006109"), "TRUE"/"FALSE", dates as
// "yyyy-MM-dd" (with " HH:mm:ss" when they carry a time).
QString cell_text(const QVariant& value);

// Column letters to a 0-based index ("A" → 0, "AA" → 26); -1 when not letters.
int column_index(QStringView letters);

}  // namespace spreadsheet
