#pragma once

// Writes an xlsx workbook, sheet after sheet and row after row, through
// libxlsxwriter.
//
//   spreadsheet::XlsxWriter out(path, u"Products"_s);
//   const int head = out.add_style({.bold = true, .color = 0xFFFFFF, .fill = 0x3B6FE8});
//   out.write_text(0, 0, u"Name"_s, head);
//   out.write_number(1, 0, 8.5);
//   out.close();                       // the file appears only now
//
// Rows are kept in temporary files, not in memory, so rows must be written in
// order (a row once left cannot be written again). The workbook is built in a
// temporary file beside the target and moved over it by close(): a failure
// leaves any earlier file of that name as it was. Every failure throws
// XlsxError with libxlsxwriter's explanation.

#include "modules/spreadsheet/xlsx_reader.h"

#include <QString>

#include <optional>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace spreadsheet {

struct CellStyle {
    bool bold = false;
    bool italic = false;
    std::optional<unsigned> color{};  // font colour, 0xRRGGBB
    std::optional<unsigned> fill{};   // solid fill, 0xRRGGBB
    bool centred = false;
};

class XlsxWriter {
public:
    XlsxWriter(const QString& path, const QString& sheet_name);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Starts another sheet after the current one; later writes go to it and
    // its rows start again from 0. The sheets before it cannot be written again.
    void add_sheet(const QString& sheet_name);

    // A style for the cells written with its number.
    int add_style(const CellStyle& style);
    void set_column_width(int column, double width);
    // Keeps the rows above `row` and the columns left of `column` in view.
    void freeze_panes(int row, int column);

    // Rows and columns from 0; style -1 for none. An empty text writes nothing.
    void write_text(int row, int column, const QString& text, int style = -1);
    void write_number(int row, int column, double value, int style = -1);

    // Finishes the workbook and moves it into place.
    void close();

private:
    lxw_format* style(int index) const;
    void check(int error, const char* what) const;

    QString path_;
    QString temp_path_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::vector<lxw_format*> styles_;
};

}  // namespace spreadsheet
