// Replaces a file completely or not at all: a temporary file beside it, the
// bytes written and synced, a rename onto the name, the directory synced.
// A writer that died half-way leaves a temporary file named
// "<name>.qxtmp.<pid>.<random>"; the next writer in the same directory, of
// whichever name, removes those whose process is gone and whose lock nobody
// holds.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "qxPosix/Status.h"

namespace qx::posix {

// The steps a failure names, in the order they run.
inline constexpr const char *kCreateTemporaryStep = "cannot create a temporary file beside it";
inline constexpr const char *kModeStep = "cannot set the mode of the temporary file";
inline constexpr const char *kWriteStep = "cannot write";
inline constexpr const char *kSyncStep = "cannot sync";
inline constexpr const char *kCloseStep = "cannot close";
inline constexpr const char *kRenameStep = "cannot rename the temporary file onto it";

// Path holds exactly Content with Mode afterwards, or, on failure, what it
// held before (the temporary file removed). A failure of the final directory
// sync is reported too: the new content is in place then, but not yet durable.
Status replaceFile(const std::string &path, std::string_view content, mode_t mode);

// The prefix of the names of Path's temporary files: "<name>.qxtmp.".
std::string temporaryPrefix(const std::string &path);

} // namespace qx::posix
