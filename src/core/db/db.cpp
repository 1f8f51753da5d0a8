#include "core/db/db.h"

#include "core/clock.h"
#include "core/config.h"
#include "core/network/share_guard.h"
#include "core/text/fold.h"
#include "platform/platform.h"

#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

// Busy and locked both count as busy, so exec_retrying_busy retries on either.
bool DbError::is_busy() const noexcept { return code() == SQLITE_BUSY || code() == SQLITE_LOCKED; }
bool DbError::is_constraint() const noexcept { return code() == SQLITE_CONSTRAINT; }

namespace db {

// ---------------------------------------------------------------- Row -----

const QStringList& Row::columns() const {
    // A default-constructed Row has no column list; the static empty list lets columns() still
    // return a reference.
    static const QStringList empty;
    return columns_ ? *columns_ : empty;
}

// Gives -1 for an unknown name or a default Row, and value(int) turns -1 into QVariant(), so every
// name-based reader falls back on unknown columns.
int Row::index_of(const QString& column) const {
    if (!columns_) return -1;
    return static_cast<int>(columns_->indexOf(column));
}

QVariant Row::value(int index) const {
    if (index < 0 || index >= values_.size()) return {};
    return values_.at(index);
}

QVariant Row::value(const QString& column) const { return value(index_of(column)); }

bool Row::is_null(const QString& column) const { return !value(column).isValid(); }

QString Row::text(const QString& column, const QString& fallback) const {
    const QVariant v = value(column);
    return v.isValid() ? v.toString() : fallback;
}

qint64 Row::integer(const QString& column, qint64 fallback) const {
    const QVariant v = value(column);
    if (!v.isValid()) return fallback;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok) return n;
    const double d = v.toDouble(&ok);
    return ok ? static_cast<qint64>(d) : fallback;
}

double Row::real(const QString& column, double fallback) const {
    const QVariant v = value(column);
    if (!v.isValid()) return fallback;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : fallback;
}

// Any non-zero number is true; text that parses as neither integer nor double, such as "yes",
// makes integer() return its fallback 0, so the flag is false.
bool Row::flag(const QString& column, bool fallback) const {
    const QVariant v = value(column);
    if (!v.isValid()) return fallback;
    return integer(column, 0) != 0;
}

// The positional readers have no fallback: NULL gives an empty QString here and 0 from integer()
// and real().
QString Row::text(int index) const {
    const QVariant v = value(index);
    return v.isValid() ? v.toString() : QString();
}

qint64 Row::integer(int index) const { return value(index).toLongLong(); }
double Row::real(int index) const { return value(index).toDouble(); }

// A join returning two columns with the same name yields one key, holding the later column's
// value, because insert() overwrites.
QVariantMap Row::to_map() const {
    QVariantMap m;
    for (int i = 0; i < size(); ++i) m.insert(columns().at(i), values_.at(i));
    return m;
}

// --------------------------------------------------------------- Stmt -----

Stmt::Stmt(Conn* conn, sqlite3_stmt* stmt) : conn_(conn), stmt_(stmt) {
    // Column names are read once per statement and shared by pointer with every Row it produces,
    // so rows never copy the list.
    const int n = sqlite3_column_count(stmt_);
    auto cols = std::make_shared<QStringList>();
    cols->reserve(n);
    for (int i = 0; i < n; ++i) cols->append(QString::fromUtf8(sqlite3_column_name(stmt_, i)));
    columns_ = std::move(cols);
}

// The moved-from statement pointer is nulled so its destructor finalizes nothing.
Stmt::Stmt(Stmt&& o) noexcept : conn_(o.conn_), stmt_(o.stmt_), columns_(std::move(o.columns_)) {
    o.stmt_ = nullptr;
}

// The statement held so far is finalized before the other one is taken over.
Stmt& Stmt::operator=(Stmt&& o) noexcept {
    if (this != &o) {
        if (stmt_) sqlite3_finalize(stmt_);
        conn_ = o.conn_;
        stmt_ = o.stmt_;
        columns_ = std::move(o.columns_);
        o.stmt_ = nullptr;
    }
    return *this;
}

Stmt::~Stmt() {
    if (stmt_) sqlite3_finalize(stmt_);
}

// Bools go in as 0 or 1, every integer type as a 64-bit integer, byte arrays as blobs, and any
// other type as its toString() text. SQLITE_TRANSIENT makes SQLite copy the bytes, since the local
// QByteArray dies at the end of the case.
Stmt& Stmt::bind(int position, const QVariant& v) {
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(stmt_, position);
    } else {
        switch (v.metaType().id()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt_, position, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(stmt_, position, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt_, position, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc =
                    sqlite3_bind_blob64(stmt_, position, b.constData(), b.size(), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt_, position, t.constData(), t.size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
        }
    }
    // Errors go through the connection so SQLite's message is included, prefixed "bind: ".
    if (rc != SQLITE_OK) conn_->throw_error(rc, QStringLiteral("bind"));
    return *this;
}

// The name must carry its prefix: binding "name" against ":name" finds index 0 and throws
// SQLITE_RANGE.
Stmt& Stmt::bind(const QString& name, const QVariant& value) {
    const QByteArray key = name.toUtf8();
    const int idx = sqlite3_bind_parameter_index(stmt_, key.constData());
    if (idx == 0) throw DbError(SQLITE_RANGE, QStringLiteral("unknown SQL parameter %1").arg(name));
    return bind(idx, value);
}

// The count must match exactly: SQL with two placeholders given one value throws before anything
// is bound.
Stmt& Stmt::bind_all(const QVariantList& positional) {
    const int expected = sqlite3_bind_parameter_count(stmt_);
    if (positional.size() != expected)
        throw DbError(
            SQLITE_RANGE,
            QStringLiteral("SQL expects %1 values, %2 given").arg(expected).arg(positional.size()));
    for (int i = 0; i < positional.size(); ++i) bind(i + 1, positional.at(i));
    return *this;
}

// A key absent from the SQL throws; a parameter the map leaves out stays unbound and so reads as
// NULL.
Stmt& Stmt::bind_all(const Named& named) {
    for (auto it = named.cbegin(); it != named.cend(); ++it) bind(it.key(), it.value());
    return *this;
}

// On failure the statement is reset before throwing; throw_error never returns, so nothing follows
// it.
bool Stmt::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(stmt_);
    conn_->throw_error(rc);
}

// The type is read per column per row, because an SQLite column can hold different types in
// different rows.
Row Stmt::row() const {
    const int n = static_cast<int>(columns_->size());
    QVariantList values;
    values.reserve(n);
    for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(stmt_, i)) {
            case SQLITE_NULL:
                values.append(QVariant());
                break;
            case SQLITE_INTEGER:
                values.append(QVariant(static_cast<qint64>(sqlite3_column_int64(stmt_, i))));
                break;
            case SQLITE_FLOAT:
                values.append(QVariant(sqlite3_column_double(stmt_, i)));
                break;
            case SQLITE_BLOB: {
                const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
                values.append(QVariant(QByteArray(p, sqlite3_column_bytes(stmt_, i))));
                break;
            }
            default: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
                values.append(QVariant(QString::fromUtf8(p, sqlite3_column_bytes(stmt_, i))));
                break;
            }
        }
    }
    return Row(columns_, std::move(values));
}

// A failure partway through throws, and the rows gathered so far are discarded.
Rows Stmt::all() {
    Rows rows;
    while (step()) rows.push_back(row());
    return rows;
}

// Clearing the bindings after the reset means the next run starts with every parameter NULL.
void Stmt::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

// --------------------------------------------------------------- Conn -----

namespace {
// Declared ahead because close() needs it; it is defined with the pool state further down.
bool give_back(const QString& path, sqlite3* handle);
}  // namespace

// The moved-from connection keeps no handle, so its destructor closes nothing.
Conn::Conn(Conn&& o) noexcept : db_(o.db_), path_(std::move(o.path_)), pooled_(o.pooled_) {
    o.db_ = nullptr;
}

// The current handle is closed first, which may return it to the pool.
Conn& Conn::operator=(Conn&& o) noexcept {
    if (this != &o) {
        close();
        db_ = o.db_;
        path_ = std::move(o.path_);
        pooled_ = o.pooled_;
        o.db_ = nullptr;
    }
    return *this;
}

Conn::~Conn() { close(); }

void Conn::close() {
    if (!db_) return;
    // An unfinished transaction is rolled back rather than left holding a lock.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // Only a clean connection goes back: no statement may still be open on it.
    const bool clean = sqlite3_get_autocommit(db_) && sqlite3_next_stmt(db_, nullptr) == nullptr;
    // A connection still holding a statement is closed with sqlite3_close_v2, which defers the
    // real close until that statement is finalized, instead of being pooled.
    if (!(pooled_ && clean && give_back(path_, db_))) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// The message comes from the handle when there is one, otherwise from the bare code; context
// becomes a prefix, as in "bind: database is locked".
void Conn::throw_error(int rc, const QString& context) const {
    QString msg =
        db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
    int code = db_ ? sqlite3_extended_errcode(db_) : rc;
    // Extended codes keep the primary code in their low byte; when that byte differs from rc, the
    // handle's code belongs to an earlier error and rc is used instead.
    if ((code & 0xff) != (rc & 0xff)) code = rc;  // errmsg may be stale after reset
    if (!context.isEmpty()) msg = context + QStringLiteral(": ") + msg;
    throw DbError(code, msg);
}

// Only the first statement of the text is compiled. Text with no statement at all, only whitespace
// or a comment, returns SQLITE_OK with no statement and is reported as "empty SQL statement".
Stmt Conn::prepare(const QString& sql) {
    if (!db_) throw DbError(SQLITE_MISUSE, QStringLiteral("connection is closed"));
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc =
        sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (stmt) sqlite3_finalize(stmt);
        throw_error(rc);
    }
    if (!stmt) throw DbError(SQLITE_MISUSE, QStringLiteral("empty SQL statement"));
    return Stmt(this, stmt);
}

// Rows a statement yields are stepped past and dropped; the return value is sqlite3_changes64, so
// after a statement that changes nothing it reports the last insert, update or delete on this
// connection.
qint64 Conn::exec(const QString& sql, const QVariantList& params) {
    Stmt s = prepare(sql);
    s.bind_all(params);
    while (s.step()) {
    }
    return changes();
}

qint64 Conn::exec(const QString& sql, const Named& params) {
    Stmt s = prepare(sql);
    s.bind_all(params);
    while (s.step()) {
    }
    return changes();
}

// Runs every statement in the text; SQLite's error string is copied, then freed with sqlite3_free.
void Conn::exec_script(const QString& sql) {
    if (!db_) throw DbError(SQLITE_MISUSE, QStringLiteral("connection is closed"));
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw DbError(sqlite3_extended_errcode(db_), msg);
    }
}

Rows Conn::query(const QString& sql, const QVariantList& params) {
    Stmt s = prepare(sql);
    s.bind_all(params);
    return s.all();
}

Rows Conn::query(const QString& sql, const Named& params) {
    Stmt s = prepare(sql);
    s.bind_all(params);
    return s.all();
}

// Only the first row is read; the rest are never stepped, and the statement is finalized when s
// goes out of scope.
std::optional<Row> Conn::query_one(const QString& sql, const QVariantList& params) {
    Stmt s = prepare(sql);
    s.bind_all(params);
    if (s.step()) return s.row();
    return std::nullopt;
}

std::optional<Row> Conn::query_one(const QString& sql, const Named& params) {
    Stmt s = prepare(sql);
    s.bind_all(params);
    if (s.step()) return s.row();
    return std::nullopt;
}

// A NULL in the first column and no row at all both return QVariant().
QVariant Conn::scalar(const QString& sql, const QVariantList& params) {
    auto r = query_one(sql, params);
    return r ? r->value(0) : QVariant();
}

// A closed connection answers 0 or false instead of throwing.
qint64 Conn::changes() const { return db_ ? sqlite3_changes64(db_) : 0; }
qint64 Conn::last_insert_rowid() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
bool Conn::in_transaction() const { return db_ && !sqlite3_get_autocommit(db_); }

namespace {
// Runs a statement that takes locks from a connection holding none. SQLite
// answers busy at once, without its busy wait, when two connections would
// otherwise deadlock (both switching the journal mode of a new file, say);
// starting over is safe here, so it is retried for the usual busy time.
void exec_retrying_busy(Conn& c, const QString& sql) {
    // Retries every 20 ms: with the default 8000 ms wait that is about 400 attempts. Non-busy
    // errors, or a connection already inside a transaction, are rethrown at once.
    const auto give_up_after = busy_timeout();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        try {
            c.exec_script(sql);
            return;
        } catch (const DbError& e) {
            if (!e.is_busy() || c.in_transaction() ||
                std::chrono::steady_clock::now() - start >= give_up_after)
                throw;
        }
        sqlite3_sleep(20);
    }
}
}  // namespace

// The share check runs before the write lock is requested.
void Conn::begin_immediate() {
    // A till whose shared folder went away writes nothing anywhere else.
    network::check_share_before_write(path_);
    exec_retrying_busy(*this, QStringLiteral("BEGIN IMMEDIATE"));
}
void Conn::begin_exclusive() { exec_retrying_busy(*this, QStringLiteral("BEGIN EXCLUSIVE")); }
// A failed commit throws with the transaction still open; transaction() then rolls it back.
void Conn::commit() { exec_script(QStringLiteral("COMMIT")); }

// Does nothing outside a transaction, so it can follow a commit that already failed; the ROLLBACK
// result is ignored to keep it noexcept.
void Conn::rollback() noexcept {
    if (db_ && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Only tables count; a view or index with that name gives false.
bool Conn::table_exists(const QString& table) {
    return query_one(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"),
                     {table})
        .has_value();
}

QStringList Conn::column_names(const QString& table) {
    QStringList names;
    // pragma_table_info() takes the table name as a bound value.
    for (const Row& r : query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
        names << r.text(0);
    return names;
}

bool Conn::has_column(const QString& table, const QString& column) {
    return column_names(table).contains(column);
}

// Returns false without touching the table when the column exists; the names are double-quoted and
// the declaration is spliced in as written.
bool Conn::add_column_if_missing(const QString& table, const QString& column,
                                 const QString& declaration) {
    if (has_column(table, column)) return false;
    exec_script(
        QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3").arg(table, column, declaration));
    return true;
}

int Conn::user_version() {
    return static_cast<int>(scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
}

void Conn::set_user_version(int version) {
    exec_script(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// The target gets the same busy wait; the copy asks for all pages in one step (-1). On busy or
// locked it sleeps 50 ms, so with 8000 ms it gives up after 160 sleeps. sqlite3_backup_finish runs
// on every path, and the message is read from the target before it is closed.
void Conn::backup_to(const QString& target_path) {
    if (!db_) throw DbError(SQLITE_MISUSE, QStringLiteral("connection is closed"));
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(target_path.toUtf8().constData(), &dest,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg =
            dest ? QString::fromUtf8(sqlite3_errmsg(dest)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(dest);
        throw DbError(rc, QStringLiteral("backup target: ") + msg);
    }
    sqlite3_busy_timeout(dest, static_cast<int>(busy_timeout().count()));
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", db_, "main");
    if (!b) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(dest));
        const int code = sqlite3_extended_errcode(dest);
        sqlite3_close_v2(dest);
        throw DbError(code, QStringLiteral("backup: ") + msg);
    }
    // Another till holding the lock is waited out for the usual busy time,
    // then the copy fails as busy instead of hanging.
    const qint64 give_up_after = busy_timeout().count();
    qint64 waited = 0;
    do {
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (waited >= give_up_after) break;
            sqlite3_sleep(50);
            waited += 50;
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    const int finish = sqlite3_backup_finish(b);
    const QString msg = QString::fromUtf8(sqlite3_errmsg(dest));
    sqlite3_close_v2(dest);
    if (rc != SQLITE_DONE || finish != SQLITE_OK)
        throw DbError(rc != SQLITE_DONE ? rc : finish, QStringLiteral("backup: ") + msg);
}

// ------------------------------------------------------------ opening -----

namespace {
// The shared busy wait in milliseconds, read by every open and checkout; at most kMaxIdlePerPath
// idle handles are kept per path, in g_idle under g_pool_mutex.
std::atomic<qint64> g_busy_ms{8000};
std::atomic<bool> g_pooling{true};
constexpr int kMaxIdlePerPath = 8;
std::mutex g_pool_mutex;
QHash<QString, std::vector<sqlite3*>> g_idle;

// Returns false when pooling is off or the path already has 8 idle handles, and the caller then
// closes the handle: a ninth returned handle is closed.
bool give_back(const QString& path, sqlite3* handle) {
    if (!g_pooling) return false;
    std::lock_guard lock(g_pool_mutex);
    auto& list = g_idle[path];
    if (static_cast<int>(list.size()) >= kMaxIdlePerPath) return false;
    list.push_back(handle);
    return true;
}

// Hands out the most recently returned handle first.
sqlite3* take_idle(const QString& path) {
    std::lock_guard lock(g_pool_mutex);
    auto it = g_idle.find(path);
    if (it == g_idle.end() || it->empty()) return nullptr;
    sqlite3* h = it->back();
    it->pop_back();
    return h;
}
// Network mode forces the DELETE journal; g_journal_done is guarded by g_journal_mutex.
std::atomic<bool> g_shared_folder{false};
std::mutex g_journal_mutex;
QSet<QString> g_journal_done;  // paths whose journal mode was set in this process
}  // namespace

std::chrono::milliseconds busy_timeout() { return std::chrono::milliseconds(g_busy_ms.load()); }
// Affects connections opened or checked out later, not ones already open.
void set_busy_timeout(std::chrono::milliseconds timeout) { g_busy_ms = timeout.count(); }

// Turning pooling off empties the pool; turning it on keeps nothing from before.
void set_pooling(bool enabled) {
    g_pooling = enabled;
    if (!enabled) close_idle_connections();
}

// The pool is swapped out under the lock and closed after it is released, so closing never holds
// the mutex. Checked-out connections are untouched.
void close_idle_connections() {
    QHash<QString, std::vector<sqlite3*>> idle;
    {
        std::lock_guard lock(g_pool_mutex);
        idle.swap(g_idle);
    }
    for (const auto& list : std::as_const(idle))
        for (sqlite3* h : list) sqlite3_close_v2(h);
}

// Closes idle handles for every path, not only this one.
void forget_file(const QString& path) {
    close_idle_connections();
    std::lock_guard lock(g_journal_mutex);
    g_journal_done.remove(path);
}

// Idle handles are closed before the flag changes, so none opened under the old setting is handed
// out again.
void set_shared_data_folder(bool shared) {
    close_idle_connections();  // their journal mode was chosen for the old setting
    g_shared_folder = shared;
    std::lock_guard lock(g_journal_mutex);
    g_journal_done.clear();  // the next connection applies the new mode
}

// A path such as "//server/share/orvane.db" is judged as given; otherwise its absolute folder is
// checked, and only a local folder gets WAL.
JournalPolicy journal_policy_for(const QString& db_path) {
    if (g_shared_folder) return JournalPolicy::Delete;
    // The raw path first: QFileInfo would fold a "//server/share" prefix.
    if (platform::is_network_path(db_path)) return JournalPolicy::Delete;
    const QString folder = QFileInfo(db_path).absolutePath();
    return platform::is_network_path(folder) ? JournalPolicy::Delete : JournalPolicy::Wal;
}

// Compares the stored code with the primary codes exactly.
bool is_damage(const DbError& e) {
    return e.code() == SQLITE_NOTADB || e.code() == SQLITE_CORRUPT;
}

// An empty string binds as NULL, any other as text.
QVariant fk(const QString& value) { return value.isEmpty() ? QVariant() : QVariant(value); }

// "50%_off" becomes "50\%\_off", so both characters match literally.
QString like_escape(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += ch;
    }
    return escaped;
}

namespace {
// SQL fold(text): the search key of text::fold, so name searches in SQL
// match what the screens' filters match. NULL stays NULL. It runs once per
// row of a search: the key is built in a reused buffer and handed over
// terminated (length -1), so SQLite copies it into the result register's
// own buffer without allocating and the instr() or LIKE reading it next
// copies nothing.
void sql_fold(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // SQL NULL in gives NULL out.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
    thread_local std::string key;
    // The reused per-thread buffer is sized to the input bytes plus one for the terminator.
    key.resize(size + 1);
    std::ptrdiff_t n = text::fold_utf8_simple(data, size, key.data());
    // When the quick fold returns a negative count, the full fold_utf8 writes key instead, and n
    // becomes its length.
    if (n < 0) {
        text::fold_utf8(data, size, key);
        n = static_cast<std::ptrdiff_t>(key.size());
        key.push_back('\0');
    }
    key[static_cast<std::size_t>(n)] = '\0';
    // A terminated key would stop at the first NUL, so text holding one is handed over with its
    // explicit length.
    if (std::memchr(key.data(), 0, static_cast<std::size_t>(n)))  // a NUL inside the text
        return sqlite3_result_text64(ctx, key.data(), static_cast<sqlite3_uint64>(n),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
    sqlite3_result_text(ctx, key.data(), -1, SQLITE_TRANSIENT);
}
}  // namespace

Conn open_connection(const QString& path) {
    Conn c;
    // A pooled handle keeps fold(), its journal mode and synchronous=FULL from its first open;
    // only the busy wait and foreign keys are applied again.
    if (sqlite3* idle = take_idle(path)) {
        c.db_ = idle;
        c.path_ = path;
        c.pooled_ = true;
        sqlite3_busy_timeout(idle, static_cast<int>(g_busy_ms.load()));
        c.exec_script(QStringLiteral("PRAGMA foreign_keys=ON"));
        return c;
    }
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        throw DbError(rc, QStringLiteral("cannot open %1: %2").arg(path, msg));
    }
    // Registered as deterministic, which lets SQLite use fold() in index expressions.
    const int fold_rc =
        sqlite3_create_function_v2(handle, "fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   sql_fold, nullptr, nullptr, nullptr);
    if (fold_rc != SQLITE_OK) {
        sqlite3_close_v2(handle);
        throw DbError(fold_rc, QStringLiteral("cannot register fold()"));
    }
    c.db_ = handle;
    c.path_ = path;
    // Records whether pooling was on at open; give_back checks the switch again on close.
    c.pooled_ = g_pooling;
    sqlite3_busy_timeout(handle, static_cast<int>(g_busy_ms.load()));
    // Errors then carry extended codes, which throw_error compares by their low byte.
    sqlite3_extended_result_codes(handle, 1);

    // Two threads opening the same new path at once may both run the switch; the busy retry covers
    // their collision.
    bool need_mode = false;
    {
        std::lock_guard lock(g_journal_mutex);
        need_mode = !g_journal_done.contains(path);
    }
    if (need_mode) {
        // The switch takes a lock and may rewrite the header, so it runs once
        // per path per process; the mode itself is kept in the file.
        const bool wal = journal_policy_for(path) == JournalPolicy::Wal;
        exec_retrying_busy(c, wal ? QStringLiteral("PRAGMA journal_mode=WAL")
                                  : QStringLiteral("PRAGMA journal_mode=DELETE"));
        std::lock_guard lock(g_journal_mutex);
        g_journal_done.insert(path);
    }
    // A sale the customer holds a receipt for must survive a power cut, so
    // every connection syncs fully, whatever the journal mode.
    exec_retrying_busy(c, QStringLiteral("PRAGMA foreign_keys=ON;PRAGMA synchronous=FULL"));
    return c;
}

// Always opens config::paths().db_path as it is when called, so set_data_dir takes effect for the
// next connection.
Conn get_connection() { return open_connection(config::paths().db_path); }

// Braces removed: 36 characters of hex digits and hyphens.
QString new_uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Seconds precision with no time-zone suffix; the "T" is kept as a literal.
QString now_iso() { return clock_::now_utc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

}  // namespace db
