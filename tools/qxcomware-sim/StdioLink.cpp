/*
 * Hands reads and writes to the qx::posix helpers, turning writeAll's zero result into true, and
 * drains input in small pieces.
 */
#include "StdioLink.h"

#include "qxPosix/Io.h"

namespace qx::sim {

long StdioLink::readSome(char *buffer, size_t size)
{
    return static_cast<long>(qx::posix::readSome(in_, buffer, size));
}

bool StdioLink::writeAll(std::string_view bytes)
{
    return qx::posix::writeAll(out_, bytes) == 0;
}

void StdioLink::drainUntilClosed()
{
    char buffer[4096];
    while (readSome(buffer, sizeof buffer) > 0) {
    }
}

} // namespace qx::sim
