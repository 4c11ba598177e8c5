// The files the tools and the simulator keep their stores and state in: read
// whole into memory, up to one bound, and replaced completely or not at all.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "qxPosix/Status.h"

namespace qx::posix {

// A stored interface object or a router's state is a few kilobytes; a file
// this large is no such file.
inline constexpr size_t kWholeFileLimit = size_t{16} << 20;

// readRegularFile with kWholeFileLimit: EFBIG ("larger than <limit> bytes")
// for a larger file, ENOENT for a missing one, and the others it names.
Status readWholeFile(const std::string &path, std::string &text);

// replaceFile: Path holds exactly Content with Mode afterwards, or what it held
// before; the failed step is in the status.
Status writeFileAtomically(const std::string &path, std::string_view content, mode_t mode);

} // namespace qx::posix
