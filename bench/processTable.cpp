/*
 * Counts processes, or those whose command line contains a marker, by visiting each process id in
 * a callback that updates a local counter.
 */
#include "processTable.h"

#include <cstring>

#include "qxPosix/Proc.h"

namespace qx::bench {
namespace {

// The module's own limit: longer command lines are not examined.
constexpr size_t kCmdLineSize = 128;

} // namespace

size_t CountProcesses()
{
    size_t count = 0;
    (void)qx::posix::forEachProcess([&](pid_t) { ++count; });
    return count;
}

size_t ScanCommandLinesBare(const char *Marker)
{
    size_t found = 0;
    (void)qx::posix::forEachProcess([&](pid_t Pid) {
        char cmdLine[kCmdLineSize];
        ssize_t got = qx::posix::readCommandLine(Pid, cmdLine, sizeof(cmdLine));
        // A full buffer may hold a cut line and leaves no room for the terminator: 127 bytes are
        // examined, 128 are skipped.
        if (got <= 0 || static_cast<size_t>(got) >= sizeof(cmdLine)) {
            return;
        }
        // Arguments are separated by zero bytes, at which strstr would stop.
        for (ssize_t i = 0; i < got; ++i) {
            if (cmdLine[i] == '\0') {
                cmdLine[i] = ' ';
            }
        }
        cmdLine[got] = '\0';
        if (strstr(cmdLine, Marker) != nullptr) {
            ++found;
        }
    });
    return found;
}

} // namespace qx::bench
