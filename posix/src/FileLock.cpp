#include "qxPosix/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <thread>

#include "qxPosix/Decimal.h"
#include "qxPosix/Io.h"
#include "qxPosix/Proc.h"

namespace qx::posix {
namespace {

// Between two tries: short at first, where a lock held for one request is
// let go within a millisecond, longer for a lock held for a whole command.
constexpr std::chrono::milliseconds kFirstPause{1};
constexpr std::chrono::milliseconds kLongestPause{20};
// A pid in decimal, with room to spare.
constexpr size_t kPidTextLimit = 32;
// The system's table of file locks: one line per lock, far below this on any
// machine that is not flooded with them.
constexpr char kLocksTable[] = "/proc/locks";
constexpr size_t kLocksTableLimit = 4 << 20;

// Text all hex digits as a number; a device number of /proc/locks.
std::optional<uint64_t> hexNumber(std::string_view text)
{
    uint64_t value = 0;
    const char *end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// The holder's pid on a line of /proc/locks for a flock on the file with
// Device and Inode; 0 for another lock or a waiter's line ("1: -> FLOCK ...").
//   1: FLOCK  ADVISORY  WRITE 21690 fe:00:10953104 0 EOF
pid_t flockHolderOnLine(std::string_view line, dev_t device, ino_t inode)
{
    enum Field { Number, Kind, Advisory, Access, Pid, FileId, FieldCount };
    std::string_view fields[FieldCount];
    size_t count = 0;
    for (size_t start = line.find_first_not_of(' '); start != std::string_view::npos && count < FieldCount;
         start = line.find_first_not_of(' ', start)) {
        size_t end = std::min(line.find(' ', start), line.size());
        fields[count++] = line.substr(start, end - start);
        start = end;
    }
    if (count != FieldCount || fields[Kind] != "FLOCK") {
        return 0;
    }
    // "fe:00:10953104": the device's major and minor in hex, then the inode.
    std::string_view fileId = fields[FileId];
    size_t first = fileId.find(':');
    size_t second = first == std::string_view::npos ? first : fileId.find(':', first + 1);
    if (second == std::string_view::npos ||
        hexNumber(fileId.substr(0, first)) != std::optional<uint64_t>(::major(device)) ||
        hexNumber(fileId.substr(first + 1, second - first - 1)) != std::optional<uint64_t>(::minor(device)) ||
        parseDecimal(fileId.substr(second + 1), std::numeric_limits<uint64_t>::max()) !=
            std::optional<uint64_t>(static_cast<uint64_t>(inode))) {
        return 0;
    }
    return pidFromText(fields[Pid]);
}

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
    return pidFromText(std::string_view(text).substr(0, text.find('\n')));
}

pid_t FileLock::flockHolderOf(const std::string &path)
{
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0) {
        return 0;
    }
    Fd fd(::open(kLocksTable, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return 0;
    }
    // A table cut at the limit is still searched as far as it goes.
    std::string table;
    int error = readAll(fd.get(), table, kLocksTableLimit);
    if (error != 0 && error != EFBIG) {
        return 0;
    }
    for (size_t start = 0; start < table.size();) {
        size_t end = table.find('\n', start);
        std::string_view line = std::string_view(table).substr(start, end == std::string::npos ? end : end - start);
        if (pid_t holder = flockHolderOnLine(line, info.st_dev, info.st_ino); holder > 0) {
            return holder;
        }
        start = end == std::string::npos ? table.size() : end + 1;
    }
    return 0;
}

} // namespace qx::posix
