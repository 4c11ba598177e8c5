// The state file on disk: read whole and written atomically
// (qx::posix::WholeFile.h), and the lock beside it that every
// process serving the router holds for a read-modify-write of it.
#pragma once

#include <chrono>
#include <string>

#include "qxPosix/FileLock.h"

namespace qx::sim {

// How long a request waits for another process's read-modify-write: one
// request's worth of work, with room for a loaded machine.
inline constexpr std::chrono::milliseconds kStateLockWait{10000};

// "<path>.lock", beside the state file (which is replaced by rename, so it
// cannot carry the lock itself).
std::string lockFileOf(const std::string &statePath);

// False with "PATH.lock: reason" when the lock cannot be had within kStateLockWait.
bool lockStateFile(const std::string &statePath, qx::posix::FileLock &lock, std::string &error);

// False with "PATH: reason" on failure. Missing is set when the file does not exist.
bool readStateFile(const std::string &path, std::string &text, bool &missing, std::string &error);
bool writeStateFile(const std::string &path, const std::string &text, std::string &error);

} // namespace qx::sim
