#include "qxPosix/AtomicReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "qxPosix/Directory.h"
#include "qxPosix/Fd.h"
#include "qxPosix/Io.h"

namespace qx::posix {
namespace {

constexpr char kTemporaryMark[] = ".qxtmp.";

std::string nameOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "<pid>.<random>": whether the writer that made it has gone.
bool writerGone(const char *rest)
{
    char *end = nullptr;
    long pid = std::strtol(rest, &end, 10);
    if (end == rest || *end != '.' || pid <= 0) {
        return false;
    }
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Temporary files of Path left by writers that died before their rename.
// A live writer holds a lock on its file until it has renamed it (a writer
// in another PID namespace may look gone by its pid). Best effort: what
// cannot be removed now is tried again by the next writer.
void removeStaleTemporaries(const std::string &path)
{
    const std::string prefix = nameOf(path) + kTemporaryMark;
    DIR *directory = opendir(parentOf(path).c_str());
    if (directory == nullptr) {
        return;
    }
    while (const dirent *entry = readdir(directory)) {
        if (std::string_view(entry->d_name).substr(0, prefix.size()) != prefix ||
            !writerGone(entry->d_name + prefix.size())) {
            continue;
        }
        Fd stale(openat(dirfd(directory), entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (stale.valid() && flock(stale.get(), LOCK_EX | LOCK_NB) == 0) {
            (void)unlinkat(dirfd(directory), entry->d_name, 0);
        }
    }
    closedir(directory);
}

} // namespace

std::string temporaryPrefix(const std::string &path)
{
    return path + kTemporaryMark;
}

Status replaceFile(const std::string &path, std::string_view content, mode_t mode)
{
    removeStaleTemporaries(path);
    std::string temporary = temporaryPrefix(path) + std::to_string(getpid()) + ".XXXXXX";
    Fd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) {
        return failure(path, kCreateTemporaryStep, errno);
    }
    // The lock lives on in the duplicate until the rename is done.
    Fd lockHolder(flock(fd.get(), LOCK_EX) == 0 ? fcntl(fd.get(), F_DUPFD_CLOEXEC, 0) : -1);
    const char *step = nullptr;
    int error = 0;
    if (fchmod(fd.get(), mode) != 0) {
        step = kModeStep;
        error = errno;
    } else if ((error = writeAll(fd.get(), content)) != 0) {
        step = kWriteStep;
    } else if (fsync(fd.get()) != 0) {
        step = kSyncStep;
        error = errno;
    } else if ((error = fd.close()) != 0) {
        step = kCloseStep;
    } else if (rename(temporary.c_str(), path.c_str()) != 0) {
        step = kRenameStep;
        error = errno;
    }
    if (step != nullptr) {
        (void)unlink(temporary.c_str());
        return failure(path, step, error);
    }
    lockHolder.reset();
    // The rename itself survives a crash only once the directory is on disk.
    return syncDirectory(parentOf(path));
}

} // namespace qx::posix
