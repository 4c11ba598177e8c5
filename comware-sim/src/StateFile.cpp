#include "StateFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "qxPosix/AtomicReplace.h"
#include "qxPosix/RegularFile.h"

namespace qx::sim {
namespace {

constexpr size_t maxStateFileSize = 16 << 20;
// Shared with other processes that serve the same router.
constexpr mode_t stateFileMode = 0644;

} // namespace

bool FileStamp::operator==(const FileStamp &other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

FileStamp stampOf(const std::string &path)
{
    struct stat info {};
    FileStamp stamp;
    if (stat(path.c_str(), &info) != 0) {
        return stamp;
    }
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    return stamp;
}

bool readWholeFile(const std::string &path, std::string &text, bool &missing, std::string &error)
{
    qx::posix::Status status = qx::posix::readRegularFile(path, maxStateFileSize, text);
    missing = status.error == ENOENT;
    if (status.error == EFBIG) {
        error = path + ": larger than a state file can be";
    } else if (!status.ok()) {
        error = status.message;
    }
    return status.ok();
}

bool writeFileAtomically(const std::string &path, const std::string &text, std::string &error)
{
    qx::posix::Status status = qx::posix::replaceFile(path, text, stateFileMode);
    if (!status.ok()) {
        error = status.message;
    }
    return status.ok();
}

} // namespace qx::sim
