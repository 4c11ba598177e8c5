#include "StateFile.h"

#include <cerrno>

#include "qxPosix/WholeFile.h"

namespace qx::sim {
namespace {

// Shared with other processes that serve the same router.
constexpr mode_t kStateFileMode = 0644;

} // namespace

std::string lockFileOf(const std::string &statePath)
{
    return statePath + ".lock";
}

bool lockStateFile(const std::string &statePath, qx::posix::FileLock &lock, std::string &error)
{
    const std::string path = lockFileOf(statePath);
    qx::posix::Status status = qx::posix::FileLock::acquire(path, kStateFileMode, kStateLockWait, lock);
    if (status.error == ENOENT) {
        return true; // no folder, so no state to share: the write reports it
    }
    if (!status.ok()) {
        error = status.message;
        if (pid_t holder = qx::posix::FileLock::holderOf(path); holder > 0) {
            error += " (pid " + std::to_string(holder) + ")";
        }
        return false;
    }
    // Best effort: a lock file of another user may be read-only to us.
    (void)lock.recordHolder();
    return true;
}

bool readStateFile(const std::string &path, std::string &text, bool &missing, std::string &error)
{
    qx::posix::Status status = qx::posix::readWholeFile(path, text);
    missing = status.error == ENOENT;
    if (status.error == EFBIG) {
        error = path + ": larger than " + std::to_string(qx::posix::kWholeFileLimit) +
                " bytes, the most a state file may hold";
    } else if (!status.ok()) {
        error = status.message;
    }
    return status.ok();
}

bool writeStateFile(const std::string &path, const std::string &text, std::string &error)
{
    qx::posix::Status status = qx::posix::writeFileAtomically(path, text, kStateFileMode);
    if (!status.ok()) {
        error = status.message;
    }
    return status.ok();
}

} // namespace qx::sim
