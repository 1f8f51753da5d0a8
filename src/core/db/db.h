#pragma once

// The one way into the shop's SQLite database.
//
//   auto c = db::get_connection();
//   auto rows = c.query("SELECT * FROM products WHERE category_uuid = ?", {db::fk(cat)});
//   db::transaction([&](db::Conn& c) { c.exec("UPDATE ...", {...}); });
//
// Values are bound, never spliced into SQL. A NULL read as text comes back as
// "" and an empty foreign key is written as NULL through db::fk(), so walk-in
// sales and uncategorised products pass the foreign-key checks.

#include "core/errors.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// One result row, readable by column name and by position.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const QStringList> columns, QVariantList values)
        : columns_(std::move(columns)), values_(std::move(values)) {}

    int size() const { return static_cast<int>(values_.size()); }
    bool has(const QString& column) const { return index_of(column) >= 0; }
    const QStringList& columns() const;

    // Raw value: QVariant() for NULL, qint64, double, QString or QByteArray.
    QVariant value(int index) const;
    QVariant value(const QString& column) const;
    QVariant operator[](int index) const { return value(index); }
    QVariant operator[](const QString& column) const { return value(column); }

    bool is_null(const QString& column) const;
    // Typed readers; NULL (or a missing column) gives the fallback.
    QString text(const QString& column, const QString& fallback = QString()) const;
    qint64 integer(const QString& column, qint64 fallback = 0) const;
    double real(const QString& column, double fallback = 0.0) const;
    bool flag(const QString& column, bool fallback = false) const;

    QString text(int index) const;
    qint64 integer(int index) const;
    double real(int index) const;

    QVariantMap to_map() const;

private:
    int index_of(const QString& column) const;
    std::shared_ptr<const QStringList> columns_;
    QVariantList values_;
};

using Rows = std::vector<Row>;

// Named parameters: keys with their prefix, e.g. {":name", "Tea"}.
using Named = QVariantMap;

class Conn;

// A prepared statement. Bind with 1-based positions or ":name" keys.
class Stmt {
public:
    Stmt(Stmt&&) noexcept;
    Stmt& operator=(Stmt&&) noexcept;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt();

    Stmt& bind(int position, const QVariant& value);
    Stmt& bind(const QString& name, const QVariant& value);
    Stmt& bind_all(const QVariantList& positional);
    Stmt& bind_all(const Named& named);

    // Advances to the next row; false when done. Throws DbError on failure.
    bool step();
    Row row() const;
    // Runs to completion and returns every row.
    Rows all();
    void reset();  // also clears bindings

private:
    friend class Conn;
    Stmt(Conn* conn, sqlite3_stmt* stmt);
    Conn* conn_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::shared_ptr<const QStringList> columns_;
};

// An open connection (RAII: closed in the destructor). Move-only.
class Conn {
public:
    Conn() = default;
    Conn(Conn&&) noexcept;
    Conn& operator=(Conn&&) noexcept;
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;
    ~Conn();

    bool is_open() const { return db_ != nullptr; }
    void close();
    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }

    Stmt prepare(const QString& sql);

    // Runs one statement with bound values; returns the number of changed rows.
    qint64 exec(const QString& sql, const QVariantList& params = {});
    qint64 exec(const QString& sql, const Named& params);
    // Runs a script of several statements without parameters (DDL, pragmas).
    void exec_script(const QString& sql);

    Rows query(const QString& sql, const QVariantList& params = {});
    Rows query(const QString& sql, const Named& params);
    std::optional<Row> query_one(const QString& sql, const QVariantList& params = {});
    std::optional<Row> query_one(const QString& sql, const Named& params);
    // First column of the first row, or QVariant() when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    qint64 changes() const;
    qint64 last_insert_rowid() const;
    bool in_transaction() const;

    void begin_immediate();  // takes the write lock up front
    void begin_exclusive();
    void commit();
    void rollback() noexcept;

    // Schema helpers used by the migrations.
    bool table_exists(const QString& table);
    QStringList column_names(const QString& table);
    bool has_column(const QString& table, const QString& column);
    // Adds `column` with `declaration` (e.g. "TEXT DEFAULT ''") when it is
    // missing; returns true when it was added. Table and column names come
    // from constants in the code only.
    bool add_column_if_missing(const QString& table, const QString& column,
                               const QString& declaration);
    int user_version();
    void set_user_version(int version);

    // Copies the whole database into `target_path` with SQLite's online backup.
    void backup_to(const QString& target_path);

    [[noreturn]] void throw_error(int rc, const QString& context = QString()) const;

private:
    friend Conn open_connection(const QString& path);
    friend class Stmt;
    sqlite3* db_ = nullptr;
    QString path_;
    bool pooled_ = false;  // goes back to the idle pool when closed
};

// True for the errors of a file that is no sound database: not a database at
// all, or malformed. Busy, locked and I/O errors are not.
bool is_damage(const DbError& e);

// Binds an empty foreign key (or an empty unique code such as a barcode) as NULL.
QVariant fk(const QString& value);

// `text` with the LIKE pattern characters % _ \ taken literally, for a
// pattern written with ESCAPE '\':  "name LIKE ? ESCAPE '\\'" bound to
// "%" + like_escape(query) + "%".
QString like_escape(const QString& text);

// Busy wait applied to every new connection (open-time and busy_timeout).
// The shop runs with 8 s; tests shorten it through this same path.
std::chrono::milliseconds busy_timeout();
void set_busy_timeout(std::chrono::milliseconds timeout);

// How the journal is kept: WAL on a till of its own, DELETE with full sync on a
// shared or network data folder (WAL needs shared memory on one computer).
enum class JournalPolicy { Wal, Delete };
JournalPolicy journal_policy_for(const QString& db_path);
// Host/client network mode forces Delete for every path; standalone lets the
// file system decide.
void set_shared_data_folder(bool shared);

// Idle connections are kept per path and handed out again, because reading a
// large schema on every open costs far more than the work a screen asks for.
// Every checkout behaves as a fresh connection: no transaction, no statement
// left running, foreign keys on, the current busy wait. Nothing stays locked.
void set_pooling(bool enabled);
// Closes every idle connection (before a database file is replaced or removed).
void close_idle_connections();
// After a database file was replaced on disk: closes every idle connection and
// forgets how `path`'s journal was set up, so the next connection opens the
// new file and sets its journal up again.
void forget_file(const QString& path);

// Opens `path` with the connection pragmas in force. get_connection() is this
// on DB_PATH.
Conn open_connection(const QString& path);
Conn get_connection();

// A random version-4 UUID, lowercase, 8-4-4-4-12.
QString new_uuid();
// Current UTC time "yyyy-MM-ddTHH:mm:ss" from the program's clock (pinnable).
QString now_iso();

// Runs `work` on a fresh connection inside BEGIN IMMEDIATE; commits on normal
// return, rolls back and rethrows on any exception; always closes.
template <typename F>
auto transaction(F&& work) -> decltype(work(std::declval<Conn&>())) {
    Conn c = get_connection();
    c.begin_immediate();
    try {
        if constexpr (std::is_void_v<decltype(work(c))>) {
            work(c);
            c.commit();
        } else {
            auto result = work(c);
            c.commit();
            return result;
        }
    } catch (...) {
        c.rollback();
        throw;
    }
}

}  // namespace db
