/*
 * Picks the state directory, builds the paths inside it, and guards it with lock files that carry
 * their holder's pid. resolve gives the options a StateDir is made from; the lock files lie in the
 * directory itself, so it must exist (ensureWritable makes it) before lockForChange or
 * claimMonitor is called. What goes wrong leaves as Failure, or as UsageError where the user's own
 * input is at fault. The interface name functions turn names into file names and back, one to one.
 */
#include "StateDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Errors.h"
#include "Notice.h"
#include "qxPosix/Directory.h"
#include "qxPosix/Proc.h"

namespace qx::cli {
namespace {

constexpr char kInterfacesSubdir[] = "interfaces";
constexpr char kRouterStateName[] = "router.json";
// Two lock files, so that a running monitor can keep its own claim for its whole run and still let
// others change the state between its ticks.
constexpr char kChangeLockName[] = "qxlte.lock";
constexpr char kMonitorLockName[] = "monitor.lock";
constexpr mode_t kLockFileMode = 0600;
// A monitor records its pid just after it took the lock: a second one that
// looks in between waits this long for the pid to show.
constexpr std::chrono::milliseconds kHolderShowsWithin{1000};
constexpr std::chrono::milliseconds kHolderPoll{10};
constexpr char kFileSuffix[] = ".json";
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kQxlteProcessName[] = "qxlte";
constexpr char kStateDirOption[] = "--state-dir";
constexpr char kStateDirVariable[] = "$QXLTE_STATE_DIR";

// The ASCII ranges are spelled out because isalnum can answer differently under another locale:
// encoder and decoder must agree on each byte, or stored files would not be found again.
bool keptAsIs(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

int hexValue(char c)
{
    // strchr also finds the terminating zero, which would give 16 for '\0'; hence the test of c.
    const char *found = std::strchr(kHexDigits, c);
    return (c != '\0' && found != nullptr) ? static_cast<int>(found - kHexDigits) : -1;
}

std::string envValue(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

// One level of makeDirectories, private to the user.
void makeLevel(const std::string &path, const std::string &level)
{
    qx::posix::Status status = qx::posix::makeDirectory(level, 0700);
    if (!status.ok()) {
        throw Failure("state directory " + path + " cannot be created: " + level + ": " + std::strerror(status.error));
    }
}

// mkdir -p, each level private to the user.
void makeDirectories(const std::string &path)
{
    // Starts at 1 to pass over a leading slash. "/a/b" makes "/a", then "/a/b": with no slash
    // left, substr with npos gives the whole path and the loop ends.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (!prefix.empty()) {
            makeLevel(path, prefix);
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info = {};
    // stat follows symbolic links, so a link to a directory passes and a plain file fails. An
    // empty path made no level above and fails here too.
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw Failure("state directory " + path + " is not a directory");
    }
}

// The lock, recorded with this process's pid; Failure otherwise, with Held
// as the message when another process holds it. A holder records its pid
// just after taking the lock and clears it just before letting go, so a lock
// found held without a pid is asked for again for a moment: either its
// holder shows or the lock comes free.
// The lock the acquire gave, with this process's pid recorded in it for
// those who wait; Failure when the acquire failed or the pid cannot be written.
qx::posix::FileLock heldWithPid(qx::posix::Status status, qx::posix::FileLock lock)
{
    if (!status.ok()) {
        throw Failure(status.message);
    }
    status = lock.recordHolder();
    if (!status.ok()) {
        throw Failure(status.message);
    }
    return lock;
}

qx::posix::FileLock takeLock(const std::string &lockPath, std::chrono::milliseconds wait, const std::string &held)
{
    qx::posix::FileLock lock;
    qx::posix::Status status = qx::posix::FileLock::acquire(lockPath, kLockFileMode, wait, lock);
    // Counted from after the first acquire, so the caller's own wait is not part of it. With a
    // poll of 10 ms that is about 100 tries at the most.
    const auto giveUp = std::chrono::steady_clock::now() + kHolderShowsWithin;
    // Each round asks for the pid before it looks at the clock, so a holder that shows at the last
    // moment is still named. Success or any other error ends the loop and goes to heldWithPid.
    while (status.error == EWOULDBLOCK) {
        pid_t holder = qx::posix::FileLock::holderOf(lockPath);
        if (holder > 0) {
            throw Failure(held + " (pid " + std::to_string(holder) + ")");
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            throw Failure(held);
        }
        std::this_thread::sleep_for(kHolderPoll);
        status = qx::posix::FileLock::acquire(lockPath, kLockFileMode, std::chrono::milliseconds(0), lock);
    }
    return heldWithPid(status, std::move(lock));
}

// "60 s", or "1500 ms" where whole seconds would round.
std::string durationText(std::chrono::milliseconds wait)
{
    // 0 % 1000 is 0 as well, so zero is kept out of the seconds and reads "0 ms".
    return wait.count() % 1000 == 0 && wait.count() != 0 ? std::to_string(wait.count() / 1000) + " s"
                                                         : std::to_string(wait.count()) + " ms";
}

// Who holds the lock at LockPath, in words. A qxlte records its pid in the
// lock file; another program's flock shows in /proc/locks only. A qxlte
// caught between taking the lock and recording itself is told by its name.
std::string holderText(const std::string &lockPath)
{
    pid_t recorded = qx::posix::FileLock::holderOf(lockPath);
    if (recorded > 0) {
        return "another qxlte (pid " + std::to_string(recorded) + ")";
    }
    pid_t holder = qx::posix::FileLock::flockHolderOf(lockPath);
    if (holder <= 0) {
        return "a process that /proc/locks does not name";
    }
    qx::posix::ProcessStat stat;
    if (!qx::posix::readProcessStat(holder, stat)) {
        return "pid " + std::to_string(holder);
    }
    if (stat.name == kQxlteProcessName) {
        return "another qxlte (pid " + std::to_string(holder) + ")";
    }
    return "pid " + std::to_string(holder) + " (" + stat.name + "), which is not a qxlte";
}

} // namespace

StateDirOptions StateDir::resolve(const std::string &option)
{
    StateDirOptions options;
    if (!option.empty()) {
        options.path = option;
        // Set only for a directory the user named, which requireNamedStateDir then insists on; the
        // two defaults below leave it null.
        options.namedBy = kStateDirOption;
        return options;
    }
    std::string fromEnvironment = envValue("QXLTE_STATE_DIR");
    if (!fromEnvironment.empty()) {
        options.path = fromEnvironment;
        options.namedBy = kStateDirVariable;
        return options;
    }
    std::string xdgState = envValue("XDG_STATE_HOME");
    if (!xdgState.empty() && xdgState[0] == '/') { // relative values are to be ignored
        options.path = xdgState + "/qxlte";
        return options;
    }
    std::string home = envValue("HOME");
    if (home.empty()) {
        throw UsageError("no state directory: set HOME, QXLTE_STATE_DIR or --state-dir");
    }
    options.path = home + "/.local/state/qxlte";
    return options;
}

StateDir::StateDir(std::string path) : path_(std::move(path))
{
    // "/var/x//" becomes "/var/x", so that messages and joined paths have one form; the size test
    // keeps "/" whole.
    while (path_.size() > 1 && path_.back() == '/') {
        path_.pop_back();
    }
}

StateDir::StateDir(const StateDirOptions &options) : StateDir(options.path)
{
    lockWait_ = options.lockWait;
}

std::string StateDir::interfacesDir() const
{
    return path_ + "/" + kInterfacesSubdir;
}

std::string StateDir::interfaceFile(const std::string &ifName) const
{
    // Checked here because encodeInterfaceName does not: the longest name, 63 bytes, gives at most
    // 63 * 3 + 5 = 194 bytes with the suffix.
    checkInterfaceName(ifName);
    return interfacesDir() + "/" + encodeInterfaceName(ifName) + kFileSuffix;
}

std::string StateDir::routerStateFile() const
{
    return path_ + "/" + kRouterStateName;
}

void StateDir::ensureWritable() const
{
    makeDirectories(path_);
    makeDirectories(interfacesDir());
    std::string probe = path_ + "/.write-test.XXXXXX";
    // mkstemp writes the chosen name over the X's, so probe holds the real name for unlink.
    // Creating a file shows what permission bits alone do not, such as a read-only file system.
    int fd = mkstemp(probe.data());
    if (fd < 0) {
        throw Failure("state directory " + path_ + " is not writable: " + std::strerror(errno));
    }
    close(fd);
    unlink(probe.c_str());
}

qx::posix::FileLock StateDir::lockForChange() const
{
    const std::string lockPath = path_ + "/" + kChangeLockName;
    qx::posix::FileLock lock;
    // With the default wait of 60000 ms: 1000 ms in silence, then the notice, then up to 59000 ms
    // more. A wait of 500 ms is spent whole in silence, and the second acquire is skipped.
    const std::chrono::milliseconds silent = std::min(lockWait_, kSayWhoHoldsAfter);
    qx::posix::Status status = qx::posix::FileLock::acquire(lockPath, kLockFileMode, silent, lock);
    if (status.error == EWOULDBLOCK && lockWait_ > silent) {
        printNotice("state directory " + path_ + " is locked by " + holderText(lockPath) + "; waiting up to " +
                    durationText(lockWait_ - silent) + " more (--lock-wait " + std::to_string(lockWait_.count()) + ")");
        status = qx::posix::FileLock::acquire(lockPath, kLockFileMode, lockWait_ - silent, lock);
    }
    if (status.error == EWOULDBLOCK) {
        throw Failure("state directory " + path_ + " is still locked after " + durationText(lockWait_) +
                      " (--lock-wait " + std::to_string(lockWait_.count()) + ") by " + holderText(lockPath));
    }
    return heldWithPid(status, std::move(lock));
}

qx::posix::FileLock StateDir::claimMonitor() const
{
    return takeLock(path_ + "/" + kMonitorLockName, std::chrono::milliseconds(0),
                    "another monitor runs on state directory " + path_);
}

bool stateDirExists(const std::string &path)
{
    struct stat info = {};
    // Only ENOENT, which a link to nothing gives too, counts as absent; a path that cannot be
    // looked at must not pass for an empty state.
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw Failure("state directory " + path + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode)) {
        throw Failure("state directory " + path + " is not a directory");
    }
    return true;
}

void requireNamedStateDir(const StateDirOptions &options)
{
    if (options.namedBy != nullptr && !stateDirExists(options.path)) {
        throw Failure("state directory " + options.path + " (named by " + options.namedBy + ") does not exist");
    }
}

void checkInterfaceName(const std::string &ifName)
{
    if (ifName.empty() || ifName.size() > kMaxInterfaceNameLength) {
        throw UsageError("an interface name must be 1 to " + std::to_string(kMaxInterfaceNameLength) +
                         " characters long");
    }
}

std::string encodeInterfaceName(const std::string &ifName)
{
    std::string encoded;
    // unsigned char, since a signed byte from 0x80 up would be negative and c >> 4 would index
    // before kHexDigits. '/' is 0x2F: 2 and 15 give "%2F".
    for (unsigned char c : ifName) {
        if (keptAsIs(c)) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded += {'%', kHexDigits[c >> 4], kHexDigits[c & 0x0F]};
        }
    }
    return encoded;
}

std::optional<std::string> decodeInterfaceName(const std::string &fileStem)
{
    std::string decoded;
    for (size_t i = 0; i < fileStem.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(fileStem[i]);
        if (keptAsIs(c)) {
            decoded.push_back(static_cast<char>(c));
            continue;
        }
        if (c != '%' || i + 2 >= fileStem.size()) {
            return std::nullopt;
        }
        int high = hexValue(fileStem[i + 1]);
        int low = hexValue(fileStem[i + 2]);
        // A byte the encoder would have kept is refused when written as an escape: "%41" is 'A'.
        // So each name has one file name, and two files cannot decode to the same interface.
        if (high < 0 || low < 0 || keptAsIs(static_cast<unsigned char>(high * 16 + low))) {
            return std::nullopt;
        }
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    if (decoded.empty()) {
        return std::nullopt;
    }
    return decoded;
}

} // namespace qx::cli
