// Directories whose entries survive a crash: a new directory, or a file
// renamed into one, is on disk only once its parent directory is synced.
#pragma once

#include <sys/types.h>

#include <string>

#include "qxPosix/Status.h"

namespace qx::posix {

// The directory that holds Path: "." for a bare name, "/" at the top.
std::string parentOf(const std::string &path);

// fsync of the directory Path; "cannot sync the directory" on failure.
Status syncDirectory(const std::string &path);

// mkdir with Mode, then the parent synced so that the new entry is kept.
// An existing entry at Path is success (whether it is a directory is the
// caller's to check); the errors of mkdir read "cannot create".
Status makeDirectory(const std::string &path, mode_t mode);

} // namespace qx::posix
