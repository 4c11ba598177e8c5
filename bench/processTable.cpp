#include "processTable.h"

#include <cstring>

#include "qxPosix/Proc.h"

namespace qx::bench {
namespace {

// The module's own limit: longer command lines are not examined.
constexpr size_t kCmdLineSize = 128;

} // namespace

size_t countProcesses()
{
    size_t count = 0;
    (void)qx::posix::forEachProcess([&](pid_t) { ++count; });
    return count;
}

size_t scanCommandLinesBare(const char *marker)
{
    size_t found = 0;
    (void)qx::posix::forEachProcess([&](pid_t pid) {
        char cmdLine[kCmdLineSize];
        ssize_t got = qx::posix::readCommandLine(pid, cmdLine, sizeof(cmdLine));
        if (got <= 0 || static_cast<size_t>(got) >= sizeof(cmdLine)) {
            return;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (cmdLine[i] == '\0') {
                cmdLine[i] = ' ';
            }
        }
        cmdLine[got] = '\0';
        if (strstr(cmdLine, marker) != nullptr) {
            ++found;
        }
    });
    return found;
}

} // namespace qx::bench
