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
#include <sys/statfs.h>
#endif

namespace platform {

namespace {
bool looks_like_unc(const QString& p) {
    return p.startsWith(QStringLiteral("\\\\")) || p.startsWith(QStringLiteral("//"));
}
}  // namespace

#ifdef Q_OS_WIN

bool is_network_path(const QString& folder) {
    if (looks_like_unc(folder)) return true;
    const QString root = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath().left(3));
    return GetDriveTypeW(reinterpret_cast<LPCWSTR>(root.utf16())) == DRIVE_REMOTE;
}

bool set_app_user_model_id(const QString& id) {
    return SUCCEEDED(SetCurrentProcessExplicitAppUserModelID(reinterpret_cast<PCWSTR>(id.utf16())));
}

bool hold_instance_mutex(const QString& name) {
    // Not initially owned and never closed: it only has to exist while we run.
    static HANDLE handle = nullptr;
    if (handle) return true;
    handle = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(name.utf16()));
    return handle != nullptr;
}

#else

bool is_network_path(const QString& folder) {
    if (looks_like_unc(folder)) return true;
    // Walk up to the nearest existing folder: the data folder may not exist yet.
    QFileInfo fi(folder);
    QString probe = fi.absoluteFilePath();
    while (!QFileInfo::exists(probe) && probe != QDir::rootPath())
        probe = QFileInfo(probe).absolutePath();
    struct statfs st {};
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

bool set_app_user_model_id(const QString&) { return false; }
bool hold_instance_mutex(const QString&) { return false; }

#endif

QString executable_dir() {
#ifdef Q_OS_WIN
    wchar_t buf[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    if (n > 0 && n < std::size(buf))
        return QFileInfo(QString::fromWCharArray(buf, static_cast<int>(n))).absolutePath();
#else
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!exe.isEmpty()) return QFileInfo(exe).absolutePath();
#endif
    return QDir::currentPath();
}

QString host_name() { return QSysInfo::machineHostName(); }

}  // namespace platform
