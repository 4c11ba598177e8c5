// The store's whole-file reads and atomic writes (qx::posix::WholeFile.h),
// their failures thrown as Failure.
#pragma once

#include <string>

namespace qx::cli {

// False when Path does not exist; Failure ("<path>: <reason>") when it
// exists but cannot be read, is not a regular file or is over qx::posix::kWholeFileLimit.
bool readWholeFile(const std::string &path, std::string &content);

// Replaces Path with Content; on failure the old file is untouched, the
// temporary file removed, and Failure names Path.
void writeFileAtomically(const std::string &path, const std::string &content);

} // namespace qx::cli
