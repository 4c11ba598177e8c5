#include "qxPosix/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "qxPosix/Io.h"

namespace qx::posix {
namespace {

// Between two tries: short at first, where a lock held for one request is
// let go within a millisecond, longer for a lock held for a whole command.
constexpr std::chrono::milliseconds kFirstPause{1};
constexpr std::chrono::milliseconds kLongestPause{20};
// A pid in decimal, with room to spare.
constexpr size_t kPidTextLimit = 32;

int openLockFile(const std::string &path, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES) {
        // Another user's lock file: flock needs only a read handle.
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        } while (fd < 0 && errno == EINTR);
    }
    return fd;
}

} // namespace

FileLock::~FileLock()
{
    release();
}

Status FileLock::acquire(const std::string &path, mode_t mode, std::chrono::milliseconds wait, FileLock &lock)
{
    lock.release();
    Fd fd(openLockFile(path, mode));
    if (!fd.valid()) {
        return failure(path, kOpenLockStep, errno);
    }
    const auto giveUp = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause = kFirstPause;
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return failure(path, kLockStep, errno);
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= giveUp) {
            return failure(path, kHeldStep, EWOULDBLOCK);
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, giveUp - now));
        pause = std::min(pause * 2, kLongestPause);
    }
    lock.fd_ = std::move(fd);
    lock.path_ = path;
    lock.recorded_ = false;
    return {};
}

Status FileLock::recordHolder()
{
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_.get(), 0) != 0) {
        return failure(path_, "cannot record the holder", errno);
    }
    if (int error = writeAll(fd_.get(), pid); error != 0) {
        return failure(path_, "cannot record the holder", error);
    }
    recorded_ = true;
    return {};
}

void FileLock::release() noexcept
{
    if (recorded_ && fd_.valid()) {
        (void)::ftruncate(fd_.get(), 0);
    }
    recorded_ = false;
    // Closing the only descriptor of the open file lets the lock go.
    fd_.reset();
    path_.clear();
}

pid_t FileLock::holderOf(const std::string &path)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) {
        return 0;
    }
    std::string text;
    if (readAll(fd.get(), text, kPidTextLimit) != 0) {
        return 0;
    }
    long pid = 0;
    for (char c : text) {
        if (c == '\n') {
            break;
        }
        if (c < '0' || c > '9' || pid > 99999999) {
            return 0;
        }
        pid = pid * 10 + (c - '0');
    }
    return static_cast<pid_t>(pid);
}

} // namespace qx::posix
