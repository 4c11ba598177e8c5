#include "StdioLink.h"

#include <poll.h>

#include <cerrno>

#include "qxPosix/Io.h"

namespace qx::sim {

void StdioLink::watch(std::function<bool()> ended, std::chrono::milliseconds every)
{
    ended_ = std::move(ended);
    every_ = every;
}

long StdioLink::readSome(char *buffer, size_t size)
{
    while (ended_) {
        if (ended_()) {
            return 0;
        }
        pollfd input = {in_, POLLIN, 0};
        int ready = ::poll(&input, 1, static_cast<int>(every_.count()));
        if (ready != 0 && !(ready < 0 && errno == EINTR)) {
            break; // input, its end or an error: the read tells which
        }
    }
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
