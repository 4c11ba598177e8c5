// File descriptors for modules: results are 0, a byte count or a negative
// errno, and interrupted calls are retried. Reads of process command lines are
// handed to their recorder (quorvexAgentProcScan.h).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "qxAgentCmdLineWatch.h"
#include "qxPosix/Io.h"
#include "quorvexPlatformIo.h"

extern "C" QX_EXPORT QX_ERR_T QX_Open(QX_FILE *Fd, const char *Path, int Flags, unsigned int Mode)
{
    if (Fd == nullptr || Path == nullptr) {
        return -EINVAL;
    }
    int fd;
    do {
        // Close-on-exec: the agent runs commands, which must not inherit the
        // modules' files.
        fd = open(Path, Flags | O_CLOEXEC, static_cast<mode_t>(Mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return -errno;
    }
    qx::agent::cmdLineFileOpened(fd, Path);
    *Fd = fd;
    return 0;
}

extern "C" QX_EXPORT QX_LEN_ERR_T QX_Read(QX_FILE Fd, void *Buf, size_t Count)
{
    if (Fd < 0) {
        return -EBADF;
    }
    if (Buf == nullptr && Count > 0) {
        return -EINVAL;
    }
    const size_t asked = Count;
    // The result is a signed 32-bit count.
    if (Count > static_cast<size_t>(INT32_MAX)) {
        Count = static_cast<size_t>(INT32_MAX);
    }
    ssize_t got = qx::posix::readSome(Fd, Buf, Count);
    QX_LEN_ERR_T result = got < 0 ? -errno : static_cast<QX_LEN_ERR_T>(got);
    qx::agent::cmdLineFileRead(Fd, Buf, asked, result);
    return result;
}

extern "C" QX_EXPORT QX_ERR_T QX_Close(QX_FILE Fd)
{
    if (Fd < 0) {
        return -EBADF;
    }
    // Forgotten first: once closed, the number may be another thread's file.
    qx::agent::cmdLineFileClosed(Fd);
    // Not retried on EINTR: Linux has released the descriptor by then, and a
    // second close could hit a descriptor another thread has just opened.
    if (close(Fd) != 0 && errno != EINTR) {
        return -errno;
    }
    return 0;
}
