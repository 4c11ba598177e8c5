#include "StdioLink.h"

#include <unistd.h>

#include <cerrno>

namespace qxsim {

long StdioLink::readSome(char *buffer, size_t size)
{
    for (;;) {
        ssize_t count = read(in_, buffer, size);
        if (count >= 0 || errno != EINTR) {
            return static_cast<long>(count);
        }
    }
}

bool StdioLink::writeAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t count = write(out_, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

void StdioLink::drainUntilClosed()
{
    char buffer[4096];
    while (readSome(buffer, sizeof buffer) > 0) {
    }
}

} // namespace qxsim
