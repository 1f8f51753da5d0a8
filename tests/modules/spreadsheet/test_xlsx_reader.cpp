// The xlsx reader: the values of a well-formed workbook, and broken or
// hostile files refused with a message before anything is imported.

#include "modules/spreadsheet/sheet_files.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "modules/spreadsheet/catalogue_import.h"
#include "modules/spreadsheet/xlsx_reader.h"
#include "support/people.h"

#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using namespace sheettest;
using spreadsheet::SheetRow;

// Collects every row of one sheet. An empty sheet name means the first sheet, and the callback
// returns true on each row, so reading goes on to the end.
QList<SheetRow> rows_of(const QString& path, const QString& sheet = QString(),
                        const spreadsheet::XlsxLimits& limits = {}) {
    spreadsheet::XlsxReader book(path, limits);
    QList<SheetRow> out;
    book.read_sheet(sheet.isEmpty() ? book.sheet_names().first() : sheet, [&](const SheetRow& r) {
        out << r;
        return true;
    });
    return out;
}

class XlsxReaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(XlsxReaderTest, ReadsEveryKindOfCellFromTheFirstSheet) {
    // Shared text 0 is plain, 1 is rich text in two runs plus a phonetic rPh part, and 2 keeps its
    // spaces through xml:space="preserve".
    const QByteArray shared = shared_xml(
        "<si><t>Tea</t></si>"
        "<si><r><t>Green </t></r><r><rPr><b/></rPr><t>Tea</t></r><rPh><t>xx</t></rPh></si>"
        "<si><t xml:space=\"preserve\">  شاي أخضر </t></si>");
    // The dimension element claims the whole grid, but the rows read are only those present.
    const QByteArray first = sheet_xml(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>1250.5</v></c>"
        "<c r=\"C2\" t=\"inlineStr\"><is><t>inline</t></is></c><c r=\"D2\" t=\"b\"><v>1</v></c>"
        "<c r=\"E2\" t=\"str\"><f>A1&amp;\"\"</f><v>from formula</v></c>"
        "<c r=\"F2\" t=\"e\"><v>#DIV/0!</v></c><c r=\"G2\"/></row>"
        "<row r=\"3\"><c r=\"A3\"/><c r=\"B3\" t=\"inlineStr\"/></row>"  // nothing in it
        "<row r=\"5\"><c r=\"A5\" s=\"1\"><v>45292</v></c><c r=\"B5\" s=\"2\"><v>45292.5</v></c>"
        "<c r=\"C5\" s=\"3\"><v>7</v></c><c r=\"D5\"><v>4256843006109</v></c></row>"
        "<row><c><v>1</v></c><c><v>2</v></c></row>",  // no references: row 6, A and B
        "<dimension ref=\"A1:XFD1048576\"/>");
    const QByteArray second = sheet_xml("<row r=\"1\"><c r=\"A1\"><v>99</v></c></row>");
    const QString path = file("good.xlsx");
    write_zip(path,
              book({first, second}, shared, {QStringLiteral("Items"), QStringLiteral("Other")}));

    spreadsheet::XlsxReader reader(path);
    EXPECT_EQ(reader.sheet_names(),
              (QStringList{QStringLiteral("Items"), QStringLiteral("Other")}));
    const QList<SheetRow> rows = rows_of(path);
    // Row 3 has only empty cells, so it is dropped; the sheet has no row 4 at all.
    ASSERT_EQ(rows.size(), 4);  // the empty row 3 is left out
    EXPECT_EQ(rows[0].number, 1);
    // B1 is absent, so the middle cell is a null QVariant; the rich-text runs join as "Green Tea",
    // without the phonetic text.
    EXPECT_EQ(rows[0].cells,
              (QVariantList{QStringLiteral("Tea"), QVariant(), QStringLiteral("Green Tea")}));
    // The formula cell gives its cached value and the error cell its text, and the empty G2 at the
    // end adds no cell.
    EXPECT_EQ(rows[1].cells,
              (QVariantList{QStringLiteral("  شاي أخضر "), 1250.5, QStringLiteral("inline"), true,
                            QStringLiteral("from formula"), QStringLiteral("#DIV/0!")}));
    EXPECT_EQ(rows[2].number, 5);
    // Style 1 uses date format 14, so serial 45292 comes back as a QDate; style 2 also shows time,
    // so 45292.5 reads as noon UTC of that day.
    EXPECT_EQ(rows[2].cells[0], QVariant(QDate(2024, 1, 1)));
    EXPECT_EQ(rows[2].cells[1].toDateTime(),
              QDateTime(QDate(2024, 1, 1), QTime(12, 0), QTimeZone::utc()));
    // Style 3's format has "d" only inside quotes, so 7 stays a number.
    EXPECT_EQ(rows[2].cells[2], QVariant(7.0));  // a quoted "d" makes no date
    // A thirteen-digit number reads back in full as text, not in exponent form.
    EXPECT_EQ(spreadsheet::cell_text(rows[2].cells[3]), QStringLiteral("4256843006109"));
    // The row without an r follows row 5, so it is numbered 6, and its cells without references
    // fill A and B.
    EXPECT_EQ(rows[3].number, 6);
    EXPECT_EQ(rows[3].cells, (QVariantList{1.0, 2.0}));

    EXPECT_EQ(rows_of(path, QStringLiteral("Other"))[0].cells, QVariantList{99.0});
}

TEST_F(XlsxReaderTest, CellTextAndColumnLetters) {
    const struct {
        QVariant value;
        const char* text;
    } cases[] = {{QVariant(), ""},
                 {8.0, "8"},
                 {1250.5, "1250.5"},
                 {0.1, "0.1"},
                 {-3.25, "-3.25"},
                 {true, "TRUE"},
                 {QDate(2024, 2, 29), "2024-02-29"},
                 {QStringLiteral("x"), "x"}};
    // cell_text writes whole numbers without ".0", other numbers without rounding noise, booleans
    // as TRUE and dates as yyyy-MM-dd.
    for (const auto& c : cases)
        EXPECT_EQ(spreadsheet::cell_text(c.value), QString::fromUtf8(c.text)) << c.text;
    // Letters count in base 26 with A = 1, then one is taken away: "AA" is 1×26 + 1 − 1 = 26, and
    // "XFD" is (24×26 + 6)×26 + 4 − 1 = 16383. Any digit gives −1.
    EXPECT_EQ(spreadsheet::column_index(u"A"), 0);
    EXPECT_EQ(spreadsheet::column_index(u"Z"), 25);
    EXPECT_EQ(spreadsheet::column_index(u"AA"), 26);
    EXPECT_EQ(spreadsheet::column_index(u"XFD"), 16383);
    EXPECT_EQ(spreadsheet::column_index(u"A1"), -1);
}

TEST_F(XlsxReaderTest, LimitsAreCountedOnTheDataNotTheArchivesClaims) {
    // An honest sheet larger than a lowered cap, and one packed like a bomb.
    QByteArray rows;
    // Each row is about forty bytes of XML, so the sheet unpacks to several hundred kilobytes
    // while packing small.
    for (int i = 1; i <= 20000; ++i)
        rows += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"A" + QByteArray::number(i) +
                "\"><v>" + QByteArray::number(i * 7) + "</v></c></row>";
    const QString big = file("big.xlsx");
    write_zip(big, book({sheet_xml(rows)}));
    EXPECT_EQ(rows_of(big).size(), 20000);
    spreadsheet::XlsxLimits small;
    // A cap well below the sheet's unpacked size: the reader must refuse based on what it actually
    // unpacks, not on sizes the archive states.
    small.max_sheet_bytes = 100'000;
    try {
        rows_of(big, QString(), small);
        FAIL() << "a sheet above the cap was read";
    } catch (const spreadsheet::XlsxError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("unpacks to more than"))) << e.what();
    }
}

// ------------------------------------------------------ broken files ----

struct Broken {
    const char* what;
    std::function<void(const QString& path)> make;
    const char* says;  // a piece of the reason given
};

// Both rows use inline strings only, so no shared texts part is needed.
QByteArray good_sheet() {
    return sheet_xml(
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>name</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>price</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Tea</t></is></c><c "
        "r=\"B2\"><v>2</v></c></row>");
}

// Headers read from the shared texts, so those are read too.
QByteArray shared_sheet() {
    return sheet_xml(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\">"
        "<is><t>price</t></is></c></row>");
}

// Builds a good workbook and returns its raw bytes, which some cases then cut short.
QByteArray good_file_bytes(const QString& dir) {
    const QString path = dir + QStringLiteral("/source.xlsx");
    write_zip(path, book({good_sheet()}));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// Each row has one cell in XFD, the last column, so it spans 16384 columns while holding one
// value; 700 rows claim 700 × 16384 = 11,468,800 cells.
QByteArray cells_at_last_column(int rows) {
    QByteArray out;
    for (int i = 1; i <= rows; ++i)
        out += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"XFD" + QByteArray::number(i) +
               "\"><v>1</v></c></row>";
    return out;
}

class BrokenFileTest : public testsupport::PeopleTest {};

TEST_F(BrokenFileTest, EachIsRefusedWithItsReasonAndNothingIsImported) {
    testsupport::login_as(QStringLiteral("manager"));
    QTemporaryDir dir;
    const QByteArray good = good_file_bytes(dir.path());
    const QString sheet1 = QStringLiteral("xl/worksheets/sheet1.xml");
    const QString shared = QStringLiteral("xl/sharedStrings.xml");
    // Each case gives a name, a way to write the bad file and a fragment the message must contain.
    const std::vector<Broken> cases{
        {"an empty file", [&](const QString& p) { write_bytes(p, QByteArray()); }, "archive"},
        {"not a zip at all", [&](const QString& p) { write_bytes(p, "name,price\nTea,2\n"); },
         "archive"},
        {"a zip cut in half", [&](const QString& p) { write_bytes(p, good.left(good.size() / 2)); },
         "archive"},
        {"a zip whose last bytes are gone",
         [&](const QString& p) { write_bytes(p, good.left(good.size() - 10)); }, "archive"},
        {"no workbook part",
         [&](const QString& p) {
             // Without the workbook part, the package relation points at nothing.
             write_zip(p, without(book({good_sheet()}), QStringLiteral("xl/workbook.xml")));
         },
         "missing"},
        {"a workbook without sheets",
         [&](const QString& p) {
             // workbook_xml({}) writes a sheets element holding no sheet.
             write_zip(p, replaced(book({good_sheet()}), QStringLiteral("xl/workbook.xml"),
                                   workbook_xml({})));
         },
         "no sheet"},
        {"the sheet part missing",
         [&](const QString& p) { write_zip(p, without(book({good_sheet()}), sheet1)); }, "missing"},
        {"shared texts used but absent",
         [&](const QString& p) {
             // Both cells refer to shared texts, but book gets no shared part.
             write_zip(p, book({sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                          "<c r=\"B1\" t=\"s\"><v>1</v></c></row>")}));
         },
         "no shared texts"},
        {"a shared text beyond the list",
         [&](const QString& p) {
             // Index 7 in a list with one entry.
             write_zip(p, book({sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                          "<c r=\"B1\" t=\"s\"><v>7</v></c></row>")},
                               shared_xml("<si><t>name</t></si>")));
         },
         "does not exist"},
        {"a negative shared text",
         [&](const QString& p) {
             write_zip(p, book({sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>-1</v></c></row>")},
                               shared_xml("<si><t>name</t></si>")));
         },
         "does not exist"},
        {"bad XML in the sheet",
         [&](const QString& p) {
             write_zip(p, replaced(book({good_sheet()}), sheet1,
                                   "<worksheet><sheetData><row r=\"1\"><c r=\"A1\">"));
         },
         "not valid XML"},
        {"mismatched tags in the shared texts",
         [&](const QString& p) {
             // Raw bytes, not shared_xml, so the </si> before </t> reaches the parser as written.
             write_zip(p, book({shared_sheet()}, "<sst><si><t>x</si></t></sst>"));
         },
         "not valid XML"},
        {"bad XML in the workbook",
         [&](const QString& p) {
             write_zip(p, replaced(book({good_sheet()}), QStringLiteral("xl/workbook.xml"),
                                   "<workbook><sheets><sheet name=\"a\" r:id=\"rId1\""));
         },
         "not valid XML"},
        {"an entity bomb",
         [&](const QString& p) {
             QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"aaaaaaaaaa\">";
             // Each entity from b to k is ten references to the one before, so a holds 10
             // characters, b 100, and k, used in the shared text, would expand to 10^11.
             for (char e = 'b'; e <= 'k'; ++e)
                 dtd += QByteArray("<!ENTITY ") + e + " \"" +
                        QByteArray(10, '&').replace("&", QByteArray("&") + char(e - 1) + ";") +
                        "\">";
             write_zip(p, book({shared_sheet()}, dtd + "]><sst><si><t>&k;</t></si></sst>"));
         },
         "XML"},
        {"a row number past the last row",
         [&](const QString& p) {
             // 99999999 is above the 1048576 rows a sheet can have.
             write_zip(p, book({sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                          "<row r=\"99999999\"><c r=\"A9\"><v>1</v></c></row>")}));
         },
         "row number"},
        {"a row number that is no number",
         [&](const QString& p) {
             write_zip(p, book({sheet_xml("<row r=\"x1\"><c><v>1</v></c></row>")}));
         },
         "row number"},
        {"a cell past the last column",
         [&](const QString& p) {
             // XFE is one column past XFD.
             write_zip(p, book({sheet_xml("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")}));
         },
         "last column"},
        {"a cell reference that is no reference",
         [&](const QString& p) {
             // Four letters are more than a column reference can have.
             write_zip(p, book({sheet_xml("<row r=\"1\"><c r=\"AAAA1\"><v>1</v></c></row>")}));
         },
         "not valid"},
        {"rows claiming sixteen thousand columns each",
         [&](const QString& p) { write_zip(p, book({sheet_xml(cells_at_last_column(700))})); },
         "cells"},
        {"a zip bomb in the sheet",
         [&](const QString& p) {
             // 64 << 20 gives 64 MiB of spaces, which packs into a small entry.
             write_zip(p, replaced(book({good_sheet()}), sheet1,
                                   sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                             QByteArray(64 << 20, ' ') + "</t></is></c></row>")));
         },
         "zip bomb"},
        {"a zip bomb in the shared texts",
         [&](const QString& p) {
             // The same size of repeated 'a' in the shared texts, which get read because
             // shared_sheet's header uses them.
             write_zip(p, book({shared_sheet()},
                               shared_xml("<si><t>" + QByteArray(64 << 20, 'a') + "</t></si>")));
         },
         "zip bomb"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("broken.xlsx"));
        // Removing the file first means a case that writes nothing cannot read the previous case's
        // file.
        QFile::remove(path);
        c.make(path);
        try {
            // The preview must throw an AppError that starts with the common prefix and contains
            // the case's fragment.
            spreadsheet::read_excel_preview(path);
            ADD_FAILURE() << "read without complaint";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("تعذّر فتح الملف")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.says)))
                << e.message().toStdString();
        }
        // The import must refuse the same file, and no product may exist afterwards.
        EXPECT_THROW(spreadsheet::import_products(
                         path, {{QStringLiteral("name_ar"), QStringLiteral("name")},
                                {QStringLiteral("price"), QStringLiteral("price")}}),
                     AppError);
        EXPECT_EQ(
            db::get_connection().scalar(QStringLiteral("SELECT count(*) FROM products")).toInt(),
            0);
    }
}

// A path that does not exist, and a sheet whose only cell is empty, each get their own message
// instead of the general open failure.
TEST_F(BrokenFileTest, MissingFileAndEmptySheetHaveTheirOwnMessages) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.xlsx"));
    try {
        spreadsheet::read_excel_preview(missing);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("الملف غير موجود: ") + missing);
    }
    const QString empty = dir.filePath(QStringLiteral("empty.xlsx"));
    // A1 is present but empty, so the sheet holds no data.
    write_zip(empty, book({sheet_xml("<row r=\"1\"><c r=\"A1\"/></row>")}));
    try {
        spreadsheet::read_excel_preview(empty);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("الملف فارغ — لا توجد بيانات"));
    }
}

}  // namespace
