// Kill points for the atomic replace: this program's fsync and rename stand
// in front of the C library's, and the Nth of those calls can end the
// process before it runs, as a power cut or a crash would.
#pragma once

namespace qx::posix::test {

// Ends the process (_exit) at the Nth fsync or rename from now; 0 disarms.
void killAtCall(int n);

} // namespace qx::posix::test
