/*
 * Wraps libzip for the backup archives. ZipReader opens an existing archive with a consistency
 * check, reports each member's name, declared size and directory or Unix symlink flags, and
 * streams a member into a file while counting the bytes it actually yields. ZipWriter collects
 * files as deflated members, and libzip only reads and writes them when close() succeeds. Each
 * class owns one libzip handle and discards it in its destructor, so an unclosed writer writes
 * nothing. Failures are raised as ZipError with libzip's own message.
 */
#include "modules/backup/zip_archive.h"

#include <QFile>

#include <zip.h>

#include <vector>

namespace backup::ziparchive {
namespace {

// libzip takes UTF-8 names on Windows and the local encoding elsewhere.
QByteArray native_name(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

// zip_open and zip_fclose hand back a bare error code rather than setting an archive error, so the
// code is turned into text through a temporary zip_error_t, which is released before returning.
QString open_error_text(int code) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&err));
    zip_error_fini(&err);
    return text;
}

constexpr zip_uint32_t kDeflateLevel = 6;
// These are the Unix file type bits of a mode. ZIP keeps the Unix mode in the upper 16 bits of the
// external attributes, so entry() shifts by 16 before masking.
constexpr zip_uint32_t kUnixTypeMask = 0170000;
constexpr zip_uint32_t kUnixSymlink = 0120000;

}  // namespace

// --------------------------------------------------------------- reader ----

ZipReader::ZipReader(const QString& path) {
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the central directory with the local headers, so a
    // truncated or tampered archive fails here and not halfway through a restore.
    za_ = zip_open(native_name(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za_) throw ZipError(open_error_text(code));
}

ZipReader::~ZipReader() {
    if (za_) zip_discard(za_);
}

quint64 ZipReader::count() const {
    // A negative count means libzip failed. It is reported as an empty archive, so a loop over
    // count() simply does nothing.
    const zip_int64_t n = zip_get_num_entries(za_, 0);
    return n < 0 ? 0 : static_cast<quint64>(n);
}

ZipEntry ZipReader::entry(quint64 index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za_, index, 0, &st) != 0)
        throw ZipError(QString::fromUtf8(zip_strerror(za_)));
    ZipEntry e;
    e.index = index;
    // A member without a valid name gets an empty name, which the callers' name checks can refuse.
    e.name = (st.valid & ZIP_STAT_NAME) && st.name ? QString::fromUtf8(st.name) : QString();
    e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    // Directory entries are recognised only by the trailing slash of their name.
    e.is_dir = e.name.endsWith(QLatin1Char('/'));
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // Only entries written on Unix carry a file type in their attributes; for any other system
    // is_symlink stays false.
    if (zip_file_get_external_attributes(za_, index, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX)
        e.is_symlink = ((attributes >> 16) & kUnixTypeMask) == kUnixSymlink;
    return e;
}

std::optional<quint64> ZipReader::find(const QString& name) const {
    // ZIP_FL_ENC_GUESS lets a stored name be matched against the UTF-8 query. A negative index is
    // a miss and gives nullopt.
    const zip_int64_t i = zip_name_locate(za_, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (i < 0) return std::nullopt;
    return static_cast<quint64>(i);
}

void ZipReader::extract_to(quint64 index, const QString& target, quint64 max_bytes) const {
    const ZipEntry e = entry(index);
    // The declared size is checked first, so an oversized member is refused before the target file
    // is created or truncated.
    if (e.size > max_bytes) throw ZipError(QStringLiteral("member %1 is too large").arg(e.name));

    zip_file_t* in = zip_fopen_index(za_, index, 0);
    if (!in) throw ZipError(QString::fromUtf8(zip_strerror(za_)));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        zip_fclose(in);
        throw ZipError(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    }

    // The member is streamed through a one-megabyte buffer, so memory use does not grow with the
    // member's size.
    std::vector<char> buffer(1 << 20);
    quint64 total = 0;
    QString failure;
    for (;;) {
        const zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
        if (n < 0) {
            failure = QString::fromUtf8(zip_file_strerror(in));
            break;
        }
        if (n == 0) break;
        // The bounds are tested before the chunk is written, so the chunk that overruns never
        // reaches the disk. For example, a member declaring 1000 bytes whose first read yields
        // 1500 stops with nothing written.
        total += static_cast<quint64>(n);
        // The declared size is not trusted: the data itself is counted.
        if (total > e.size || total > max_bytes) {
            failure = QStringLiteral("member %1 holds more data than it declares").arg(e.name);
            break;
        }
        if (out.write(buffer.data(), n) != n) {
            failure = QStringLiteral("cannot write %1: %2").arg(target, out.errorString());
            break;
        }
    }
    // The result of zip_fclose is kept but only reported when nothing failed earlier, so the first
    // failure found is the one thrown.
    const int close_rc = zip_fclose(in);
    if (failure.isEmpty() && close_rc != 0) failure = open_error_text(close_rc);
    // For example, a member declaring 1000 bytes whose data ends after 600 gives total 600, which
    // is not 1000, so it is refused.
    if (failure.isEmpty() && total != e.size)
        failure = QStringLiteral("member %1 is shorter than it declares").arg(e.name);
    if (failure.isEmpty() && !out.flush())
        failure = QStringLiteral("cannot write %1: %2").arg(target, out.errorString());
    out.close();
    // On any failure the partly written target is removed, so no truncated file is left behind.
    if (!failure.isEmpty()) {
        QFile::remove(target);
        throw ZipError(failure);
    }
}

// --------------------------------------------------------------- writer ----

ZipWriter::ZipWriter(const QString& path) {
    int code = 0;
    // ZIP_CREATE | ZIP_TRUNCATE starts an empty archive whether or not the file exists. libzip
    // writes the file only in zip_close.
    za_ = zip_open(native_name(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za_) throw ZipError(open_error_text(code));
}

ZipWriter::~ZipWriter() {
    if (za_) zip_discard(za_);
}

void ZipWriter::add_file(const QString& member, const QString& file_path) {
    if (!za_) throw ZipError(QStringLiteral("archive already closed"));
    // The source covers the whole file (start 0, length -1) and is read at close(), so the file
    // must still exist and hold its final contents at that point.
    zip_source_t* src = zip_source_file(za_, native_name(file_path).constData(), 0, -1);
    if (!src)
        throw ZipError(
            QStringLiteral("%1: %2").arg(file_path, QString::fromUtf8(zip_strerror(za_))));
    const zip_int64_t index =
        zip_file_add(za_, member.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // A failed add leaves the source with the caller, so it is freed here. After a successful
        // add the archive owns the source.
        zip_source_free(src);
        throw ZipError(QStringLiteral("%1: %2").arg(member, QString::fromUtf8(zip_strerror(za_))));
    }
    // libzip's default is the slowest level; 6 is zlib's usual balance and
    // compresses a database file nearly as well at about half the time.
    if (zip_set_file_compression(za_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 kDeflateLevel) != 0)
        throw ZipError(QString::fromUtf8(zip_strerror(za_)));
}

void ZipWriter::close() {
    // A second close(), or a close() after a failed one, does nothing.
    if (!za_) return;
    if (zip_close(za_) != 0) {
        const QString text = QString::fromUtf8(zip_strerror(za_));
        // A failed zip_close leaves the handle open, so it is discarded here and cleared so the
        // destructor does not discard it twice.
        zip_discard(za_);
        za_ = nullptr;
        throw ZipError(text);
    }
    za_ = nullptr;
}

}  // namespace backup::ziparchive
