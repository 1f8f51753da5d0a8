/*
 * Opens an xlsx archive with libzip, finds the workbook through its relationship parts, and
 * records the sheet names, each sheet's part and which cell styles show dates, all before any
 * sheet is read. Every part is read through PartStream, which counts the bytes actually unpacked
 * and ends the stream on a size cap or packing ratio. check_xml turns a stream failure or a parse
 * error into an XlsxError once a part's loop has ended. read_sheet streams one worksheet row by
 * row and turns each cell into a QVariant by its type attribute and style, loading the shared
 * texts only when the first cell needs them.
 */
#include "modules/spreadsheet/xlsx_reader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QTimeZone>
#include <QVector>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace spreadsheet {
namespace {

// The packing-ratio test starts only once this many bytes (1 MiB) have come out, so a small part
// that packs very tightly, such as a few kilobytes of repeated markup, is never refused.
constexpr quint64 kSmallPart = quint64(1) << 20;  // below this, no packing-ratio test

// Gives the path as bytes for zip_open: UTF-8 on Windows, and elsewhere the encoding QFile uses
// for file names.
QByteArray native_name(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

// Turns a zip_open error code into libzip's text; fini releases what init set up in the
// zip_error_t.
QString zip_code_text(int code) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&err));
    zip_error_fini(&err);
    return text;
}

// Whole mebibytes, rounded down by the shift: 1.5 MiB gives "1 MB", and anything under 1 MiB gives
// "0 MB".
QString megabytes(quint64 bytes) { return QString::number(bytes >> 20) + QStringLiteral(" MB"); }

// One member of the archive read as a stream, counting what comes out: the
// archive's own claims about sizes are not believed.
class PartStream : public QIODevice {
public:
    // packed is the member's compressed size, or 0 when the archive does not give one. open() is
    // needed so that QIODevice reads reach readData.
    PartStream(zip_t* za, quint64 index, const QString& name, quint64 packed, quint64 cap,
               quint64 ratio)
        : name_(name), packed_(packed), cap_(cap), ratio_(ratio) {
        file_ = zip_fopen_index(za, index, 0);
        if (!file_)
            throw XlsxError(QStringLiteral("%1 cannot be read: %2")
                                .arg(name, QString::fromUtf8(zip_strerror(za))));
        open(QIODevice::ReadOnly);
    }
    ~PartStream() override {
        if (file_) zip_fclose(file_);
    }
    // Sequential: no seeking and no known size, so QXmlStreamReader only pulls forward.
    bool isSequential() const override { return true; }
    // The reason reading stopped early, if it did.
    const QString& failure() const { return failure_; }

protected:
    // Once failure_ is set, every later call returns -1, so the XML reader stops and check_xml
    // reports failure_ rather than the parse error this causes. The checks run after the bytes are
    // already in data, so one read can go past the cap before it is refused.
    qint64 readData(char* data, qint64 max) override {
        if (!failure_.isEmpty() || !file_) return -1;
        const zip_int64_t n = zip_fread(file_, data, static_cast<zip_uint64_t>(max));
        if (n < 0) {
            failure_ = QStringLiteral("%1 is damaged: %2")
                           .arg(name_, QString::fromUtf8(zip_file_strerror(file_)));
            return -1;
        }
        total_ += static_cast<quint64>(n);
        if (total_ > cap_) {
            failure_ = QStringLiteral("%1 unpacks to more than %2").arg(name_, megabytes(cap_));
            return -1;
        }
        // A packed size of 0 counts as 1, and the division is on integers. For example, with 4,000
        // packed bytes, 1,100,000 unpacked bytes give a ratio of 275, which is above 250, so the
        // part is refused.
        if (total_ > kSmallPart && total_ / std::max<quint64>(packed_, 1) > ratio_) {
            failure_ = QStringLiteral(
                           "%1 is packed %2 times or more, far beyond any real"
                           " spreadsheet (a zip bomb)")
                           .arg(name_)
                           .arg(ratio_);
            return -1;
        }
        return n;
    }
    // Read-only: any write fails.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Owned, and closed in the destructor.
    zip_file_t* file_ = nullptr;
    QString name_;
    quint64 packed_;
    quint64 cap_;
    quint64 ratio_;
    // Unpacked bytes counted so far; it is the only size this class believes.
    quint64 total_ = 0;
    QString failure_;
};

// One entry of a .rels part: the relationship's Type URI and its Target path, keyed by Id in
// read_rels.
struct Relationship {
    QString type;
    QString target;
};

// For example, [Red]0.00"days" leaves "0.00", which is not a date, while yyyy-mm-dd is a date. The
// letter after a backslash, underscore or star is dropped, so \d does not count.
bool is_date_format_code(QString code) {
    // Quoted literals, escaped characters and [colour]/[locale] sections say
    // nothing about dates; what is left is a date when it has d, m, y, h or s.
    QString plain;
    bool quoted = false;
    bool bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) quoted = false;
            continue;
        }
        if (bracket) {
            if (ch == QLatin1Char(']')) bracket = false;
            continue;
        }
        if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char('[')) {
            bracket = true;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i;  // the next character is a literal or a fill
        } else {
            plain += ch.toLower();
        }
    }
    // The General format is never a date.
    if (plain == QLatin1String("general")) return false;
    for (const QChar ch : plain)
        if (QStringLiteral("dmyhs").contains(ch)) return true;
    return false;
}

// The built-in numFmtId ranges that this code treats as date or time formats. It is consulted only
// for ids that styles.xml does not define itself.
bool is_builtin_date_format(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// An Excel day number to a date (no fraction) or a date and time.
QVariant excel_date(double serial, bool date1904) {
    // Non-finite, negative or out-of-range serials come back unchanged as the double.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.99999) return serial;
    QDate base;
    // With these bases, serial 1 is 1 January 1900, both 59 and 60 land on 28 February 1900, and
    // 61 is 1 March. In the 1904 system, serial 0 is 1 January 1904.
    if (date1904)
        base = QDate(1904, 1, 1);
    else if (serial < 60)  // the 1900 system counts a 29 February 1900 that never was
        base = QDate(1899, 12, 31);
    else
        base = QDate(1899, 12, 30);
    const double whole = std::floor(serial);
    const QDate day = base.addDays(static_cast<qint64>(whole));
    // The fraction becomes milliseconds: 0.5 gives 43,200,000, which is noon, returned as a UTC
    // QDateTime. A fraction that rounds to a whole day gives the next midnight as a QDateTime.
    const qint64 ms = std::llround((serial - whole) * 86400000.0);
    if (ms == 0) return day;
    QDateTime t(day, QTime(0, 0), QTimeZone::utc());
    return t.addMSecs(ms);
}

// Reads a whole (small) XML part into a reader: checks its error at the end.
void check_xml(const QXmlStreamReader& xml, const PartStream& stream, const QString& name) {
    if (!stream.failure().isEmpty()) throw XlsxError(stream.failure());
    if (xml.hasError())
        throw XlsxError(QStringLiteral("%1 is not valid XML (line %2, column %3): %4")
                            .arg(name)
                            .arg(xml.lineNumber())
                            .arg(xml.columnNumber())
                            .arg(xml.errorString()));
}

// The text of an element holding runs (<si>, <is>): every <t>, phonetic runs left out.
QString run_text(QXmlStreamReader& xml) {
    QString text;
    int phonetic = 0;
    const QString end_name = xml.name().toString();
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                // readElementText also consumes the </t>, so the end tag never reaches the
                // EndElement branch.
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end_name)
                break;
        }
    }
    return text;
}

}  // namespace

// Shared state for one open archive. The constructor fills names, sheet_parts, date1904, the part
// paths and date_styles. The shared texts load lazily on first use.
struct XlsxReader::Impl {
    XlsxLimits limits;
    // Discarded in the destructor; the archive is only read, never written back.
    zip_t* za = nullptr;
    QString workbook_dir;  // "xl/"
    // names and sheet_parts run in parallel: index i of one belongs to index i of the other.
    QStringList names;
    QStringList sheet_parts;
    bool date1904 = false;
    QString shared_part;
    QString styles_part;
    // shared_loaded means loading was attempted; shared_present means the part exists in the
    // archive.
    bool shared_loaded = false;
    bool shared_present = false;
    QStringList shared;
    // Indexed by a cell's s attribute, which is the position of its xf inside cellXfs.
    QVector<bool> date_styles;

    ~Impl() {
        if (za) zip_discard(za);
    }

    // An exact name match comes first; otherwise a case-insensitive match is used.
    std::optional<quint64> locate(const QString& part) const {
        const QByteArray n = part.toUtf8();
        zip_int64_t i = zip_name_locate(za, n.constData(), 0);
        if (i < 0) i = zip_name_locate(za, n.constData(), ZIP_FL_NOCASE);
        if (i < 0) return std::nullopt;
        return static_cast<quint64>(i);
    }

    // The declared unpacked size only allows an early refusal. The stream still counts the real
    // bytes, because the directory can understate them.
    std::unique_ptr<PartStream> open_part(const QString& part, quint64 cap) const {
        const auto index = locate(part);
        if (!index) throw XlsxError(QStringLiteral("the part %1 is missing").arg(part));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, *index, 0, &st) != 0)
            throw XlsxError(
                QStringLiteral("%1: %2").arg(part, QString::fromUtf8(zip_strerror(za))));
        if ((st.valid & ZIP_STAT_SIZE) && st.size > cap)
            throw XlsxError(QStringLiteral("%1 unpacks to more than %2").arg(part, megabytes(cap)));
        const quint64 packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        return std::make_unique<PartStream>(za, *index, part, packed, cap, limits.max_ratio);
    }

    // "worksheets/sheet1.xml" next to the workbook, or an absolute "/xl/...".
    QString resolve(const QString& base_dir, const QString& target) const {
        if (target.startsWith(QLatin1Char('/'))) return QDir::cleanPath(target.mid(1));
        return QDir::cleanPath(base_dir + target);
    }

    // A missing .rels part yields an empty map. If an Id repeats, QHash::insert keeps the last
    // entry.
    QHash<QString, Relationship> read_rels(const QString& part) {
        QHash<QString, Relationship> out;
        if (!locate(part)) return out;
        auto stream = open_part(part, limits.max_part_bytes);
        QXmlStreamReader xml(stream.get());
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement ||
                xml.name() != QLatin1String("Relationship"))
                continue;
            const auto a = xml.attributes();
            out.insert(a.value(QLatin1String("Id")).toString(),
                       {a.value(QLatin1String("Type")).toString(),
                        a.value(QLatin1String("Target")).toString()});
        }
        check_xml(xml, *stream, part);
        return out;
    }

    // Falls back to xl/workbook.xml when the root relationships name no officeDocument.
    void read_workbook() {
        QString workbook = QStringLiteral("xl/workbook.xml");
        for (const Relationship& r : read_rels(QStringLiteral("_rels/.rels")))
            if (r.type.endsWith(QLatin1String("/officeDocument"))) {
                workbook = resolve(QString(), r.target);
                break;
            }
        const int slash = workbook.lastIndexOf(QLatin1Char('/'));
        workbook_dir = slash >= 0 ? workbook.left(slash + 1) : QString();
        const int wslash = workbook.lastIndexOf(QLatin1Char('/'));
        // For example, "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
        const QString rels_part = workbook.left(wslash + 1) + QStringLiteral("_rels/") +
                                  workbook.mid(wslash + 1) + QStringLiteral(".rels");
        const auto rels = read_rels(rels_part);
        for (const Relationship& r : rels) {
            if (r.type.endsWith(QLatin1String("/sharedStrings")))
                shared_part = resolve(workbook_dir, r.target);
            else if (r.type.endsWith(QLatin1String("/styles")))
                styles_part = resolve(workbook_dir, r.target);
        }
        if (shared_part.isEmpty()) shared_part = workbook_dir + QStringLiteral("sharedStrings.xml");
        if (styles_part.isEmpty()) styles_part = workbook_dir + QStringLiteral("styles.xml");

        auto stream = open_part(workbook, limits.max_part_bytes);
        QXmlStreamReader xml(stream.get());
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("workbookPr")) {
                const auto v = a.value(QLatin1String("date1904"));
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                // attr.name() is the local name, so r:id is found whatever prefix the file binds
                // to the relationships namespace.
                const QString rid = [&] {
                    for (const auto& attr : a)
                        if (attr.name() == QLatin1String("id")) return attr.value().toString();
                    return QString();
                }();
                const auto rel = rels.constFind(rid);
                names << a.value(QLatin1String("name")).toString();
                // A sheet without its relationship is kept by name; reading
                // it tries the usual place and says so when that is missing.
                sheet_parts << (rel != rels.constEnd()
                                    ? resolve(workbook_dir, rel->target)
                                    : workbook_dir + QStringLiteral("worksheets/sheet%1.xml")
                                                         .arg(names.size()));
            }
        }
        check_xml(xml, *stream, workbook);
        if (names.isEmpty()) throw XlsxError(QStringLiteral("the workbook lists no sheet"));
    }

    // A missing styles part leaves date_styles empty, so no number is read as a date. Only numFmt
    // elements that come before an xf count for that xf's id.
    void read_styles() {
        if (!locate(styles_part)) return;
        auto stream = open_part(styles_part, limits.max_part_bytes);
        QXmlStreamReader xml(stream.get());
        QHash<int, bool> custom;
        bool in_xfs = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const auto a = xml.attributes();
                if (xml.name() == QLatin1String("numFmt")) {
                    custom.insert(
                        a.value(QLatin1String("numFmtId")).toInt(),
                        is_date_format_code(a.value(QLatin1String("formatCode")).toString()));
                } else if (xml.name() == QLatin1String("cellXfs")) {
                    in_xfs = true;
                } else if (in_xfs && xml.name() == QLatin1String("xf")) {
                    if (date_styles.size() >= 65'536)
                        throw XlsxError(
                            QStringLiteral("%1 holds too many cell styles").arg(styles_part));
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    date_styles << (custom.contains(id) ? custom.value(id)
                                                        : is_builtin_date_format(id));
                }
            } else if (token == QXmlStreamReader::EndElement &&
                       xml.name() == QLatin1String("cellXfs")) {
                in_xfs = false;
            }
        }
        check_xml(xml, *stream, styles_part);
    }

    // Runs at most once per reader, because the flag is set before any reading.
    void read_shared() {
        if (shared_loaded) return;
        shared_loaded = true;
        if (!locate(shared_part)) return;
        shared_present = true;
        auto stream = open_part(shared_part, limits.max_shared_bytes);
        QXmlStreamReader xml(stream.get());
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() != QLatin1String("si")) continue;
            // The cap is checked before each append, so at most max_shared_strings texts are kept.
            if (shared.size() >= limits.max_shared_strings)
                throw XlsxError(QStringLiteral("%1 holds more than %2 texts")
                                    .arg(shared_part)
                                    .arg(limits.max_shared_strings));
            shared << run_text(xml);
        }
        check_xml(xml, *stream, shared_part);
    }

    // The index v is the position of an <si> element: "3" is the fourth text. Anything that does
    // not parse, is negative or is past the end throws an error naming the cell.
    QVariant shared_text(const QString& v, const QString& ref) {
        read_shared();
        if (!shared_present)
            throw XlsxError(QStringLiteral("cell %1 refers to a shared text but the file has no"
                                           " shared texts (%2)")
                                .arg(ref, shared_part));
        bool ok = false;
        const qint64 i = v.trimmed().toLongLong(&ok);
        if (!ok || i < 0 || i >= shared.size())
            throw XlsxError(QStringLiteral("cell %1 refers to shared text %2, which does not exist")
                                .arg(ref, v));
        return shared.at(static_cast<qsizetype>(i));
    }
};

// d_ is built before the body runs, so a throw below still destroys Impl and discards the archive.
// ZIP_CHECKCONS asks libzip to check the archive's consistency when it opens it.
XlsxReader::XlsxReader(const QString& path, const XlsxLimits& limits)
    : d_(std::make_unique<Impl>()) {
    d_->limits = limits;
    const QFileInfo info(path);
    if (!info.isFile()) throw XlsxError(QStringLiteral("not a file: %1").arg(path));
    if (info.size() > limits.max_file_bytes)
        throw XlsxError(QStringLiteral("the file is larger than %1")
                            .arg(megabytes(static_cast<quint64>(limits.max_file_bytes))));
    int code = 0;
    d_->za = zip_open(native_name(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!d_->za)
        throw XlsxError(QStringLiteral("not a readable xlsx archive: ") + zip_code_text(code));
    const zip_int64_t entries = zip_get_num_entries(d_->za, 0);
    if (entries < 0 || static_cast<quint64>(entries) > limits.max_entries)
        throw XlsxError(
            QStringLiteral("the archive holds more than %1 members").arg(limits.max_entries));
    // The order matters: read_workbook sets styles_part, which read_styles then opens.
    d_->read_workbook();
    d_->read_styles();
}

XlsxReader::~XlsxReader() = default;

QStringList XlsxReader::sheet_names() const { return d_->names; }

// Runs a state machine over one worksheet. in_row gates cells, next_col places cells that have no
// reference, and slots counts every cell slot allocated during this call across all rows. A row
// reaches on_row when its </row> arrives.
void XlsxReader::read_sheet(const QString& sheet,
                            const std::function<bool(const SheetRow&)>& on_row) {
    const qsizetype at = d_->names.indexOf(sheet);
    if (at < 0)
        throw XlsxError(QStringLiteral("the workbook has no sheet named \"%1\"").arg(sheet));
    const QString part = d_->sheet_parts.at(at);
    const XlsxLimits& lim = d_->limits;
    auto stream = d_->open_part(part, lim.max_sheet_bytes);
    QXmlStreamReader xml(stream.get());

    SheetRow row;
    bool in_row = false;
    bool has_value = false;
    int last_row = 0;
    int next_col = 0;
    qint64 slots = 0;
    bool stop = false;

    const auto fail = [&](const QString& why) {
        throw XlsxError(part + QStringLiteral(": ") + why);
    };

    while (!stop && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (name == QLatin1String("row")) {
                const auto r = xml.attributes().value(QLatin1String("r"));
                bool ok = true;
                // A row without its number follows the last one, so the first unnumbered row is 1.
                qint64 n = last_row + 1;  // a row without its number follows the last
                if (!r.isEmpty()) n = r.toLongLong(&ok);
                if (!ok || n < 1 || n > lim.max_rows)
                    fail(QStringLiteral("row number \"%1\" is outside 1 to %2")
                             .arg(r.toString())
                             .arg(lim.max_rows));
                row = SheetRow{static_cast<int>(n), {}};
                last_row = row.number;
                in_row = true;
                has_value = false;
                next_col = 0;
            } else if (name == QLatin1String("c") && in_row) {
                const auto a = xml.attributes();
                const QString ref = a.value(QLatin1String("r")).toString();
                int col = next_col;
                if (!ref.isEmpty()) {
                    qsizetype letters = 0;
                    while (letters < ref.size() && ref.at(letters).isLetter()) ++letters;
                    // Only the leading letters are used. For example, "AB12" gives
                    // column_index("AB") = 27. More than three letters, or none, is refused.
                    col = letters > 0 && letters <= 3 ? column_index(QStringView(ref).left(letters))
                                                      : -1;
                    if (col < 0)
                        fail(QStringLiteral("cell reference \"%1\" is not valid").arg(ref));
                }
                // This also catches columns reached through next_col by cells that have no
                // reference.
                if (col >= lim.max_columns)
                    fail(QStringLiteral("cell %1 lies beyond the last column a sheet may have (%2)")
                             .arg(ref)
                             .arg(lim.max_columns));
                next_col = col + 1;
                const QString type = a.value(QLatin1String("t")).toString();
                const int style = a.value(QLatin1String("s")).toInt();
                // Cells without a reference are named as R5C3 (row 5, column 3) in errors.
                const QString where =
                    ref.isEmpty() ? QStringLiteral("R%1C%2").arg(row.number).arg(col + 1) : ref;

                QString v;
                bool has_v = false;
                QString inline_text;
                bool has_inline = false;
                // Each child consumes its own end tag: <v> through readElementText, <is> through
                // run_text, and any other through skipCurrentElement. The first EndElement seen
                // here is therefore </c>.
                while (!xml.atEnd()) {
                    const auto t = xml.readNext();
                    if (t == QXmlStreamReader::StartElement) {
                        if (xml.name() == QLatin1String("v")) {
                            v = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                            has_v = true;
                        } else if (xml.name() == QLatin1String("is")) {
                            inline_text = run_text(xml);
                            has_inline = true;
                        } else {
                            xml.skipCurrentElement();  // the formula and anything else
                        }
                    } else if (t == QXmlStreamReader::EndElement) {
                        break;  // </c>
                    }
                }
                // A parse error leaves the outer loop as well; check_xml then reports it.
                if (xml.hasError()) break;

                QVariant value;
                // An inlineStr cell without an <is> stays null, like a cell without a <v>.
                if (type == QLatin1String("inlineStr")) {
                    if (has_inline) value = inline_text;
                } else if (!has_v) {
                    // no stored value: an empty cell
                } else if (type == QLatin1String("s")) {
                    value = d_->shared_text(v, where);
                } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                    value = v;
                } else if (type == QLatin1String("b")) {
                    value =
                        v.trimmed() == QLatin1String("1") || v.trimmed() == QLatin1String("true");
                } else if (type == QLatin1String("d")) {
                    const QDateTime t = QDateTime::fromString(v.trimmed(), Qt::ISODate);
                    value = t.isValid()
                                ? (t.time() == QTime(0, 0) ? QVariant(t.date()) : QVariant(t))
                                : QVariant(v);
                } else {
                    bool ok = false;
                    const double number = v.trimmed().toDouble(&ok);
                    if (!ok)
                        value = v;  // left as text: the row that uses it says so
                    else if (style >= 0 && style < d_->date_styles.size() &&
                             d_->date_styles.at(style))
                        value = excel_date(number, d_->date1904);
                    else
                        value = number;
                }
                // Null cells take no slot and do not mark the row as holding a value.
                if (value.isNull()) continue;
                if (col >= row.cells.size()) {
                    // Only the newly allocated slots are charged. For example, a row whose only
                    // value sits in column 100 adds 100 slots.
                    slots += col + 1 - row.cells.size();
                    if (slots > lim.max_cells)
                        fail(QStringLiteral("the sheet holds more than %1 cells")
                                 .arg(lim.max_cells));
                    row.cells.resize(col + 1);
                }
                row.cells[col] = value;
                has_value = true;
            }
        } else if (token == QXmlStreamReader::EndElement && in_row &&
                   xml.name() == QLatin1String("row")) {
            in_row = false;
            // on_row returning false stops the loop before the next token. The rest of the part is
            // then never parsed or checked.
            if (has_value && !on_row(row)) stop = true;
        }
    }
    if (stop) return;
    check_xml(xml, *stream, part);
}

// 'f' with FloatingPointShortest never gives an exponent: 1e-7 becomes "0.0000001". A QDateTime is
// printed in its own time zone, which is UTC for those built by excel_date.
QString cell_text(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            return QString();
        case QMetaType::Double: {
            const double x = value.toDouble();
            return QLocale::c().toString(x, 'f', QLocale::FloatingPointShortest);
        }
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case QMetaType::QDate:
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::QDateTime:
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        default:
            return value.toString();
    }
}

// Upper- and lower-case letters are accepted. For example, "XFD" gives 24×676 + 6×26 + 4 = 16384,
// so index 16383. The 1,000,000 guard stops the running value from overflowing on long inputs.
int column_index(QStringView letters) {
    if (letters.isEmpty()) return -1;
    int n = 0;
    for (const QChar ch : letters) {
        const char16_t u = ch.toUpper().unicode();
        if (u < u'A' || u > u'Z') return -1;
        n = n * 26 + (u - u'A' + 1);
        if (n > 1'000'000) return -1;
    }
    return n - 1;
}

}  // namespace spreadsheet
