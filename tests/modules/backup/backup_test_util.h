#pragma once

// Shared pieces of the backup tests: a small trading shop with pictures, a
// full dump of the database to compare states, and hand-made archives.

#include "core/config.h"
#include "core/db/db.h"
#include "core/session/session.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <zip.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace backuptest {

inline const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);

// A session of `role` for the life of the object (the role is what the
// backup service checks); nobody is signed in afterwards.
class SignedIn {
public:
    explicit SignedIn(const QString& role) {
        User u;
        u.uuid = QStringLiteral("user-") + role;
        u.username = u.full_name = u.role = role;
        session().start(u);
    }
    ~SignedIn() { session().end(); }
    SignedIn(const SignedIn&) = delete;
    SignedIn& operator=(const SignedIn&) = delete;
};

inline void write_file(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("write_file");
    f.write(data);
}

inline QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline void set_mtime(const QString& path, const QDateTime& when) {
    const auto since_epoch = std::chrono::milliseconds(when.toMSecsSinceEpoch()) -
                             std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch());
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(std::filesystem::path(path.toStdString()), now + since_epoch);
}

// Products with pictures, two sales with their lines and payments.
inline void seed_shop() {
    const QString images = config::paths().images_dir;
    write_file(images + QStringLiteral("/products/tea.png"),
               QByteArray("PNG tea ") + QByteArray(3000, 't'));
    write_file(images + QStringLiteral("/products/sub/cola.jpg"), QByteArray(5000, 'c'));
    write_file(images + QStringLiteral("/logo.png"), QByteArray("logo"));
    db::transaction([&](db::Conn& c) {
        for (int i = 0; i < 20; ++i) {
            c.exec(QStringLiteral("INSERT INTO products (uuid, name, price, cost, image_path) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {QStringLiteral("p-%1").arg(i), QStringLiteral("منتج %1").arg(i), 1.5 + i, 1.0,
                    images + QStringLiteral("/products/tea.png")});
        }
        for (int s = 0; s < 2; ++s) {
            const QString sale = QStringLiteral("s-%1").arg(s);
            c.exec(QStringLiteral("INSERT INTO sales (uuid, branch_uuid, sale_number, subtotal, "
                                  "total_amount, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                   {sale, kMain, QStringLiteral("MAIN-2024-%1").arg(s + 1, 5, 10, QLatin1Char('0')),
                    3.0, 3.0, QStringLiteral("2024-05-01T09:0%1:00").arg(s)});
            c.exec(
                QStringLiteral("INSERT INTO sale_items (uuid, sale_uuid, product_uuid, "
                               "quantity, unit_price, subtotal) VALUES (?, ?, 'p-1', 2, 1.5, 3)"),
                {QStringLiteral("si-%1").arg(s), sale});
            c.exec(QStringLiteral("INSERT INTO payments (uuid, sale_uuid, method, amount) "
                                  "VALUES (?, ?, 'cash', 3)"),
                   {QStringLiteral("pay-%1").arg(s), sale});
        }
    });
}

// Every row of every table, in a stable order, as text (one row a line, so
// a failed comparison shows the rows that differ).
inline std::string dump_database() {
    QStringList out;
    db::Conn c = db::get_connection();
    const auto tables = c.query(QStringLiteral(
        "SELECT name, instr(upper(coalesce(sql, '')), 'WITHOUT ROWID') > 0 FROM sqlite_master"
        " WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    for (const auto& t : tables) {
        const QString name = t.text(0);
        // The search index keeps some of its tables without a rowid.
        const QString order = t.value(1).toBool() ? QStringLiteral("1") : QStringLiteral("rowid");
        out << QStringLiteral("# ") + name;
        for (const auto& row :
             c.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(name, order))) {
            QStringList cells;
            for (int i = 0; i < row.size(); ++i)
                cells << (row.value(i).isValid() ? row.value(i).toString() : QStringLiteral("∅"));
            out << cells.join(QLatin1Char('|'));
        }
    }
    out << QStringLiteral("user_version=%1").arg(c.user_version());
    return out.join(QLatin1Char('\n')).toStdString();
}

// Relative path -> content of every file under `root`.
inline QMap<QString, QByteArray> dump_files(const QString& root) {
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        out.insert(QDir(root).relativeFilePath(f), read_file(f));
    }
    return out;
}

// A consistent copy of the live database as bytes, optionally changed first
// through `change` on the copy.
template <typename F>
QByteArray database_bytes(const QString& scratch, F&& change) {
    QFile::remove(scratch);
    db::get_connection().exec(QStringLiteral("VACUUM INTO ?"), {scratch});
    {
        db::Conn c = db::open_connection(scratch);
        change(c);
    }
    db::close_idle_connections();
    const QByteArray bytes = read_file(scratch);
    for (const char* s : {"", "-wal", "-shm"}) QFile::remove(scratch + QString::fromLatin1(s));
    return bytes;
}

struct Member {
    QString name;
    QByteArray data;
    bool symlink = false;
    bool stored = false;  // no compression, so a test can find and damage the bytes
};

// Writes an archive with exactly these members.
inline void make_zip(const QString& path, const std::vector<Member>& members) {
    QFile::remove(path);
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) throw std::runtime_error("zip_open");
    std::vector<QByteArray> keep;  // buffers must live until zip_close
    keep.reserve(members.size());
    for (const Member& m : members) {
        keep.push_back(m.data);
        zip_source_t* src = zip_source_buffer(za, keep.back().constData(), keep.back().size(), 0);
        const zip_int64_t idx =
            zip_file_add(za, m.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) throw std::runtime_error(zip_strerror(za));
        if (m.stored) zip_set_file_compression(za, idx, ZIP_CM_STORE, 0);
        if (m.symlink) zip_file_set_external_attributes(za, idx, 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    }
    if (zip_close(za) != 0) throw std::runtime_error("zip_close");
}

// Names of the members of an archive.
inline QStringList zip_names(const QString& path) {
    QStringList names;
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names << QString::fromUtf8(zip_get_name(za, i, 0));
    zip_discard(za);
    return names;
}

// Bytes of one member, empty when absent.
inline QByteArray zip_member(const QString& path, const QString& name) {
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za) return {};
    QByteArray out;
    if (zip_file_t* f = zip_fopen(za, name.toUtf8().constData(), 0)) {
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, n);
        zip_fclose(f);
    }
    zip_discard(za);
    return out;
}

// Opens the database member of an archive as a file of its own at `scratch`.
inline db::Conn open_archived_database(const QString& archive, const QString& scratch) {
    write_file(scratch, zip_member(archive, QString::fromLatin1(config::DB_FILE_NAME)));
    return db::open_connection(scratch);
}

}  // namespace backuptest
