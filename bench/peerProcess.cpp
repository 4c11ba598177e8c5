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

PeerProcess::PeerProcess(std::string name, const std::vector<std::string> &argv) : name_(std::move(name))
{
    int toPeer[2];
    int fromPeer[2];
    if (pipe2(toPeer, O_CLOEXEC) != 0) {
        return;
    }
    if (pipe2(fromPeer, O_CLOEXEC) != 0) {
        close(toPeer[0]);
        close(toPeer[1]);
        return;
    }
    std::vector<char *> args;
    for (const std::string &arg : argv) {
        args.push_back(const_cast<char *>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(toPeer[0], STDIN_FILENO);
        dup2(fromPeer[1], STDOUT_FILENO);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(toPeer[0]);
    close(fromPeer[1]);
    toPeer_ = toPeer[1];
    fromPeer_ = fromPeer[0];
}

PeerProcess::~PeerProcess()
{
    if (toPeer_ >= 0) {
        close(toPeer_);
    }
    if (fromPeer_ >= 0) {
        close(fromPeer_);
    }
    if (pid_ <= 0) {
        return;
    }
    for (int step = 0; step < kExitWaitSteps; ++step) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    (void)waitpid(pid_, nullptr, 0);
}

bool PeerProcess::readLine(int timeoutMs, std::string &line)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || buffered_.size() > kLineMax) {
            return false;
        }
        pollfd ready{fromPeer_, POLLIN, 0};
        int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return false;
        }
        char chunk[4096];
        ssize_t count = read(fromPeer_, chunk, sizeof chunk);
        if (count <= 0) {
            return false;
        }
        buffered_.append(chunk, static_cast<size_t>(count));
    }
}

bool PeerProcess::run(const std::string &kind, int runs, int timeoutMs, std::vector<uint64_t> &times,
                      std::string &error)
{
    std::string command = kind + " " + std::to_string(runs) + "\n";
    std::string line;
    if (write(toPeer_, command.data(), command.size()) != static_cast<ssize_t>(command.size())) {
        error = name_ + ": cannot send it a command";
        return false;
    }
    if (!readLine(timeoutMs, line)) {
        error = name_ + ": no answer to \"" + kind + "\" within " + std::to_string(timeoutMs) + " ms";
        return false;
    }
    std::istringstream words(line);
    std::string status;
    words >> status;
    if (status != "ok") {
        error = name_ + ": " + line;
        return false;
    }
    uint64_t ns = 0;
    int got = 0;
    while (words >> ns) {
        times.push_back(ns);
        ++got;
    }
    if (got != runs) {
        error = name_ + ": " + std::to_string(got) + " times for " + std::to_string(runs) + " runs";
        return false;
    }
    return true;
}

} // namespace qx::bench
