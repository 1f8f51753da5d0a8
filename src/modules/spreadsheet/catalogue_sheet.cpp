/*
 * Reads an xlsx sheet into headers and rows through XlsxReader, guesses which column serves which
 * catalogue field, and normalises cell values. with_book wraps every read, so a missing file or an
 * XlsxError becomes an AppError for the user. Both readers treat the first row the reader delivers
 * as the headers and the rest as data, and refuse a sheet that delivers no row. clean_text and
 * clean_number are the cell normalisers the import relies on.
 */
#include "modules/spreadsheet/catalogue_sheet.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"

#include <QFileInfo>
#include <QSet>

namespace spreadsheet {
namespace {

QString msg_cannot_open(const QString& details) {
    return QStringLiteral("تعذّر فتح الملف. تأكد أنه ملف Excel صالح (.xlsx). التفاصيل: ") + details;
}

void require_file(const QString& path) {
    if (!QFileInfo(path).isFile()) throw AppError(QStringLiteral("الملف غير موجود: ") + path);
}

QString choose_sheet(const XlsxReader& book, const QString& sheet) {
    const QStringList names = book.sheet_names();
    // With no sheet named, the first sheet in the workbook's order is used.
    if (sheet.isEmpty()) return names.first();
    if (!names.contains(sheet))
        throw AppError(
            QStringLiteral("الورقة غير موجودة في الملف: %1 / No sheet named %1").arg(sheet));
    return sheet;
}

QStringList header_names(const SheetRow& row) {
    QStringList out;
    for (qsizetype i = 0; i < row.cells.size(); ++i) {
        const QString text = clean_text(row.cells.at(i));
        // An empty header cell is named by its position: an empty third cell becomes "عمود 3".
        out << (text.isEmpty() ? QStringLiteral("عمود %1").arg(i + 1) : text);
    }
    return out;
}

QString empty_sheet() { return QStringLiteral("الملف فارغ — لا توجد بيانات"); }

// Runs `read` on an open workbook, turning every reading failure into the
// message a user reads.
template <typename F>
auto with_book(const QString& path, F&& read) {
    require_file(path);
    try {
        XlsxReader book(path);
        return read(book);
    } catch (const XlsxError& e) {
        // Only XlsxError is translated here; an AppError thrown inside `read` passes through
        // unchanged.
        throw AppError(msg_cannot_open(e.message()));
    }
}

// Arabic-Indic digits and separators as ASCII, so "١٬٢٥٠٫٥" reads as 1250.5.
QString western_digits(QString s) {
    for (QChar& ch : s) {
        const char16_t u = ch.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            ch = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            ch = QChar(u'0' + (u - 0x06F0));
        else if (u == 0x066B)
            ch = QLatin1Char('.');
        else if (u == 0x066C)
            ch = QLatin1Char(',');
    }
    return s;
}

}  // namespace

SheetPreview read_excel_preview(const QString& path, const QString& sheet, int preview_rows) {
    return with_book(path, [&](XlsxReader& book) {
        SheetPreview p;
        p.sheet_names = book.sheet_names();
        p.active_sheet = choose_sheet(book, sheet);
        bool have_headers = false;
        book.read_sheet(p.active_sheet, [&](const SheetRow& row) {
            // The first row delivered is the header row; returning true keeps the reader going.
            if (!have_headers) {
                p.headers = header_names(row);
                have_headers = true;
                return true;
            }
            // Every data row is counted, but only the first preview_rows are kept, each cut or
            // padded to the header count.
            ++p.total_rows;
            if (p.preview_rows.size() < preview_rows) {
                QStringList texts;
                for (qsizetype i = 0; i < p.headers.size(); ++i)
                    texts << (i < row.cells.size() ? clean_text(row.cells.at(i)) : QString());
                p.preview_rows << texts;
            }
            return true;
        });
        if (!have_headers) throw AppError(empty_sheet());
        return p;
    });
}

SheetRows read_all_rows(const QString& path, const QString& sheet, const std::atomic_bool* cancel) {
    return with_book(path, [&](XlsxReader& book) {
        SheetRows out;
        bool have_headers = false;
        book.read_sheet(choose_sheet(book, sheet), [&](const SheetRow& row) {
            if (!have_headers) {
                out.headers = header_names(row);
                have_headers = true;
            } else {
                out.rows << row;
            }
            // Returning false stops read_sheet as soon as cancel is set, keeping the rows already
            // read.
            return !(cancel && cancel->load());
        });
        if (!have_headers) throw AppError(empty_sheet());
        return out;
    });
}

ColumnMapping guess_mapping(const QStringList& headers) {
    struct Keywords {
        const char* field;
        std::vector<const char*> words;
        std::vector<const char*> keys;
    };
    // Fields claim columns in this table's order, so an earlier field wins a header matched by
    // both.
    const std::vector<Keywords> table{
        {"name_ar",
         {"name", "item", "product"},
         {i18n::tr_key("impexp.kw_name"), i18n::tr_key("impexp.kw_item"),
          i18n::tr_key("common.product_indef")}},
        {"name_en", {"english", "name_en"}, {i18n::tr_key("impexp.kw_english")}},
        {"barcode",
         {"barcode"},
         {i18n::tr_key("impexp.kw_barcode"), i18n::tr_key("impexp.kw_bar_code")}},
        {"sku", {"sku", "code"}, {i18n::tr_key("impexp.kw_code")}},
        {"category",
         {"category", "group"},
         {i18n::tr_key("impexp.kw_category"), i18n::tr_key("impexp.kw_item"),
          i18n::tr_key("impexp.kw_section")}},
        {"price",
         {"price", "sell"},
         {i18n::tr_key("impexp.kw_price"), i18n::tr_key("impexp.kw_sell")}},
        {"cost", {"cost", "buy"}, {i18n::tr_key("impexp.kw_cost"), i18n::tr_key("impexp.kw_buy")}},
        {"stock",
         {"stock", "qty", "quantity"},
         {i18n::tr_key("impexp.kw_qty"), i18n::tr_key("impexp.kw_stock")}},
        {"low_stock_alert", {"alert", "min"}, {i18n::tr_key("impexp.kw_limit")}},
        {"base_unit", {"unit"}, {i18n::tr_key("impexp.kw_unit")}},
    };
    QStringList lowered;
    for (const QString& h : headers) lowered << h.toLower();
    ColumnMapping out;
    QSet<int> taken;
    for (const Keywords& k : table) {
        QStringList words;
        for (const char* w : k.words) words << QString::fromLatin1(w);
        for (const char* key : k.keys) {
            // Translated keywords are lowered like the headers; an empty translation is left out.
            const QString word = i18n::tr(QString::fromLatin1(key)).trimmed().toLower();
            // A key without a translation comes back as itself; it must not match.
            if (!word.isEmpty() && word != QLatin1String(key)) words << word;
        }
        // A column already given to an earlier field is passed over, so
        // "Barcode" does not also become the SKU ("code") column.
        for (int i = 0; i < lowered.size(); ++i) {
            if (taken.contains(i)) continue;
            // A keyword matches anywhere within a header: "Selling Price" matches both "sell" and
            // "price".
            const bool hit = std::any_of(words.cbegin(), words.cend(), [&](const QString& w) {
                return lowered.at(i).contains(w);
            });
            if (hit) {
                out.insert(QString::fromLatin1(k.field), headers.at(i));
                taken.insert(i);
                break;
            }
        }
    }
    return out;
}

QString clean_text(const QVariant& cell) { return cell_text(cell).trimmed(); }

std::optional<QString> clean_number(const QVariant& cell) {
    if (cell.isNull()) return std::nullopt;
    // A number cell comes back as its cell text, without the comma and digit handling below.
    if (cell.typeId() == QMetaType::Double) return cell_text(cell);
    // Any other type returns nullopt, which number() in the import turns into a refusal.
    if (cell.typeId() != QMetaType::QString) return std::nullopt;  // a date or a truth value
    QString t = western_digits(cell.toString());
    // Commas are dropped after the digits are converted, so "١٬٢٥٠" becomes "1,250" and then
    // "1250".
    t.remove(QLatin1Char(','));
    t = t.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    // The double is only a check; the text is returned, and the caller parses it into its own
    // type.
    t.toDouble(&ok);
    if (!ok) return std::nullopt;
    return t;
}

}  // namespace spreadsheet
