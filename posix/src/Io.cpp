/*
 * Moves whole byte sequences through a descriptor, looping over partial transfers and reporting
 * errors as errno values, except in readSome, which keeps the convention of read().
 */
#include "qxPosix/Io.h"

#include <unistd.h>

#include <cerrno>

namespace qx::posix {

ssize_t readSome(int fd, void *buffer, size_t size)
{
    ssize_t got;
    do {
        got = read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return errno;
        }
        if (written == 0) {
            return EIO;
        }
        // After 3 of 10 bytes the view holds the remaining 7, and the next write starts there.
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

int readAll(int fd, std::string &text, size_t limit)
{
    char buffer[65536];
    size_t taken = 0;
    for (;;) {
        ssize_t got = readSome(fd, buffer, sizeof buffer);
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        size_t count = static_cast<size_t>(got);
        // taken never exceeds limit, so the subtraction can't wrap. With limit 32 and taken 30, a
        // read of 5 appends 2 and fails; exactly 32 bytes pass.
        if (count > limit - taken) {
            text.append(buffer, limit - taken);
            return EFBIG;
        }
        text.append(buffer, count);
        taken += count;
    }
}

} // namespace qx::posix
