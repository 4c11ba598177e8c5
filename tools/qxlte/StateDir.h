// The directory where qxlte keeps what must outlive one run: each
// interface's layer-3 JSON object and the simulated router's state.
//
//   <dir>/interfaces/<encoded interface name>.json
//   <dir>/applied/<encoded device>/<encoded interface name>.json   (AppliedStore.h)
//   <dir>/router.json        (and router.json.lock, the router's own lock)
//   <dir>/qxlte.lock         held by the qxlte that changes the state
//   <dir>/monitor.lock       held by the running monitor, with its pid
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "qxPosix/FileLock.h"

namespace qx::cli {

// Another qxlte's command may take its NETCONF time bounds several times over.
inline constexpr std::chrono::milliseconds kChangeLockWait{60000};
// --lock-wait's bound: an hour.
inline constexpr unsigned long kMaxLockWaitMs = 3600000;
// A wait this long is no longer a blink: the waiting qxlte says whom it waits for.
inline constexpr std::chrono::milliseconds kSayWhoHoldsAfter{1000};

// Where the state is, who named it, and how long a change waits for it.
struct StateDirOptions {
    std::string path;
    const char *namedBy = nullptr; // "--state-dir" or "$QXLTE_STATE_DIR"; null for the per-user default
    std::chrono::milliseconds lockWait = kChangeLockWait;
};

class StateDir {
  public:
    // The directory to use: Option when given, else $QXLTE_STATE_DIR, else
    // $XDG_STATE_HOME/qxlte, else ~/.local/state/qxlte.
    static StateDirOptions resolve(const std::string &option);

    explicit StateDir(std::string path);
    explicit StateDir(const StateDirOptions &options);
    const std::string &path() const
    {
        return path_;
    }
    std::string interfacesDir() const;
    std::string interfaceFile(const std::string &ifName) const;
    std::string routerStateFile() const;

    // Creates the directories when missing and proves that a file can be
    // written there; Failure naming the directory otherwise.
    void ensureWritable() const;

    // One writer at a time: held for the span of a command that changes the
    // state (apply, forget, the monitor's restore and each of its ticks).
    // Waits at most the lock wait for the holder; after kSayWhoHoldsAfter
    // says on standard error who it is and how long the wait goes on, and in
    // the end fails naming it.
    qx::posix::FileLock lockForChange() const;
    // One monitor at a time: Failure naming the pid of the one that runs.
    qx::posix::FileLock claimMonitor() const;

  private:
    std::string path_;
    std::chrono::milliseconds lockWait_ = kChangeLockWait;
};

// For a command that only reads the state: Failure when the directory was
// named (--state-dir, $QXLTE_STATE_DIR) and is not there. The per-user
// default not existing yet is a state with nothing in it.
void requireNamedStateDir(const StateDirOptions &options);

// Whether Path is an existing directory; Failure naming it when something
// else is there or it cannot be looked at.
bool stateDirExists(const std::string &path);

// Comware names are short; the bound keeps an encoded name (at most three
// bytes per byte) within a file name's 255 bytes.
constexpr size_t kMaxInterfaceNameLength = 63;

// UsageError for an empty name or one longer than kMaxInterfaceNameLength.
void checkInterfaceName(const std::string &ifName);

// A file name for an interface name that stays inside its directory: every
// byte other than a letter, digit, '-' or '_' is written %XX, so "/", ":" and
// "." never appear and "Eth-channel1/0/0:0" becomes "Eth-channel1%2F0%2F0%3A0".
std::string encodeInterfaceName(const std::string &ifName);
// The name back; nullopt when FileStem was not written by the encoder.
std::optional<std::string> decodeInterfaceName(const std::string &fileStem);

} // namespace qx::cli
