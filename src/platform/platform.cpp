/*
 * Answers operating-system questions for the rest of the program: whether a folder sits on a
 * network, the executable's folder, the host name, flushing a folder, and on Windows the taskbar
 * identity and instance mutex. Windows path spellings are classified by plain string rules in
 * path_root, which every platform compiles. is_network_path_on_windows combines that
 * classification with a drive-type callback, so the Windows build passes GetDriveTypeW while other
 * callers can pass any function. Elsewhere, is_network_path asks statfs for the file-system type
 * of the nearest existing folder instead.
 */
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <iterator>

#ifdef Q_OS_WIN
#include <shobjidl.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

bool is_separator(QChar c) { return c == u'\\' || c == u'/'; }

// Only the letter and colon are checked, so "C:relative" counts as a drive just like "C:\x";
// anything shorter than two characters is never a drive.
bool starts_with_drive(QStringView p) {
    return p.size() >= 2 && p[1] == u':' &&
           ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z'));
}

// The root is upper-cased and ends in a backslash, e.g. 'd' gives "D:\", the form GetDriveTypeW is
// asked about.
QString drive_root(QChar letter) { return letter.toUpper() + QStringLiteral(":\\"); }

// "\\?\" and "\\.\" open Windows' device namespace; "//?/" and "//./" are
// read the same way.
bool starts_with_device_prefix(QStringView p) {
    // Any mix of slashes and backslashes passes, so "//?/" and "\/.\" are read as device prefixes
    // too.
    return p.size() >= 4 && is_separator(p[0]) && is_separator(p[1]) &&
           (p[2] == u'?' || p[2] == u'.') && is_separator(p[3]);
}

// Accepts "UNC" in any case, alone or followed by a separator, so "\\?\UNCx" is not a share and
// falls through to the other checks.
bool starts_with_unc_word(QStringView rest) {
    return rest.size() >= 3 && rest.left(3).compare(u"UNC", Qt::CaseInsensitive) == 0 &&
           (rest.size() == 3 || is_separator(rest[3]));
}

}  // namespace

PathRoot path_root(const QString& path) {
    using Kind = PathRoot::Kind;
    const QStringView p(path);
    // Device prefixes are tested first because their two leading separators would otherwise match
    // the share rule below; e.g. "\\?\UNC\srv\s" gives share with no root, and "\\?\c:\x" gives
    // drive "C:\".
    if (starts_with_device_prefix(p)) {
        const QStringView rest = p.mid(4);
        if (starts_with_unc_word(rest)) return {Kind::share, {}};
        if (starts_with_drive(rest)) return {Kind::drive, drive_root(rest[0])};
        // A volume root keeps everything up to the closing brace and always gets the "\\?\" form
        // and a trailing backslash, even when the input used "\\.\" or forward slashes; without a
        // closing brace the path is reported as a device.
        if (rest.startsWith(u"Volume{", Qt::CaseInsensitive)) {
            const qsizetype close = rest.indexOf(u'}');
            if (close > 0)
                return {Kind::volume, QStringLiteral("\\\\?\\") + rest.left(close + 1).toString() +
                                          QStringLiteral("\\")};
        }
        return {Kind::device, {}};
    }
    // Two leading separators without the device marks are a share, including "//server/share".
    if (p.size() >= 2 && is_separator(p[0]) && is_separator(p[1])) return {Kind::share, {}};
    if (starts_with_drive(p)) return {Kind::drive, drive_root(p[0])};
    // Default PathRoot: kind other with an empty root.
    return {};
}

bool is_network_path_on_windows(const QString& path,
                                const std::function<DriveType(const QString&)>& drive_type) {
    const PathRoot where = path_root(path);
    switch (where.kind) {
        case PathRoot::Kind::share:
            return true;
        case PathRoot::Kind::drive:
        case PathRoot::Kind::volume:
            // An empty callback counts as not remote, and shares never reach the callback at all.
            return drive_type && drive_type(where.root) == DriveType::remote;
        case PathRoot::Kind::device:
        case PathRoot::Kind::other:
            break;
    }
    return false;
}

QString without_long_path_prefix(const QString& path) {
    const QStringView p(path);
    // Only the "\\?\" form is stripped; "\\.\" paths and anything else come back unchanged.
    if (!starts_with_device_prefix(p) || p[2] != u'?') return path;
    const QStringView rest = p.mid(4);
    // The size check needs something after "UNC" and its separator, so "\\?\UNC\srv\share\x"
    // becomes "\\srv\share\x" while "\\?\UNC\" is returned as given.
    if (starts_with_unc_word(rest) && rest.size() > 4)
        return QStringLiteral("\\\\") + rest.mid(4).toString();
    // Slashes after the drive are kept as written, e.g. "\\?\C:/x" gives "C:/x".
    if (starts_with_drive(rest)) return rest.toString();
    return path;
}

#ifdef Q_OS_WIN

// These asserts keep DriveType's numbering equal to the Windows constants, which the cast in
// is_network_path relies on.
static_assert(static_cast<unsigned>(DriveType::unknown) == DRIVE_UNKNOWN);
static_assert(static_cast<unsigned>(DriveType::no_root_dir) == DRIVE_NO_ROOT_DIR);
static_assert(static_cast<unsigned>(DriveType::removable) == DRIVE_REMOVABLE);
static_assert(static_cast<unsigned>(DriveType::fixed) == DRIVE_FIXED);
static_assert(static_cast<unsigned>(DriveType::remote) == DRIVE_REMOTE);
static_assert(static_cast<unsigned>(DriveType::cdrom) == DRIVE_CDROM);
static_assert(static_cast<unsigned>(DriveType::ramdisk) == DRIVE_RAMDISK);

bool is_network_path(const QString& folder) {
    // A relative folder lives on the current drive.
    const QString path = path_root(folder).kind == PathRoot::Kind::other
                             ? QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath())
                             : folder;
    // Only drive and volume roots reach this lambda; it hands the root's UTF-16 buffer to
    // GetDriveTypeW and casts the answer to DriveType.
    return is_network_path_on_windows(path, [](const QString& root) {
        return static_cast<DriveType>(GetDriveTypeW(reinterpret_cast<LPCWSTR>(root.utf16())));
    });
}

bool set_app_user_model_id(const QString& id) {
    return SUCCEEDED(SetCurrentProcessExplicitAppUserModelID(reinterpret_cast<PCWSTR>(id.utf16())));
}

bool hold_instance_mutex(const QString& name) {
    // Not initially owned and never closed: it only has to exist while we run.
    static HANDLE handle = nullptr;
    // The handle is static, so a repeat call returns true without creating another mutex, while a
    // failed first attempt is tried again next time.
    if (handle) return true;
    // CreateMutexW also returns a handle when the mutex already exists, so true means the name is
    // held, not that this process was first.
    handle = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(name.utf16()));
    return handle != nullptr;
}

#else

bool is_network_path(const QString& folder) {
    // A share spelling is decided without touching the file system.
    if (path_root(folder).kind == PathRoot::Kind::share) return true;
    // Walk up to the nearest existing folder: the data folder may not exist yet.
    QFileInfo fi(folder);
    QString probe = fi.absoluteFilePath();
    // The walk stops at the root path, so a path none of whose folders exist is measured on the
    // root's file system.
    while (!QFileInfo::exists(probe) && probe != QDir::rootPath())
        probe = QFileInfo(probe).absolutePath();
    struct statfs st {};
    // A failed statfs is reported as not a network path.
    if (statfs(QFile::encodeName(probe).constData(), &st) != 0) return false;
    switch (static_cast<unsigned long>(st.f_type)) {
        case 0x6969UL:      // NFS
        case 0x517BUL:      // SMB
        case 0xFF534D42UL:  // CIFS
        case 0xFE534D42UL:  // SMB2
        case 0x5346414FUL:  // AFS
        case 0x564CUL:      // NCP
        case 0x01021997UL:  // 9P
        case 0x00C36400UL:  // Ceph
            return true;
        default:
            return false;
    }
}

// Builds other than Windows have neither feature, so both report false.
bool set_app_user_model_id(const QString&) { return false; }
bool hold_instance_mutex(const QString&) { return false; }

#endif

QString executable_dir() {
#ifdef Q_OS_WIN
    wchar_t buf[32768];
    // GetModuleFileNameW returns the length it copied; a result equal to the buffer size means the
    // name was cut, so only a shorter, non-zero result is used.
    const DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    if (n > 0 && n < std::size(buf))
        return QFileInfo(
                   without_long_path_prefix(QString::fromWCharArray(buf, static_cast<int>(n))))
            .absolutePath();
#else
    // The /proc/self/exe link names the running binary; when it cannot be read, both platforms
    // fall back to the current directory.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!exe.isEmpty()) return QFileInfo(exe).absolutePath();
#endif
    return QDir::currentPath();
}

QString host_name() { return QSysInfo::machineHostName(); }

bool sync_folder(const QString& folder) {
#ifdef Q_OS_WIN
    // NTFS journals its folder entries itself; there is no folder handle to
    // flush that a rename would not already have committed.
    Q_UNUSED(folder);
    return true;
#else
    const QByteArray path = QFile::encodeName(folder);
    // Opening the folder itself and fsyncing that descriptor flushes its entry list; an open or
    // fsync failure gives false, and the descriptor is closed after either fsync outcome.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#endif
}

}  // namespace platform
