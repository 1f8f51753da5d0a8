/*
 * Builds an xlsx file with libxlsxwriter in constant-memory mode, writing into a hidden temporary
 * file beside the target. close() renames that file over the target, so the target is either
 * replaced whole or left as it was. Cells go to the sheet added most recently. Styles are created
 * once as formats and then named by their index in styles_. Destroying the writer without close()
 * throws the temporary file away. In constant-memory mode libxlsxwriter expects rows to be written
 * in order.
 */
#include "modules/spreadsheet/xlsx_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <filesystem>
#include <system_error>

namespace spreadsheet {
namespace {

QByteArray native_name(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUtf8();  // libxlsxwriter opens UTF-8 names with the wide API there
#else
    return QFile::encodeName(path);
#endif
}

}  // namespace

// Creates the target folder if it is missing, then reserves a hidden temporary name beside the
// target.
XlsxWriter::XlsxWriter(const QString& path, const QString& sheet_name) : path_(path) {
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        throw XlsxError(QStringLiteral("cannot create the folder %1").arg(target.absolutePath()));
    // A name of our own beside the target, so the final move stays on one disk.
    QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.") +
                           target.completeBaseName() + QStringLiteral(".XXXXXX.xlsx"));
    // The reserved file must outlive the QTemporaryFile object. It is closed before libxlsxwriter
    // writes to the same name.
    reserve.setAutoRemove(false);
    if (!reserve.open())
        throw XlsxError(QStringLiteral("cannot write in %1: %2")
                            .arg(target.absolutePath(), reserve.errorString()));
    temp_path_ = reserve.fileName();
    reserve.close();

    const QByteArray name = native_name(temp_path_);
    // Constant-memory mode keeps its row data in temporary files, which go in the system temp
    // folder.
    const QByteArray tmpdir = native_name(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    book_ = workbook_new_opt(name.constData(), &options);
    if (!book_) {
        QFile::remove(temp_path_);
        throw XlsxError(QStringLiteral("cannot start the workbook %1").arg(path));
    }
    // A workbook always has this first sheet, so write calls work right after construction.
    sheet_ = workbook_add_worksheet(book_, sheet_name.toUtf8().constData());
    if (!sheet_) {
        workbook_close(book_);
        book_ = nullptr;
        QFile::remove(temp_path_);
        throw XlsxError(QStringLiteral("cannot add the sheet \"%1\"").arg(sheet_name));
    }
}

XlsxWriter::~XlsxWriter() {
    if (book_) {
        // Not closed: the half-built file is dropped, the target left alone.
        workbook_close(book_);
        QFile::remove(temp_path_);
    }
}

// Later writes go to the new sheet; there is no way back to an earlier one.
void XlsxWriter::add_sheet(const QString& sheet_name) {
    lxw_worksheet* sheet = workbook_add_worksheet(book_, sheet_name.toUtf8().constData());
    if (!sheet) throw XlsxError(QStringLiteral("cannot add the sheet \"%1\"").arg(sheet_name));
    sheet_ = sheet;
}

// The format belongs to the workbook. The returned index is its 0-based position in styles_ and
// stays valid for the writer's whole life, across sheets.
int XlsxWriter::add_style(const CellStyle& s) {
    lxw_format* f = workbook_add_format(book_);
    if (!f) throw XlsxError(QStringLiteral("cannot add a cell style"));
    if (s.bold) format_set_bold(f);
    if (s.italic) format_set_italic(f);
    if (s.color) format_set_font_color(f, *s.color);
    if (s.fill) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, *s.fill);
    }
    if (s.centred) format_set_align(f, LXW_ALIGN_CENTER);
    styles_.push_back(f);
    return static_cast<int>(styles_.size()) - 1;
}

// An unknown index, such as -1, gives nullptr, which libxlsxwriter takes as the default format.
lxw_format* XlsxWriter::style(int index) const {
    return index >= 0 && index < static_cast<int>(styles_.size()) ? styles_[index] : nullptr;
}

// Turns a libxlsxwriter error code into an XlsxError headed by what.
void XlsxWriter::check(int error, const char* what) const {
    if (error != LXW_NO_ERROR)
        throw XlsxError(QStringLiteral("%1: %2").arg(
            QLatin1String(what), QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error)))));
}

void XlsxWriter::set_column_width(int column, double width) {
    check(worksheet_set_column(sheet_, static_cast<lxw_col_t>(column),
                               static_cast<lxw_col_t>(column), width, nullptr),
          "column width");
}

void XlsxWriter::freeze_panes(int row, int column) {
    worksheet_freeze_panes(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column));
}

// Empty text writes nothing, so the cell stays blank rather than holding an empty string.
void XlsxWriter::write_text(int row, int column, const QString& text, int style_index) {
    if (text.isEmpty()) return;
    check(
        worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                               text.toUtf8().constData(), style(style_index)),
        "text cell");
}

void XlsxWriter::write_number(int row, int column, double value, int style_index) {
    check(worksheet_write_number(sheet_, static_cast<lxw_row_t>(row),
                                 static_cast<lxw_col_t>(column), value, style(style_index)),
          "number cell");
}

// A second call does nothing. book_ is cleared before rc is checked, so the destructor never
// closes the workbook a second time.
void XlsxWriter::close() {
    if (!book_) return;
    const lxw_error rc = workbook_close(book_);
    book_ = nullptr;
    if (rc != LXW_NO_ERROR) {
        QFile::remove(temp_path_);
        throw XlsxError(
            QStringLiteral("cannot write %1: %2").arg(path_, QString::fromUtf8(lxw_strerror(rc))));
    }
    std::error_code ec;
    // The rename replaces an existing target. UTF-16 paths keep non-ASCII names intact on every
    // platform.
    std::filesystem::rename(std::filesystem::path(temp_path_.toStdU16String()),
                            std::filesystem::path(path_.toStdU16String()), ec);
    if (ec) {
        QFile::remove(temp_path_);
        throw XlsxError(QStringLiteral("cannot write %1: %2")
                            .arg(path_, QString::fromLocal8Bit(ec.message().c_str())));
    }
}

}  // namespace spreadsheet
