// Reads and writes that a signal does not cut short: EINTR is retried, and a
// short write goes on with the rest.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace qx::posix {

// One read(); retried on EINTR. The count, 0 at the end, -1 with errno set.
ssize_t readSome(int fd, void *buffer, size_t size);

// Writes every byte. 0, or the errno of the failing write (EIO when the
// system wrote nothing without saying why).
int writeAll(int fd, std::string_view bytes);

// Appends what Fd holds up to its end. 0, the errno of the failing read, or
// EFBIG once more than Limit bytes came (Text then holds the first Limit).
int readAll(int fd, std::string &text, size_t limit);

} // namespace qx::posix
