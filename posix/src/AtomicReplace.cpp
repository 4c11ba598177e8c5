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
#include "qxPosix/Proc.h"

namespace qx::posix {
namespace {

constexpr char kTemporaryMark[] = ".qxtmp.";

constexpr size_t kRandomLength = 6; // mkostemp's XXXXXX

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The writer's pid of a temporary file's name, "<name>.qxtmp.<pid>.<random>";
// 0 for a name of another shape.
pid_t writerOf(std::string_view fileName)
{
    size_t mark = fileName.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0) {
        return 0;
    }
    std::string_view rest = fileName.substr(mark + sizeof kTemporaryMark - 1);
    size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string_view::npos || rest.size() - dot - 1 != kRandomLength) {
        return 0;
    }
    for (char c : rest.substr(dot + 1)) {
        if (!isAsciiAlnum(c)) {
            return 0;
        }
    }
    return pidFromText(rest.substr(0, dot));
}

bool writerGone(pid_t pid)
{
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// Temporary files in Path's directory, of any name, left by writers that
// died before their rename: a directory of several files is cleaned by
// whichever is written next. A live writer holds a lock on its file until it
// has renamed it (a writer in another PID namespace may look gone by its
// pid). Best effort: what cannot be removed now is tried again by the next
// writer.
void removeStaleTemporaries(const std::string &path)
{
    DIR *directory = opendir(parentOf(path).c_str());
    if (directory == nullptr) {
        return;
    }
    while (const dirent *entry = readdir(directory)) {
        if (!writerGone(writerOf(entry->d_name))) {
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
