/*
 * Spawns a program with three pipes as its standard streams, writes it the whole input, polls both
 * output streams into strings until they end, then waits for the exit. One deadline, started after
 * the spawn, bounds the collecting and the wait. When one of these steps fails the child is killed
 * and reaped, and the result stays unfinished with the output read so far.
 */
#include "childRun.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "childProcess.h"
#include "qxPosix/Deadline.h"
#include "qxPosix/Io.h"

namespace qx::sim::test {
namespace {

// Every module's text a few times over fits; more means a runaway child.
constexpr size_t kMaxOutputBytes = size_t{8} << 20;

// Owns both ends; -1 marks one that is not open, so an end closed early is not closed again by the
// destructor.
struct Pipe {
    int read = -1;
    int write = -1;

    ~Pipe()
    {
        closeEnd(read);
        closeEnd(write);
    }
    bool open()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        read = fds[0];
        write = fds[1];
        return true;
    }
    static void closeEnd(int &fd)
    {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
};

// Reads both streams to their ends; false when the deadline or the limit comes first.
bool collect(int outFd, int errFd, std::string &out, std::string &err, const qx::posix::Deadline &deadline)
{
    std::array<pollfd, 2> fds = {{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
    std::array<std::string *, 2> texts = {&out, &err};
    std::array<char, 16384> buffer{};
    for (int open = 2; open > 0;) {
        // Tested before each poll, so the total can pass the limit by at most two buffers, 32 KiB,
        // before the refusal.
        if (deadline.passed() || out.size() + err.size() > kMaxOutputBytes) {
            return false;
        }
        int ready = poll(fds.data(), fds.size(), static_cast<int>(deadline.remainingMs()));
        if (ready < 0) {
            continue; // EINTR
        }
        for (size_t at = 0; at < fds.size(); ++at) {
            if (fds[at].fd < 0 || fds[at].revents == 0) {
                continue;
            }
            ssize_t count = qx::posix::readSome(fds[at].fd, buffer.data(), buffer.size());
            if (count <= 0) {
                // poll ignores a negative descriptor, so an ended stream no longer wakes the loop;
                // the Pipe still owns the real one.
                fds[at].fd = -1;
                --open;
            } else {
                texts[at]->append(buffer.data(), static_cast<size_t>(count));
            }
        }
    }
    return true;
}

} // namespace

ChildRun runChild(const std::string &program, const std::vector<std::string> &args, const std::string &input,
                  std::chrono::milliseconds bound)
{
    // A child that ends before it read its input shows as a failed write.
    static const bool kPipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)kPipeSignalIgnored;
    ChildRun run;
    Pipe in, out, err;
    if (!in.open() || !out.open() || !err.open()) {
        return run;
    }
    qx::test::SpawnOptions options;
    options.stdinFd = in.read;
    options.stdoutFd = out.write;
    options.stderrFd = err.write;
    options.dieWithParent = true;
    pid_t pid = qx::test::spawnChild(program, args, options);
    // The child has its own copies. While a write end stayed open here, the output streams would
    // never end.
    Pipe::closeEnd(in.read);
    Pipe::closeEnd(out.write);
    Pipe::closeEnd(err.write);
    if (pid < 0) {
        return run;
    }
    qx::posix::Deadline deadline(bound);
    // A child may end without reading its input (a server that cannot start).
    int writeError = qx::posix::writeAll(in.write, input);
    bool written = writeError == 0 || writeError == EPIPE;
    // Gives the child its end of input. This must precede the collecting, or a child that reads to
    // the end would wait until the deadline.
    Pipe::closeEnd(in.write);
    bool collected = collect(out.read, err.read, run.out, run.err, deadline);
    int status = 0;
    auto left = std::chrono::milliseconds(deadline.remainingMs());
    if (!written || !collected || !qx::test::waitChildFor(pid, left, status)) {
        qx::test::killAndReapChild(pid);
        return run;
    }
    run.finished = true;
    run.exitStatus = qx::test::exitStatusOf(status);
    return run;
}

} // namespace qx::sim::test
