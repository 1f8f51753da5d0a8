/*
 * Turns the network settings file into the mode and data folder this process uses, and guards
 * writes while a shared folder is in use. resolve() reads the file through read_config(), checks
 * the named folder with probe_folder() and returns a Resolution whose problem text is set when the
 * folder cannot be used. The caller then passes either that result or local_fallback() to apply().
 * apply() stores it in mutex-guarded globals and tells config and db about it; current(),
 * get_status() and check_share_before_write() read those globals. The set_* functions check the
 * signed-in role, then only rewrite the file.
 */
#include "core/network/network.h"

#include "core/network/share_guard.h"

#include "core/config.h"
#include "core/db/db.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "platform/platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace network {

namespace {

// Guards g_current, g_applied and g_share_lost, which start-up, status queries and the write guard
// may reach from different threads.
std::mutex g_mutex;
Resolution g_current;
// Stays false until the first apply(); until then current() rebuilds a default on each call.
bool g_applied = false;
ShareLostHandler g_share_lost;

QString local_data_dir(const QString& base_dir) {
    return QDir::cleanPath(QDir(base_dir).filePath(QStringLiteral("data")));
}

// The arguments fill %1, %2 and %3 in order: the Arabic reason, the native path (shown in both
// languages), then the English reason.
QString unreadable_text(const QString& path, const QString& why_ar, const QString& why_en) {
    return QStringLiteral(
               "ملف إعدادات الشبكة لا يمكن قراءته (%1):\n%2\n"
               "The network settings file cannot be read (%3):\n%2")
        .arg(why_ar, QDir::toNativeSeparators(path), why_en);
}

// Writes a probe file into `folder` and removes it again. Empty when the
// folder takes it; the failure's text otherwise, and whether it was refused
// for lack of permission.
struct Probe {
    bool ok = false;
    bool permission = false;
    QString error;
};
// Opens the probe file for writing, writes four bytes and flushes them, then removes the file. A
// folder only counts as usable when all three steps succeed.
Probe probe_folder(const QString& folder) {
    Probe p;
    QFile f(QDir(folder).filePath(QString::fromLatin1(PROBE_FILE_NAME)));
    // Cleared so that the errno read after a failed open belongs to this open and not to an
    // earlier call.
    errno = 0;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const int why = errno;
        // Any one sign is enough to report the failure as a permission problem: a permission errno
        // code, Qt's permission error kind, or a folder that is not writable.
        p.permission = why == EACCES || why == EPERM || why == EROFS ||
                       f.error() == QFileDevice::PermissionsError ||
                       !QFileInfo(folder).isWritable();
        p.error = f.errorString();
        return p;
    }
    // Checking the write and the flush catches a share that allows the file to be created but
    // rejects its data.
    const bool written = f.write("test") == 4 && f.flush();
    // Taken before close() and remove(), which replace the file's error text.
    const QString write_error = f.errorString();
    f.close();
    // The removal is tried even after a failed write so the probe file does not stay behind, but a
    // write failure is reported first.
    const bool removed = f.remove();
    if (!written) {
        p.error = write_error;
        return p;
    }
    // A file that was written but cannot be removed also fails the probe. Here only Qt's error
    // kind can mark it as a permission problem.
    if (!removed) {
        p.permission = f.error() == QFileDevice::PermissionsError;
        p.error = f.errorString();
        return p;
    }
    p.ok = true;
    return p;
}

QString problem_text(const QString& folder, const QString& why_ar, const QString& why_en) {
    return QStringLiteral(
               "مجلد البيانات المشترك لا يمكن استخدامه: %1\n%2\n"
               "The shared data folder cannot be used: %3")
        .arg(why_ar, QDir::toNativeSeparators(folder), why_en);
}

}  // namespace

// Mode::standalone breaks out to the final return, so any value not handled above also yields
// "standalone".
QString mode_name(Mode mode) {
    switch (mode) {
        case Mode::host:
            return QStringLiteral("host");
        case Mode::client:
            return QStringLiteral("client");
        case Mode::standalone:
            break;
    }
    return QStringLiteral("standalone");
}

// Trims and lowercases the text before comparing it with each mode's name, so " Host " gives
// Mode::host.
std::optional<Mode> mode_from_name(const QString& text) {
    const QString t = text.trimmed().toLower();
    for (Mode m : {Mode::standalone, Mode::host, Mode::client})
        if (t == mode_name(m)) return m;
    return std::nullopt;
}

QString config_path(const QString& base_dir) {
    return QDir(base_dir).filePath(QString::fromLatin1(CONFIG_FILE_NAME));
}

// A missing file returns state missing with the default standalone config. The state is set to
// unreadable before any check, so every early return reports the file as unreadable; only the last
// step sets ok.
ConfigFile read_config(const QString& base_dir) {
    ConfigFile out;
    const QString path = config_path(base_dir);
    if (!QFileInfo::exists(path)) return out;
    out.state = ConfigFile::State::unreadable;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        out.problem = unreadable_text(path, QStringLiteral("تعذّر فتحه"), f.errorString());
        return out;
    }
    const QByteArray bytes = f.readAll();
    // A file that holds only whitespace is treated the same as an empty one.
    if (bytes.trimmed().isEmpty()) {
        out.problem = unreadable_text(path, QStringLiteral("الملف فارغ"), QStringLiteral("empty"));
        return out;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A null document means the text failed to parse; otherwise it parsed but is not an object,
    // such as an array.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        out.problem = unreadable_text(
            path, QStringLiteral("ليس نص JSON سليماً"),
            doc.isNull() ? error.errorString() : QStringLiteral("not a JSON object"));
        return out;
    }
    const QJsonObject o = doc.object();
    const QJsonValue mode = o.value(QStringLiteral("mode"));
    const QJsonValue shared = o.value(QStringLiteral("shared_path"));
    // Absent keys are accepted, and shared_path may also be null. Any other value that is not a
    // string rejects the whole file.
    if ((!mode.isUndefined() && !mode.isString()) ||
        (!shared.isUndefined() && !shared.isNull() && !shared.isString())) {
        out.problem = unreadable_text(path, QStringLiteral("قيمة ليست نصاً"),
                                      QStringLiteral("a value that is not text"));
        return out;
    }
    // A missing "mode" reads as standalone; an absent or null shared_path becomes an empty string
    // once trimmed.
    const QString mode_text = mode.toString(QStringLiteral("standalone"));
    const std::optional<Mode> m = mode_from_name(mode_text);
    if (!m) {
        out.problem = unreadable_text(path, QStringLiteral("وضع غير معروف \"%1\"").arg(mode_text),
                                      QStringLiteral("unknown mode \"%1\"").arg(mode_text));
        return out;
    }
    out.state = ConfigFile::State::ok;
    out.config = {*m, shared.toString().trimmed()};
    return out;
}

void write_config(const QString& base_dir, const NetworkConfig& config) {
    QJsonObject o;
    o.insert(QStringLiteral("mode"), mode_name(config.mode));
    // Standalone always stores an empty shared_path, whatever the config held.
    o.insert(QStringLiteral("shared_path"),
             config.mode == Mode::standalone ? QString() : config.shared_path);
    const QString path = config_path(base_dir);
    // QSaveFile writes a temporary file beside the target and renames it over
    // the target only once everything was written and flushed.
    QSaveFile f(path);
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok) {
        // Qt indents by four; the file is written with two (one flat object,
        // so every member line carries exactly one level).
        QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Indented);
        // Only matches a newline followed by four spaces and a quote, which is how each member
        // line of the one-level object starts.
        text.replace("\n    \"", "\n  \"");
        f.write(text);
        ok = f.commit();
    }
    if (!ok)
        throw AppError(QStringLiteral("تعذّر حفظ إعدادات الشبكة / The network settings could not "
                                      "be saved: %1\n%2")
                           .arg(QDir::toNativeSeparators(path), f.errorString()));
    // The rename itself reaches the disk only with the folder's entries.
    platform::sync_folder(base_dir);
}

// r starts as standalone on base_dir/data, and each failure returns early with only problem set.
// The caller must check problem before using mode or data_dir. When the file is unreadable, asked
// also stays at its default.
Resolution resolve(const QString& base_dir) {
    Resolution r;
    r.data_dir = local_data_dir(base_dir);
    const ConfigFile file = read_config(base_dir);
    if (file.state == ConfigFile::State::unreadable) {
        r.problem = file.problem;
        return r;
    }
    r.asked = file.config;
    // Standalone returns without checking any folder.
    if (file.config.mode == Mode::standalone) return r;

    // A host that names no folder shares its own data folder; it still keeps
    // the journal a shared folder needs, because the clients open it too.
    QString folder = file.config.shared_path;
    if (folder.isEmpty()) {
        if (file.config.mode == Mode::client) {
            r.problem =
                problem_text(config_path(base_dir), QStringLiteral("لم يُحدَّد مسار المجلد المشترك"),
                             QStringLiteral("no shared folder is named"));
            return r;
        }
        folder = r.data_dir;
    }
    // Only a host creates a missing folder. A client's missing folder falls through to the
    // existence check and is reported.
    if (file.config.mode == Mode::host && !QFileInfo::exists(folder) && !QDir().mkpath(folder)) {
        r.problem = problem_text(folder, QStringLiteral("تعذّر إنشاء المجلد"),
                                 QStringLiteral("the folder could not be created"));
        return r;
    }
    const QFileInfo info(folder);
    if (!info.exists()) {
        r.problem = problem_text(folder, QStringLiteral("المسار غير موجود أو غير قابل للوصول"),
                                 QStringLiteral("the path does not exist or cannot be reached"));
        return r;
    }
    if (!info.isDir()) {
        r.problem = problem_text(folder, QStringLiteral("المسار موجود لكنه ليس مجلداً"),
                                 QStringLiteral("the path is not a folder"));
        return r;
    }
    const Probe probe = probe_folder(folder);
    if (!probe.ok) {
        r.problem = problem_text(folder, QStringLiteral("لا يمكن الكتابة في المجلد"),
                                 QStringLiteral("it does not accept a file (%1)").arg(probe.error));
        return r;
    }
    // Checked last, after the folder has accepted a probe file, so an empty but writable share is
    // still refused for a client.
    if (file.config.mode == Mode::client &&
        !QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(config::DB_FILE_NAME)))) {
        r.problem = problem_text(
            folder,
            QStringLiteral("لا توجد فيه بيانات المحل (%1)؛ هل المجلد المشترك موصول؟")
                .arg(QString::fromLatin1(config::DB_FILE_NAME)),
            QStringLiteral("it holds no shop data (%1); is the host's share connected?")
                .arg(QString::fromLatin1(config::DB_FILE_NAME)));
        return r;
    }
    // mode and data_dir change only here, once every check has passed.
    r.mode = file.config.mode;
    r.data_dir = QDir::cleanPath(folder);
    return r;
}

// Keeps asked from the failed result so the status still shows what the file wanted. The local
// folder comes from config::paths().base_dir, not from the base_dir given to resolve().
Resolution local_fallback(const Resolution& failed) {
    Resolution r = failed;
    r.mode = Mode::standalone;
    r.fallback = true;
    r.problem.clear();
    r.data_dir = local_data_dir(config::paths().base_dir);
    return r;
}

// Stores the resolution under the lock with problem cleared. The config and db calls run after the
// lock is released.
void apply(const Resolution& resolution) {
    {
        std::lock_guard lock(g_mutex);
        g_current = resolution;
        g_current.problem.clear();
        g_applied = true;
    }
    config::set_data_dir(resolution.data_dir);
    db::set_shared_data_folder(resolution.mode != Mode::standalone);
}

// Returns a reference to the shared object, so a later apply() changes what a caller holding it
// sees.
const Resolution& current() {
    std::lock_guard lock(g_mutex);
    if (!g_applied) {
        // Nothing applied (tests, tools): the folders as they are set now.
        g_current = Resolution{};
        g_current.data_dir = config::paths().data_dir;
    }
    return g_current;
}

// shared_path is re-read from the file now, so it can differ from the mode in force after a set_*
// call.
NetworkStatus get_status() {
    const Resolution& r = current();
    NetworkStatus s;
    s.mode = mode_name(r.mode);
    const ConfigFile file = read_config(config::paths().base_dir);
    if (file.state == ConfigFile::State::ok) s.shared_path = file.config.shared_path;
    s.active = r.mode != Mode::standalone;
    s.fallback = r.fallback;
    s.current_data_dir = config::paths().data_dir;
    return s;
}

// Uses the first IPv4 address the name resolves to. A name with only non-IPv4 addresses still
// gives dashes for both values.
std::pair<QString, QString> get_local_hostname_and_ip() {
    const QString none = QStringLiteral("—");
    const QString name = QHostInfo::localHostName();
    if (name.isEmpty()) return {none, none};
    const QHostInfo info = QHostInfo::fromName(name);
    if (info.error() != QHostInfo::NoError) return {none, none};
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) return {name, a.toString()};
    return {none, none};
}

void set_standalone() {
    session().require_role(QStringLiteral("manager"));
    write_config(config::paths().base_dir, {Mode::standalone, QString()});
}

QString set_host(const QString& folder) {
    session().require_role(QStringLiteral("manager"));
    // A blank folder means base_dir/data; otherwise the trimmed text is used.
    const QString dir =
        folder.trimmed().isEmpty() ? local_data_dir(config::paths().base_dir) : folder.trimmed();
    if (!QDir().mkpath(dir))
        throw AppError(QStringLiteral("تعذّر إنشاء المجلد / The folder could not be created: ") +
                       QDir::toNativeSeparators(dir));
    write_config(config::paths().base_dir, {Mode::host, dir});
    return dir;
}

void set_client(const QString& path) {
    session().require_role(QStringLiteral("manager"));
    if (path.trimmed().isEmpty())
        throw AppError(QStringLiteral("لم يُدخَل مسار / No path was given"));
    write_config(config::paths().base_dir, {Mode::client, path.trimmed()});
}

// Needs no signed-in role and writes nothing but the probe file. The clock starts before the
// existence check, so the latency covers the lookups as well as the probe.
ConnectionTest test_connection(const QString& path) {
    ConnectionTest t;
    const QString p = path.trimmed();
    if (p.isEmpty()) {
        t.message = QStringLiteral("لم يُدخَل مسار");
        return t;
    }
    QElapsedTimer clock;
    clock.start();
    const QFileInfo info(p);
    if (!info.exists()) {
        t.message = QStringLiteral("المسار غير موجود أو غير قابل للوصول:") + QLatin1Char('\n') + p +
                    QStringLiteral("\n\n") +
                    QStringLiteral(
                        "تأكد من: 1) الجهازان على نفس الشبكة  2) المجلد مُشارَك فعلياً  3) كتابة "
                        "المسار بالشكل الصحيح (مثال: \\\\PC-NAME\\Davo_Data)");
        return t;
    }
    if (!info.isDir()) {
        t.message = QStringLiteral("المسار موجود لكنه ليس مجلداً");
        return t;
    }
    const Probe probe = probe_folder(p);
    if (probe.ok) {
        t.ok = true;
        t.message = QStringLiteral("✅  الاتصال ناجح — القراءة والكتابة تعملان بشكل سليم");
        // Nanoseconds ÷ 1e5 gives tenths of a millisecond, which are rounded and then divided by
        // 10. For example, 12,345,678 ns gives 123.46, rounded to 123, which is 12.3 ms.
        t.latency_ms = std::round(static_cast<double>(clock.nsecsElapsed()) / 1e5) / 10.0;
        return t;
    }
    // Only a permission failure gets the read/write-sharing hint; any other failure shows Qt's
    // error text.
    if (probe.permission) {
        t.message = QStringLiteral(
            "المسار موجود لكن لا توجد صلاحية كتابة عليه.\nتأكد أن المجلد مُشارَك بصلاحية "
            "'Read/Write' وليس 'Read Only' فقط.");
        return t;
    }
    t.message = QStringLiteral("فشل الاتصال: ") + probe.error;
    return t;
}

void set_share_lost_handler(ShareLostHandler handler) {
    std::lock_guard lock(g_mutex);
    g_share_lost = std::move(handler);
}

QString share_lost_text(const QString& folder) {
    return QStringLiteral(
               "تعذّر الوصول إلى مجلد البيانات المشترك، ولم يُحفَظ شيء:\n%1\n"
               "تأكد أن الجهاز الرئيسي يعمل وأن الشبكة متصلة ثم أعد المحاولة.\n\n"
               "The shared data folder cannot be reached; nothing was saved:\n%1\n"
               "Check that the host is on and the network connected, then try again.")
        .arg(QDir::toNativeSeparators(folder));
}

// The state and handler are copied under the lock, and everything after runs without it. This
// keeps the lock free while the handler waits for the owner.
void check_share_before_write(const QString& db_path) {
    QString folder;
    ShareLostHandler ask;
    {
        std::lock_guard lock(g_mutex);
        if (!g_applied || g_current.mode == Mode::standalone) return;
        folder = g_current.data_dir;
        ask = g_share_lost;
    }
    // Only a file directly inside the shared data folder is guarded; any other path returns at
    // once.
    if (QFileInfo(db_path).absolutePath() != QFileInfo(folder).absoluteFilePath()) return;
    // A fresh look each time: a file information object would answer from its cache.
    while (!QFileInfo::exists(db_path)) {
        const QString message = share_lost_text(folder);
        std::fprintf(stdout, "[network] shared folder lost: %s\n", folder.toUtf8().constData());
        std::fflush(stdout);
        if (!ask || !ask(message)) throw AppError(message);
    }
}

}  // namespace network
