/*
 * Builds xlsx workbooks for the reader tests as an ordered list of part paths and their bytes.
 * book assembles a whole package from sheet XML, optional shared texts and sheet names, taking its
 * part bodies from workbook_xml, workbook_rels and styles_xml; tests build sheet and shared bodies
 * with sheet_xml and shared_xml. without and replaced return altered copies of that list, so one
 * part can be dropped or spoiled. write_zip is the last step and writes the list to a real archive
 * in list order. None of the helpers keeps state.
 */
#pragma once

// Workbooks built part by part for the reader's tests: a real zip archive
// with the XML a test chooses, so a test can hold exactly the fault it names.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

#include <stdexcept>

namespace sheettest {

using Parts = QList<QPair<QString, QByteArray>>;

// ZIP_TRUNCATE replaces any file already at path rather than adding to it.
inline void write_zip(const QString& path, const Parts& parts) {
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) throw std::runtime_error("zip_open");
    // libzip reads the buffers at close: they live until then (parts is const&).
    for (const auto& [name, bytes] : parts) {
        // The last argument 0 tells libzip not to free the buffer, since the bytes belong to
        // parts.
        zip_source_t* src = zip_source_buffer(za, bytes.constData(), bytes.size(), 0);
        if (!src || zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("zip_file_add");
    }
    // The archive is only written here, so any failure to compress or write the buffers shows up
    // as this throw.
    if (zip_close(za) != 0) throw std::runtime_error("zip_close");
}

// Sheet i gets sheetId and r:id both set to i + 1, so the first sheet links to "rId1", matching
// the Ids workbook_rels gives its worksheet relations. An empty list gives an empty sheets
// element.
inline QByteArray workbook_xml(const QStringList& sheets) {
    QByteArray out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
        " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets>";
    for (int i = 0; i < sheets.size(); ++i)
        out += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>")
                   .arg(sheets[i])
                   .arg(i + 1)
                   .toUtf8();
    return out + "</sheets></workbook>";
}

// Worksheet and shared-text targets are relative to xl/, while the styles target is the absolute
// "/xl/styles.xml", so a reader given these files must resolve both forms. For sheets = 2 the Ids
// are rId1 and rId2, pointing at worksheets/sheet1.xml and worksheets/sheet2.xml.
inline QByteArray workbook_rels(int sheets, bool shared = true, bool styles = true) {
    QByteArray out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const QByteArray base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    for (int i = 1; i <= sheets; ++i)
        out += "<Relationship Id=\"rId" + QByteArray::number(i) + "\" Type=\"" + base +
               "worksheet\" Target=\"worksheets/sheet" + QByteArray::number(i) + ".xml\"/>";
    if (shared)
        out += "<Relationship Id=\"rS\" Type=\"" + base +
               "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (styles)
        out += "<Relationship Id=\"rT\" Type=\"" + base + "styles\" Target=\"/xl/styles.xml\"/>";
    return out + "</Relationships>";
}

// before lands between the worksheet element and sheetData, where a test places elements such as a
// dimension.
inline QByteArray sheet_xml(const QByteArray& rows, const QByteArray& before = QByteArray()) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           before + "<sheetData>" + rows + "</sheetData></worksheet>";
}

inline QByteArray shared_xml(const QByteArray& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           items + "</sst>";
}

// Cell style 0 plain, 1 the built-in date format 14, 2 a custom "dd/mm/yyyy
// hh:mm", 3 a custom number format with a quoted "d" that is no date.
inline QByteArray styles_xml() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy hh:mm\"/>"
           "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot; d&quot;\"/></numFmts>"
           "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
           "<xf numFmtId=\"165\"/></cellXfs></styleSheet>";
}

// A complete one- or several-sheet workbook; `sheets` are the sheet parts' XML.
inline Parts book(const QList<QByteArray>& sheets, const QByteArray& shared = QByteArray(),
                  const QStringList& names = {}) {
    // Names missing at the end are filled in by position: with two sheets and names {"Items"}, the
    // second sheet becomes "Sheet2".
    QStringList n = names;
    while (n.size() < sheets.size()) n << QStringLiteral("Sheet%1").arg(n.size() + 1);
    // The content types part is a bare element, and the styles part is always included.
    Parts p{
        {QStringLiteral("[Content_Types].xml"), "<Types/>"},
        {QStringLiteral("_rels/.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
         "2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"), workbook_xml(n)},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         workbook_rels(static_cast<int>(sheets.size()), !shared.isNull())},
        {QStringLiteral("xl/styles.xml"), styles_xml()}};
    for (int i = 0; i < sheets.size(); ++i)
        p << qMakePair(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), sheets[i]);
    // A null shared (the default) leaves out both this part and its relation, while an empty but
    // non-null QByteArray still adds them.
    if (!shared.isNull()) p << qMakePair(QStringLiteral("xl/sharedStrings.xml"), shared);
    return p;
}

// parts is taken by value, so the caller's list is untouched; every entry with that name goes, and
// an absent name changes nothing.
inline Parts without(Parts parts, const QString& name) {
    parts.removeIf([&](const auto& p) { return p.first == name; });
    return parts;
}

// Every entry with that name gets the new bytes; if none matches, the copy comes back unchanged
// and nothing is added.
inline Parts replaced(Parts parts, const QString& name, const QByteArray& bytes) {
    for (auto& p : parts)
        if (p.first == name) p.second = bytes;
    return parts;
}

}  // namespace sheettest
