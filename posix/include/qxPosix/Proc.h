// The process table as /proc shows it: the numeric entries, and bounded reads
// of one process's command line and status fields.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qx::posix {

// The largest pid taken from text: nine digits, far above any pid_max of Linux
// (at most 2^22), and within pid_t everywhere.
inline constexpr uint64_t kMaxPidText = 999999999;

// Text that is all digits and at most kMaxPidText as a pid_t; 0 for any other
// text (a pid file, a /proc entry or a temporary file's name part).
pid_t pidFromText(std::string_view text);

// Calls Each for every entry of /proc whose name is all digits. 0, or the
// errno of opendir / readdir.
int forEachProcess(const std::function<void(pid_t)> &each);

// One open, one read (retried on EINTR) and one close of
// /proc/<pid>/cmdline into Buffer: the byte count (Size when the command line
// may go on), or -errno. The words stay separated by '\0'.
ssize_t readCommandLine(pid_t pid, char *buffer, size_t size);

// What /proc/<pid>/stat says of a process.
struct ProcessStat {
    std::string name; // the command name, between the parentheses
    char state = '?'; // R, S, D, Z, T, t, X, ...
    pid_t parent = 0;
};

// False when the process is gone or its stat line cannot be read or parsed.
bool readProcessStat(pid_t pid, ProcessStat &stat);

} // namespace qx::posix
