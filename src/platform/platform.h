#pragma once

// The only place that knows which operating system the program runs on.

#include <QString>

#include <functional>

namespace platform {

// True when `folder` lies on a network share (UNC path, SMB/CIFS/NFS mount,
// a mapped remote drive). SQLite's write-ahead log is unsafe there.
bool is_network_path(const QString& folder);

// Gives the process its own taskbar identity (Windows). Returns false where
// the call fails or the platform has no such thing; callers ignore it.
bool set_app_user_model_id(const QString& id);

// Creates (or opens) the named instance marker an installer looks for and
// keeps it for the life of the process (Windows). False where unavailable.
bool hold_instance_mutex(const QString& name);

// Folder of the running executable (known before any Qt application exists).
QString executable_dir();

// This computer's host name.
QString host_name();

// Writes a folder's entries to disk, so a file just renamed into it survives
// a power cut under its new name. False when the folder cannot be synced.
bool sync_folder(const QString& folder);

// ---- Windows path rules ---------------------------------------------------
// What the spelling of a path says about where it lives, before any file
// system is asked. Plain text rules, so that every platform runs and tests
// them; only the drive-type question needs Windows.

struct PathRoot {
    enum class Kind {
        share,   // \\server\share, //server/share, \\?\UNC\server\share
        drive,   // C:\..., c:/..., C:relative, \\?\C:\...
        volume,  // \\?\Volume{GUID}\...
        device,  // \\.\pipe\..., \\.\COM1 and other device names: no folder
        other,   // relative, or a POSIX path
    };
    Kind kind = Kind::other;
    // The root to ask Windows' drive type of: "C:\" or "\\?\Volume{GUID}\";
    // empty for the other kinds.
    QString root;
};
PathRoot path_root(const QString& path);

// Windows' drive types, numbered as GetDriveTypeW answers.
enum class DriveType : unsigned {
    unknown = 0,
    no_root_dir = 1,  // no such drive
    removable = 2,
    fixed = 3,
    remote = 4,  // a mapped network drive
    cdrom = 5,
    ramdisk = 6,
};

// The Windows decision: a share is on the network; a drive or volume is when
// Windows calls its root remote (`drive_type` is asked only then); anything
// else is not. A relative path must be made absolute first.
bool is_network_path_on_windows(const QString& path,
                                const std::function<DriveType(const QString& root)>& drive_type);

// The same path without the long-path prefix Windows may hand out
// ("\\?\C:\x" → "C:\x", "\\?\UNC\srv\share\x" → "\\srv\share\x"), so Qt and
// SQLite see an ordinary path. Paths with no plain form are left alone.
QString without_long_path_prefix(const QString& path);

}  // namespace platform
