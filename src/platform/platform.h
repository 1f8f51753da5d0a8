#pragma once

// The only place that knows which operating system the program runs on.

#include <QString>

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

}  // namespace platform
