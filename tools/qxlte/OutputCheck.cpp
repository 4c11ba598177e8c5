#include "OutputCheck.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Errors.h"
#include "qxPosix/Io.h"

namespace qx::cli {
namespace {

constexpr char kWriteError[] = "qxlte: write error";

struct Watched {
    std::FILE *original = nullptr; // the C library's own, kept for after the close
    int error = 0;                 // of the last write or close that failed
};
Watched watched;

ssize_t writeOut(void *cookie, const char *data, size_t size)
{
    auto *state = static_cast<Watched *>(cookie);
    if (int error = qx::posix::writeAll(STDOUT_FILENO, {data, size}); error != 0) {
        state->error = error;
        return 0; // stdio marks the stream failed
    }
    return static_cast<ssize_t>(size);
}

int closeOut(void *cookie)
{
    auto *state = static_cast<Watched *>(cookie);
    if (close(STDOUT_FILENO) != 0) {
        state->error = errno;
        return -1;
    }
    return 0;
}

// Whether Stream lost output, closing it; Error is the reason the close gave,
// else 0. A descriptor closed before the start, with nothing written to it, is
// no loss (EBADF with nothing pending).
bool closeLostOutput(std::FILE *stream, int &error)
{
    bool pending = __fpending(stream) != 0;
    bool failedBefore = std::ferror(stream) != 0;
    errno = 0;
    bool closeFailed = std::fclose(stream) != 0;
    error = closeFailed ? errno : 0;
    return failedBefore || (closeFailed && (pending || error != EBADF));
}

} // namespace

void watchStandardOutput()
{
    std::FILE *stream = fopencookie(&watched, "w", {nullptr, writeOut, nullptr, closeOut});
    if (stream == nullptr) {
        return; // the reason of a failed write may then go unsaid, the failure not
    }
    (void)std::setvbuf(stream, nullptr, isatty(STDOUT_FILENO) != 0 ? _IOLBF : _IOFBF, BUFSIZ);
    watched.original = stdout;
    stdout = stream;
}

int checkOutputAtExit(int status)
{
    int error = 0;
    bool lost = closeLostOutput(stdout, error);
    if (watched.original != nullptr) {
        error = watched.error; // the close above said nothing of a write before it
        stdout = watched.original;
    }
    if (lost) {
        if (error != 0) {
            (void)std::fprintf(stderr, "%s: %s\n", kWriteError, std::strerror(error));
        } else {
            (void)std::fprintf(stderr, "%s\n", kWriteError);
        }
    }
    // Standard error stays open: the sanitizers report on it after main.
    if (std::fflush(stderr) != 0 || std::ferror(stderr) != 0) {
        lost = true;
    }
    return lost && status == kExitOk ? kExitFailed : status;
}

} // namespace qx::cli
