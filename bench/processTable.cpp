#include "processTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qxbench {
namespace {

// The module's own limit: longer command lines are not examined.
constexpr size_t kCmdLineSize = 128;

template <typename EachPidFn> void ForEachPid(EachPidFn EachPid)
{
    DIR *dir = opendir("/proc");
    if (dir == nullptr) {
        return;
    }
    while (const dirent *entry = readdir(dir)) {
        int pid = atoi(entry->d_name);
        if (pid > 0) {
            EachPid(pid);
        }
    }
    closedir(dir);
}

} // namespace

size_t CountProcesses()
{
    size_t count = 0;
    ForEachPid([&](int) { ++count; });
    return count;
}

size_t ScanCommandLinesBare(const char *Marker)
{
    size_t found = 0;
    ForEachPid([&](int Pid) {
        char path[64];
        (void)snprintf(path, sizeof(path), "/proc/%d/cmdline", Pid);
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        char cmdLine[kCmdLineSize];
        ssize_t got = read(fd, cmdLine, sizeof(cmdLine));
        close(fd);
        if (got <= 0 || static_cast<size_t>(got) >= sizeof(cmdLine)) {
            return;
        }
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

} // namespace qxbench
