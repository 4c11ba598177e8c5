/*
 * Runs a child program and talks to it over two pipes, one command line out and one answer line
 * back. The constructor starts the child, Run sends a command and turns the answer into numbers,
 * and ReadLine gathers the bytes up to a newline under a deadline. Commands must go one at a time,
 * since an answer is matched to its command only by order. Destruction closes the pipes, which is
 * the child's signal to finish, and then reaps it.
 */
#include "peerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace qx::bench {
namespace {

constexpr size_t kLineMax = 1 << 20;
constexpr int kExitWaitSteps = 100; // of 50 ms

} // namespace

PeerProcess::PeerProcess(std::string Name, const std::vector<std::string> &Argv) : Name_(std::move(Name))
{
    int toPeer[2];
    int fromPeer[2];
    // Close-on-exec keeps a peer started later from inheriting these ends; holding a copy of the
    // write end, it would stop this peer from ever seeing end of input. The dup2 copies in the
    // child do not carry the flag.
    if (pipe2(toPeer, O_CLOEXEC) != 0) {
        return;
    }
    if (pipe2(fromPeer, O_CLOEXEC) != 0) {
        close(toPeer[0]);
        close(toPeer[1]);
        return;
    }
    std::vector<char *> args;
    for (const std::string &arg : Argv) {
        args.push_back(const_cast<char *>(arg.c_str()));
    }
    args.push_back(nullptr);
    Pid_ = fork();
    if (Pid_ == 0) {
        dup2(toPeer[0], STDIN_FILENO);
        dup2(fromPeer[1], STDOUT_FILENO);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // The parent must drop the child's ends, or a read would not report end of file once the child
    // is gone.
    close(toPeer[0]);
    close(fromPeer[1]);
    ToPeer_ = toPeer[1];
    FromPeer_ = fromPeer[0];
}

PeerProcess::~PeerProcess()
{
    if (ToPeer_ >= 0) {
        close(ToPeer_);
    }
    if (FromPeer_ >= 0) {
        close(FromPeer_);
    }
    if (Pid_ <= 0) {
        return;
    }
    // The child gets up to 5 s (100 steps of 50 ms) to leave by itself before it is killed.
    for (int step = 0; step < kExitWaitSteps; ++step) {
        if (waitpid(Pid_, nullptr, WNOHANG) == Pid_) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(Pid_, SIGKILL);
    (void)waitpid(Pid_, nullptr, 0);
}

bool PeerProcess::ReadLine(int TimeoutMs, std::string &Line)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        // Looking in the buffer first returns a line that already arrived without waiting. Bytes
        // after the newline stay for the next call: "ok 5\nok" yields "ok 5" and keeps "ok".
        size_t end = Buffered_.find('\n');
        if (end != std::string::npos) {
            Line = Buffered_.substr(0, end);
            Buffered_.erase(0, end + 1);
            return true;
        }
        // Worked out anew on each pass, so partial reads and interrupted polls do not extend the
        // deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || Buffered_.size() > kLineMax) {
            return false;
        }
        pollfd ready{FromPeer_, POLLIN, 0};
        int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return false;
        }
        char chunk[4096];
        ssize_t count = read(FromPeer_, chunk, sizeof chunk);
        if (count <= 0) {
            return false;
        }
        Buffered_.append(chunk, static_cast<size_t>(count));
    }
}

bool PeerProcess::Run(const std::string &Kind, int Runs, int TimeoutMs, std::vector<uint64_t> &Times,
                      std::string &Error)
{
    std::string command = Kind + " " + std::to_string(Runs) + "\n";
    std::string line;
    // Writing to a peer that has exited raises SIGPIPE, so the program must ignore that signal for
    // the failure to be reported here.
    if (write(ToPeer_, command.data(), command.size()) != static_cast<ssize_t>(command.size())) {
        Error = Name_ + ": cannot send it a command";
        return false;
    }
    if (!ReadLine(TimeoutMs, line)) {
        Error = Name_ + ": no answer to \"" + Kind + "\" within " + std::to_string(TimeoutMs) + " ms";
        return false;
    }
    std::istringstream words(line);
    std::string status;
    words >> status;
    if (status != "ok") {
        Error = Name_ + ": " + line;
        return false;
    }
    uint64_t ns = 0;
    int got = 0;
    // Figures are appended, letting callers collect several batches in one vector. A "-1" for an
    // uncounted heap wraps to UINT64_MAX when read as unsigned.
    while (words >> ns) {
        Times.push_back(ns);
        ++got;
    }
    if (got != Runs) {
        Error = Name_ + ": " + std::to_string(got) + " times for " + std::to_string(Runs) + " runs";
        return false;
    }
    return true;
}

} // namespace qx::bench
