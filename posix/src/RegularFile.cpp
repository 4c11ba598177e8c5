/*
 * Reads a whole regular file into a string, up to a byte limit. Type and size are checked on the
 * open descriptor, not the path, so they describe the very file that is then read.
 */
#include "qxPosix/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "qxPosix/Fd.h"
#include "qxPosix/Io.h"

namespace qx::posix {
namespace {

Status tooLarge(const std::string &path, size_t limit)
{
    return Status{EFBIG, path + ": larger than " + std::to_string(limit) + " bytes"};
}

} // namespace

Status readRegularFile(const std::string &path, size_t limit, std::string &text)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer before fstat
    // can tell what it is.
    Fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        return failure(path, "cannot open", errno);
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) {
        return failure(path, "cannot open", errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return failure(path, "cannot read", EISDIR); // what read() would say
    }
    if (!S_ISREG(info.st_mode)) {
        return Status{EINVAL, path + ": not a regular file"};
    }
    // A file of exactly limit bytes passes. This is an early rejection; the EFBIG branch after
    // readAll covers a file that grows after fstat.
    if (static_cast<unsigned long long>(info.st_size) > limit) {
        return tooLarge(path, limit);
    }
    // Cleared after the checks, so a failure before this point leaves the caller's text untouched.
    text.clear();
    int error = readAll(fd.get(), text, limit);
    if (error == EFBIG) {
        return tooLarge(path, limit);
    }
    if (error != 0) {
        return failure(path, "cannot read", error);
    }
    return Status{};
}

} // namespace qx::posix
