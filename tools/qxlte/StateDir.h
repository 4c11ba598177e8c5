// The directory where qxlte keeps what must outlive one run: each
// interface's layer-3 JSON object and the simulated router's state.
//
//   <dir>/interfaces/<encoded interface name>.json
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

class StateDir {
  public:
    // The directory to use: Option when given, else $QXLTE_STATE_DIR, else
    // $XDG_STATE_HOME/qxlte, else ~/.local/state/qxlte.
    static std::string resolve(const std::string &option);

    explicit StateDir(std::string path);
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
    // state (apply, the monitor's restore and each of its ticks). Waits at
    // most kChangeLockWait for another qxlte, then Failure naming its pid.
    qx::posix::FileLock lockForChange() const;
    // One monitor at a time: Failure naming the pid of the one that runs.
    qx::posix::FileLock claimMonitor() const;

  private:
    std::string path_;
};

// Another qxlte's command may take its NETCONF time bounds several times over.
inline constexpr std::chrono::milliseconds kChangeLockWait{60000};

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
