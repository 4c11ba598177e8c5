/*
 * Joins path, step and the strerror text into one Status message.
 */
#include "qxPosix/Status.h"

#include <cstring>

namespace qx::posix {

Status failure(const std::string &path, const char *step, int error)
{
    return Status{error, path + ": " + step + ": " + std::strerror(error), step};
}

} // namespace qx::posix
