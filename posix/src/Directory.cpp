/*
 * Makes new directory entries durable by syncing the directory that holds them, which parentOf
 * derives from the path text alone.
 */
#include "qxPosix/Directory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "qxPosix/Fd.h"

namespace qx::posix {

std::string parentOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // For "/a" the slash is at 0 and substr would give an empty path, hence "/"; "/a/b" gives
    // "/a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

Status syncDirectory(const std::string &path)
{
    Fd directory(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid() || fsync(directory.get()) != 0) {
        return failure(path, "cannot sync the directory", errno);
    }
    return Status{};
}

Status makeDirectory(const std::string &path, mode_t mode)
{
    if (mkdir(path.c_str(), mode) != 0) {
        return errno == EEXIST ? Status{} : failure(path, "cannot create", errno);
    }
    return syncDirectory(parentOf(path));
}

} // namespace qx::posix
