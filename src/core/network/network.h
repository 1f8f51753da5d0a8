#pragma once

// Several tills on one shared data folder. A small file beside the executable,
// "network_config.json", says whether this till works alone (standalone),
// shares its own data folder (host) or works on a host's share (client). It is
// read once at start-up; what start-up made of it (the mode in force and the
// data folder) stays fixed for the life of the process, and a change written
// from the network tab takes effect at the next start.
//
//   const network::Resolution r = network::resolve(config::paths().base_dir);
//   if (r.problem.isEmpty()) network::apply(r);
//   else  // ask the owner: retry, work on this computer's own data, or quit
//       network::apply(network::local_fallback(r));
//
// A shared folder that cannot be used is never swapped for the local one
// without the owner's word: selling into a local database while the other
// tills sell into the shared one splits the shop's books. So resolve() names
// the problem, and the caller asks.
//
// On a shared folder the database keeps a rollback journal (WAL needs shared
// memory on one computer and corrupts data across a network); on the local
// folder it keeps its write-ahead log. apply() tells the database layer which.

#include <QString>

#include <optional>
#include <utility>

namespace network {

inline constexpr const char* CONFIG_FILE_NAME = "network_config.json";

enum class Mode { standalone, host, client };

// "standalone", "host", "client".
QString mode_name(Mode mode);
// The mode a text names (case and surrounding blanks ignored); nothing for
// any other text.
std::optional<Mode> mode_from_name(const QString& text);

struct NetworkConfig {
    Mode mode = Mode::standalone;
    QString shared_path{};
};

// The configuration file as read.
struct ConfigFile {
    enum class State {
        missing,     // no file: a till of its own
        ok,          // read; `config` holds it
        unreadable,  // present but cannot be read or understood; `problem` says why
    };
    State state = State::missing;
    NetworkConfig config{};
    QString problem{};  // bilingual, Arabic / English
};

// The file's full path in `base_dir`.
QString config_path(const QString& base_dir);
// Reads the file in `base_dir`. Empty text, text that is not a JSON object,
// a "mode" or "shared_path" that is not text and a mode that is none of the
// three are unreadable: the file was damaged or edited by hand, and guessing
// what it meant could split the shop's data.
ConfigFile read_config(const QString& base_dir);
// Writes the file in `base_dir` whole or not at all: the text goes to a
// temporary file in the same folder, is flushed to disk and then renamed over
// the old one. Throws AppError naming the file when it cannot be written (the
// old file is then left as it was).
void write_config(const QString& base_dir, const NetworkConfig& config);

// What start-up makes of the file.
struct Resolution {
    Mode mode = Mode::standalone;  // the mode in force
    bool fallback = false;         // a shared folder was asked for; the local one is in use
    QString data_dir{};            // the data folder in force
    NetworkConfig asked{};         // what the file asked for
    // Non-empty when the file asks for a shared folder that cannot be used
    // (unreachable, not a folder, not writable, holding no shop data for a
    // client) or cannot itself be read. Bilingual. Nothing has been decided
    // then: the caller asks the owner and applies the answer.
    QString problem{};
};

// Reads the file in `base_dir` and checks the folder it names.
// - no file, or mode standalone: standalone on base_dir/data;
// - host: its shared folder (base_dir/data when none is named) is created
//   when missing, then must accept a file;
// - client: the host's share must be an existing folder that accepts a file
//   and already holds the shop's database (an empty folder is usually a share
//   that is not mounted, or the wrong one: a client never starts a new shop).
Resolution resolve(const QString& base_dir);

// The owner chose to work on this computer's own data after `failed`.
Resolution local_fallback(const Resolution& failed);

// Fixes `resolution` for this process: the data folder (config::set_data_dir)
// and the journal the database keeps (a rollback journal in host and client
// mode). Start-up calls it once; tests call it to set up and put back.
void apply(const Resolution& resolution);
// What apply() fixed last (standalone on the local folder before any call).
const Resolution& current();

struct NetworkStatus {
    QString mode;         // the mode in force: "standalone", "host", "client"
    QString shared_path;  // as the file says now ("" without a readable file)
    bool active = false;  // the mode in force is not standalone
    bool fallback = false;
    QString current_data_dir;
};
NetworkStatus get_status();

// This computer's host name and the IPv4 address that name resolves to;
// ("—", "—") on any failure.
std::pair<QString, QString> get_local_hostname_and_ip();

// Write the file; each takes effect at the next start. Each needs a manager
// or above signed in (PermissionError otherwise): it decides where every sale
// of this till goes.
void set_standalone();
// Creates `folder` (base_dir/data when empty) with its parents and writes
// host mode with it. Returns the folder. Throws AppError when the folder
// cannot be created.
QString set_host(const QString& folder = QString());
// Writes client mode with `path` (refused when empty: a client needs a share).
void set_client(const QString& path);

struct ConnectionTest {
    bool ok = false;
    QString message;
    std::optional<double> latency_ms;  // only when ok, to one decimal
};
// Checks that `path` is a folder this till can write into: writes a small
// probe file and removes it again.
ConnectionTest test_connection(const QString& path);

// The name of the probe file test_connection() writes and removes.
inline constexpr const char* PROBE_FILE_NAME = ".davo_connection_test";

}  // namespace network
