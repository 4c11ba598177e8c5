// An advisory lock (flock) on a lock file of its own, held while the object
// lives: never on a file that is replaced by rename, whose new inode would
// carry no lock. Every wait is bounded; the holder may write its pid into the
// file so that a process that gave up can name it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "qxPosix/Fd.h"
#include "qxPosix/Status.h"

namespace qx::posix {

// The steps a failure names.
inline constexpr const char *kOpenLockStep = "cannot open the lock file";
inline constexpr const char *kLockStep = "cannot lock";
inline constexpr const char *kHeldStep = "locked by another process";

class FileLock {
  public:
    FileLock() = default;
    FileLock(FileLock &&) noexcept = default;
    FileLock &operator=(FileLock &&) noexcept = default;
    ~FileLock();

    // Opens Path (created with Mode when missing) and takes its exclusive
    // lock, trying again until Wait has passed (0: once). A lock still held
    // then fails with EWOULDBLOCK and kHeldStep; holderOf() names the holder
    // when it recorded itself.
    static Status acquire(const std::string &path, mode_t mode, std::chrono::milliseconds wait, FileLock &lock);

    bool held() const noexcept
    {
        return fd_.valid();
    }
    // Writes this process's pid into the lock file, in place of what it held.
    Status recordHolder();
    // Empties a recorded pid and lets the lock go.
    void release() noexcept;

    // The pid recorded in the lock file at Path; 0 when none can be read.
    static pid_t holderOf(const std::string &path);
    // The pid that holds a flock on the file at Path as /proc/locks lists it
    // (by the file's device and inode), for a holder that records nothing;
    // 0 when none is listed or the list cannot be read.
    static pid_t flockHolderOf(const std::string &path);

  private:
    Fd fd_;
    std::string path_;
    bool recorded_ = false;
};

} // namespace qx::posix
