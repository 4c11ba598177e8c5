// Whole-file reads, and writes that either replace a file completely or leave
// it as it was: a temporary file in the same directory, fsync, rename.
#pragma once

#include <string>

namespace qxlte {

// False when Path does not exist; Failure ("<path>: <reason>") when it
// exists but cannot be read.
bool readWholeFile(const std::string &path, std::string &content);

// Replaces Path with Content; on failure the old file is untouched, the
// temporary file removed, and Failure names Path.
void writeFileAtomically(const std::string &path, const std::string &content);

} // namespace qxlte
