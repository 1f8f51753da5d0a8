#pragma once

// A till on a shared folder can lose the share while it runs (the host is
// switched off, the network drops). Every write transaction first checks that
// the database file is still there; when it is not, nothing is written and
// the owner is asked whether to try again. The data folder never changes
// while the program runs: giving up ends the write with an error that says
// the shared folder cannot be reached, so nothing is sold into other data.

#include <QString>

#include <functional>

namespace network {

// Asked with the message when the shared folder is gone; true to check again.
using ShareLostHandler = std::function<bool(const QString& message)>;
// Installed by start-up in host and client mode; an empty handler only fails.
void set_share_lost_handler(ShareLostHandler handler);

// Called by the database layer before a write transaction on `db_path`.
// Returns at once on a till of its own and for files outside the shared data
// folder; otherwise waits for the owner while the file is missing, and throws
// AppError when the owner gives up.
void check_share_before_write(const QString& db_path);

// The message the owner reads.
QString share_lost_text(const QString& folder);

}  // namespace network
