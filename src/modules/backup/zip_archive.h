#pragma once

// A small reading and writing layer over libzip for the backup archives.
// Member names are UTF-8 with "/" as the separator; every failure is a
// ZipError carrying libzip's own explanation.

#include <QString>

#include <optional>
#include <stdexcept>

struct zip;

namespace backup::ziparchive {

class ZipError : public std::runtime_error {
public:
    explicit ZipError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

struct ZipEntry {
    quint64 index = 0;
    QString name;
    quint64 size = 0;  // uncompressed size as the archive declares it
    bool is_dir = false;
    bool is_symlink = false;  // a Unix symbolic link stored as an entry
};

// Opens an existing archive read-only, checking its directory for
// consistency; a truncated or foreign file is refused at construction.
class ZipReader {
public:
    explicit ZipReader(const QString& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    quint64 count() const;
    ZipEntry entry(quint64 index) const;
    std::optional<quint64> find(const QString& name) const;

    // Writes the member's bytes to `target` (created or truncated). Fails on
    // damaged data (checksum, inflate), on a member whose data does not match
    // its declared size, and on more than `max_bytes` of output.
    void extract_to(quint64 index, const QString& target, quint64 max_bytes) const;

private:
    zip* za_ = nullptr;
};

// Writes a new archive (replacing a file of the same name). The data is read
// and compressed when close() runs; a writer destroyed without close()
// leaves nothing behind.
class ZipWriter {
public:
    explicit ZipWriter(const QString& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds the file at `file_path` as `member`, deflated.
    void add_file(const QString& member, const QString& file_path);
    void close();

private:
    zip* za_ = nullptr;
};

}  // namespace backup::ziparchive
