// Whole-file reads of the store, and writes that either replace a file
// completely or leave it as it was (qx::posix::replaceFile).
#pragma once

#include <string>

namespace qx::cli {

// False when Path does not exist; Failure ("<path>: <reason>") when it
// exists but cannot be read, is not a regular file or is over 16 MiB.
bool readWholeFile(const std::string &path, std::string &content);

// Replaces Path with Content; on failure the old file is untouched, the
// temporary file removed, and Failure names Path.
void writeFileAtomically(const std::string &path, const std::string &content);

} // namespace qx::cli
