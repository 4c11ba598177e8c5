#include "qxPosix/Proc.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "qxPosix/Decimal.h"
#include "qxPosix/Fd.h"
#include "qxPosix/Io.h"

namespace qx::posix {
namespace {

// A stat line: the pid, the name (at most 64 bytes in parentheses), then a
// few hundred bytes of numbers; the fields read here come early.
constexpr size_t kStatLineSize = 1024;

// Path of /proc/<pid>/<leaf>.
void procPath(char (&path)[64], pid_t pid, const char *leaf)
{
    (void)std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), leaf);
}

} // namespace

pid_t pidFromText(std::string_view text)
{
    return static_cast<pid_t>(parseDecimal(text, kMaxPidText).value_or(0));
}

int forEachProcess(const std::function<void(pid_t)> &each)
{
    DIR *proc = opendir("/proc");
    if (proc == nullptr) {
        return errno;
    }
    errno = 0;
    while (const dirent *entry = readdir(proc)) {
        pid_t pid = pidFromText(entry->d_name);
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
    // ") S 1234 ...": the state, then the parent's pid (0 for the first
    // processes).
    std::string_view rest(close + 1);
    if (rest.size() < 4 || rest[0] != ' ' || rest[1] == ' ' || rest[2] != ' ') {
        return false;
    }
    std::string_view parentText = rest.substr(3, rest.find(' ', 3) - 3);
    std::optional<uint64_t> parent = parseDecimal(parentText, kMaxPidText);
    if (!parent) {
        return false;
    }
    stat.name.assign(open + 1, close);
    stat.state = rest[1];
    stat.parent = static_cast<pid_t>(*parent);
    return true;
}

} // namespace qx::posix
