/*
 * Runs the server as a child process with its standard input and output on pipes. startServed
 * writes the whole session and closes the input before any output is read, so large sessions could
 * block both sides. finishServed must follow once for each process: it reads the output to its
 * end, closes it and then reaps the child.
 */
#include "servedProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qxPosix/Io.h"

namespace qx::sim::test {
namespace {

constexpr size_t kOutputLimit = 1 << 20;

} // namespace

ServedProcess startServed(const std::vector<std::string> &args, const std::string &session)
{
    std::vector<std::string> argv = {"qxcomware-sim", "--base10-only"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> pointers;
    pointers.reserve(argv.size() + 1);
    for (std::string &arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    ServedProcess process;
    process.pid = fork();
    if (process.pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execv(QX_TEST_COMWARE_SIM_SERVER, pointers.data());
        _exit(127);
    }
    // The parent drops its copies of the child's ends. If it kept out[1], reading the output would
    // never reach its end, even after the server had exited.
    close(in[0]);
    close(out[1]);
    EXPECT_EQ(qx::posix::writeAll(in[1], session), 0);
    close(in[1]);
    process.out = out[0];
    return process;
}

std::string finishServed(ServedProcess &process, int &status)
{
    std::string output;
    EXPECT_EQ(qx::posix::readAll(process.out, output, kOutputLimit), 0);
    close(process.out);
    process.out = -1;
    status = -1;
    if (waitpid(process.pid, &status, 0) != process.pid) {
        status = -1;
    }
    return output;
}

} // namespace qx::sim::test
