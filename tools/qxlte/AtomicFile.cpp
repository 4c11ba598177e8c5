#include "AtomicFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "Errors.h"
#include "qxPosix/AtomicReplace.h"
#include "qxPosix/WholeFile.h"

namespace qx::cli {
namespace {

// A private file: the layer-3 object may hold more than LTE settings.
constexpr mode_t kFileMode = 0600;

std::string reason(const std::string &path, int error)
{
    return path + ": " + std::strerror(error);
}

} // namespace

bool readWholeFile(const std::string &path, std::string &content)
{
    qx::posix::Status status = qx::posix::readWholeFile(path, content);
    if (status.error == ENOENT) {
        return false;
    }
    if (!status.ok()) {
        // A FIFO, a device or an oversized file: the library's words say which.
        throw Failure(status.step == nullptr ? status.message : reason(path, status.error));
    }
    return true;
}

void writeFileAtomically(const std::string &path, const std::string &content)
{
    qx::posix::Status status = qx::posix::writeFileAtomically(path, content, kFileMode);
    if (status.ok()) {
        return;
    }
    if (status.step == qx::posix::kCreateTemporaryStep) {
        throw Failure(reason(path, status.error) + " (cannot create a temporary file next to it)");
    }
    throw Failure(reason(path, status.error));
}

} // namespace qx::cli
