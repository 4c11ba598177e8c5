// Output that could not be written is a failure, not a success with the text
// lost: checked once at exit, as the standard tools do, so that a full disk
// or a closed pipe shows in the exit status.
#pragma once

namespace qx::cli {

// Before any output: standard output becomes a stream over descriptor 1 that
// keeps the reason a write failed (stdio drops it with the failed buffer), as
// buffered as before (by lines on a terminal).
void watchStandardOutput();

// Flushes and closes standard output and flushes standard error. When writing
// standard output failed it says "qxlte: write error" (with the reason, when
// known) on standard error; when either failed a success (Status 0) becomes
// kExitFailed, and any other status, which says more, is kept.
int checkOutputAtExit(int status);

} // namespace qx::cli
