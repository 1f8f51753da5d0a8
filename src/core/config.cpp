/*
 * Computes the program's folder paths lazily under one mutex. paths() fills them on its first call
 * from the default base folder, set_base_dir replaces them outright, and set_data_dir recomputes
 * them under a new data folder while keeping the base. Every data subfolder and the database path
 * are joined onto data_dir, so changing it moves them all together. app_version reads a VERSION
 * file once and keeps it for the life of the process.
 */
#include "core/config.h"

#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace config {
namespace {

std::mutex g_mutex;
Paths g_paths;
bool g_ready = false;

QString join(const QString& a, const QString& b) { return QDir(a).filePath(b); }

// The executable's folder; a program started from a build tree of the
// project works on the project root, so a developer's data stays in one place.
QString default_base_dir() {
    // DAVO_BASE_DIR lets several copies run side by side on one machine (and
    // the start-up benchmark use a throwaway folder).
    const QString forced = qEnvironmentVariable("DAVO_BASE_DIR");
    // A non-empty override wins over both the build-tree check and the executable's folder.
    if (!forced.isEmpty()) return forced;
    const QString exe_dir = platform::executable_dir();
#ifdef DAVO_SOURCE_DIR
    // A CMakeCache.txt in the executable's folder or its parent marks a build tree; this test
    // exists only when DAVO_SOURCE_DIR was defined at compile time.
    if (QFileInfo::exists(join(exe_dir, QStringLiteral("CMakeCache.txt"))) ||
        QFileInfo::exists(join(exe_dir, QStringLiteral("../CMakeCache.txt"))))
        return QStringLiteral(DAVO_SOURCE_DIR);
#endif
    return exe_dir;
}

void compute(Paths& p, const QString& base, const QString& data) {
    p.base_dir = QDir::cleanPath(base);
    p.resource_dir = QStringLiteral(":/");
    // An empty data argument puts the data under the base, e.g. base /opt/shop gives
    // /opt/shop/data, with the database, images, receipts, logs and backups inside it.
    p.data_dir = QDir::cleanPath(data.isEmpty() ? join(p.base_dir, QStringLiteral("data")) : data);
    p.db_path = join(p.data_dir, QString::fromLatin1(DB_FILE_NAME));
    p.images_dir = join(p.data_dir, QStringLiteral("images"));
    p.receipts_dir = join(p.data_dir, QStringLiteral("receipts"));
    p.logs_dir = join(p.data_dir, QStringLiteral("logs"));
    p.backups_dir = join(p.data_dir, QStringLiteral("backups"));
    p.style_file = p.resource_dir + QStringLiteral("assets/style.qss");
    p.icon_file = p.resource_dir + QStringLiteral("assets/icon.ico");
}

}  // namespace

const Paths& paths() {
    std::lock_guard lock(g_mutex);
    if (!g_ready) {
        compute(g_paths, default_base_dir(), QString());
        g_ready = true;
    }
    return g_paths;
}

void set_base_dir(const QString& base_dir) {
    std::lock_guard lock(g_mutex);
    compute(g_paths, base_dir, QString());
    g_ready = true;
}

void set_data_dir(const QString& data_dir) {
    // paths() is read before taking the lock because it locks g_mutex itself, and std::mutex is
    // not recursive.
    const QString base = paths().base_dir;
    std::lock_guard lock(g_mutex);
    compute(g_paths, base, data_dir);
}

bool ensure_folders() {
    const Paths& p = paths();
    bool ok = true;
    for (const QString& dir : {p.data_dir, p.images_dir, p.receipts_dir, p.logs_dir})
        ok = QDir().mkpath(dir) && ok;
    return ok;
}

QString read_version(const QString& resource_dir, const QString& base_dir) {
    for (const QString& dir : {resource_dir, base_dir}) {
        if (dir.isEmpty()) continue;
        // The resource directory ":/" already ends with a slash, so VERSION is appended directly;
        // other folders are joined.
        QFile f(dir.endsWith(QLatin1Char('/')) ? dir + QStringLiteral("VERSION")
                                               : join(dir, QStringLiteral("VERSION")));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll()).trimmed();
        if (!text.isEmpty()) return text;
    }
    return QStringLiteral("1.0.0.0");
}

QString app_version() {
    // A function-local static: the version is read on the first call only, so a later set_base_dir
    // does not change it.
    static const QString version = read_version(paths().resource_dir, paths().base_dir);
    return version;
}

}  // namespace config
