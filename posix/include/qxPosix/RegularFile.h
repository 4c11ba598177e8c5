// A whole regular file read into memory, bounded: a FIFO, a device or a file
// larger than the caller's limit is refused without blocking and without
// reading it.
#pragma once

#include <cstddef>
#include <string>

#include "qxPosix/Status.h"

namespace qx::posix {

// The file's bytes in Text. Errors: ENOENT (missing) and the other errors of
// open ("cannot open"), EINVAL ("not a regular file": a FIFO, a device, a
// socket), EFBIG ("larger than <Limit> bytes", also when it grows past Limit
// while read), and the errors of read ("cannot read"; EISDIR for a
// directory).
Status readRegularFile(const std::string &path, size_t limit, std::string &text);

} // namespace qx::posix
