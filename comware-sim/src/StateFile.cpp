#include "StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qx::sim {
namespace {

constexpr size_t maxStateFileSize = 16 << 20;

std::string failure(const std::string &path, const char *what, int error)
{
    return path + ": " + what + ": " + std::strerror(error);
}

std::string folderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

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
    missing = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        error = failure(path, "cannot open", errno);
        return false;
    }
    text.clear();
    std::vector<char> buffer(65536);
    for (;;) {
        ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = failure(path, "cannot read", errno);
            close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer.data(), static_cast<size_t>(got));
        if (text.size() > maxStateFileSize) {
            error = path + ": larger than a state file can be";
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

bool writeFileAtomically(const std::string &path, const std::string &text, std::string &error)
{
    std::string temporary = path + ".tmp.XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = failure(path, "cannot create a temporary file beside it", errno);
        return false;
    }
    int savedErrno = 0;
    const char *step = nullptr;
    if (fchmod(fd, 0644) != 0) {
        step = "cannot set the mode of the temporary file";
    } else if (!writeAll(fd, text)) {
        step = "cannot write";
    } else if (fsync(fd) != 0) {
        step = "cannot sync";
    }
    savedErrno = errno;
    if (close(fd) != 0 && step == nullptr) {
        step = "cannot close";
        savedErrno = errno;
    }
    if (step == nullptr && rename(name.data(), path.c_str()) != 0) {
        step = "cannot rename the temporary file onto it";
        savedErrno = errno;
    }
    if (step != nullptr) {
        unlink(name.data());
        error = failure(path, step, savedErrno);
        return false;
    }
    int folder = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) { // the rename itself reaches the disk with the folder
        fsync(folder);
        close(folder);
    }
    return true;
}

} // namespace qx::sim
