#include "qxPosix/Proc.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qxPosix/Fd.h"
#include "qxPosix/Io.h"

namespace qx::posix {
namespace {

// A stat line: the pid, the name (at most 64 bytes in parentheses), then a
// few hundred bytes of numbers; the fields read here come early.
constexpr size_t kStatLineSize = 1024;

pid_t processIdOf(const char *name)
{
    if (*name == '\0') {
        return 0;
    }
    long pid = 0;
    for (const char *c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || pid > 99999999) {
            return 0;
        }
        pid = pid * 10 + (*c - '0');
    }
    return static_cast<pid_t>(pid);
}

// Path of /proc/<pid>/<leaf>.
void procPath(char (&path)[64], pid_t pid, const char *leaf)
{
    (void)std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), leaf);
}

} // namespace

int forEachProcess(const std::function<void(pid_t)> &each)
{
    DIR *proc = opendir("/proc");
    if (proc == nullptr) {
        return errno;
    }
    errno = 0;
    while (const dirent *entry = readdir(proc)) {
        pid_t pid = processIdOf(entry->d_name);
        if (pid > 0) {
            each(pid);
        }
        errno = 0;
    }
    int error = errno;
    closedir(proc);
    return error;
}

ssize_t readCommandLine(pid_t pid, char *buffer, size_t size)
{
    char path[64];
    procPath(path, pid, "cmdline");
    Fd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return -errno;
    }
    // The kernel fills the buffer as far as the command line goes in one read.
    ssize_t got = readSome(fd.get(), buffer, size);
    return got < 0 ? -errno : got;
}

bool readProcessStat(pid_t pid, ProcessStat &stat)
{
    char path[64];
    procPath(path, pid, "stat");
    Fd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return false;
    }
    char line[kStatLineSize];
    ssize_t got = readSome(fd.get(), line, sizeof line - 1);
    if (got <= 0) {
        return false;
    }
    line[got] = '\0';
    // The name may itself hold ')' or blanks: it ends at the last ')'.
    const char *open = std::strchr(line, '(');
    const char *close = std::strrchr(line, ')');
    if (open == nullptr || close == nullptr || close < open) {
        return false;
    }
    char state = '\0';
    int parent = 0;
    if (std::sscanf(close + 1, " %c %d", &state, &parent) != 2) {
        return false;
    }
    stat.name.assign(open + 1, close);
    stat.state = state;
    stat.parent = static_cast<pid_t>(parent);
    return true;
}

} // namespace qx::posix
