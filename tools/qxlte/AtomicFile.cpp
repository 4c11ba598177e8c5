#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Errors.h"

namespace qxlte {
namespace {

std::string reason(const std::string &path, int error)
{
    return path + ": " + std::strerror(error);
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const
    {
        return fd_;
    }
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

bool writeAll(int fd, const std::string &content)
{
    size_t written = 0;
    while (written < content.size()) {
        ssize_t rc = write(fd, content.data() + written, content.size() - written);
        if (rc < 0 && errno == EINTR) {
            continue;
        }
        if (rc <= 0) {
            return false;
        }
        written += static_cast<size_t>(rc);
    }
    return true;
}

std::string directoryOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool readWholeFile(const std::string &path, std::string &content)
{
    Descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw Failure(reason(path, errno));
    }
    content.clear();
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw Failure(reason(path, errno));
        }
        if (got == 0) {
            return true;
        }
        content.append(buffer, static_cast<size_t>(got));
    }
}

void writeFileAtomically(const std::string &path, const std::string &content)
{
    std::string temporary = path + ".tmp.XXXXXX";
    Descriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        throw Failure(reason(path, errno) + " (cannot create a temporary file next to it)");
    }
    // A private file: the layer-3 object may hold more than LTE settings.
    bool written = fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), content) && fsync(fd.get()) == 0;
    int error = errno;
    int closeResult = close(fd.release());
    if (written && closeResult != 0) {
        written = false;
        error = errno;
    }
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        if (written) {
            error = errno;
        }
        unlink(temporary.c_str());
        throw Failure(reason(path, error));
    }
    // The rename itself survives a crash only once the directory is on disk.
    Descriptor directory(open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        fsync(directory.get());
    }
}

} // namespace qxlte
