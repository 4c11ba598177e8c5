/*
 * Runs an outside NETCONF client against a freshly started SSH-served router and checks that its
 * edit took effect. SetUp starts the server and writes the <config> content of a golden request
 * into the server's folder, where the client's files also go. runClient starts the client with its
 * streams sent to files and returns what it left. The state check then replays the same golden
 * request on an in-process router and compares the two states as JSON. It only makes sense after
 * the client has run.
 */
#include "servedEdit.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "childProcess.h"
#include "qxComwareSim/Options.h"
#include "qxComwareSim/Router.h"
#include "qxPosix/RegularFile.h"
#include "requestCatalogue.h"

namespace qx::sim::test {
namespace {

// A client's output is a few lines; its libraries' messages a few pages.
constexpr size_t kMaxOutputBytes = 1 << 20;

// An unreadable file yields a bracketed note instead of an error, so the problem shows up in the
// test's printed run.
std::string readOutput(const std::string &path)
{
    std::string text;
    qx::posix::Status status = qx::posix::readRegularFile(path, kMaxOutputBytes, text);
    return status.ok() ? text : "(" + path + " unreadable)";
}

int createOutputFile(const std::string &path)
{
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// Counts matches that do not overlap. The part must not be empty, since the search would then
// never move forward.
size_t countOf(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        count++;
    }
    return count;
}

// The golden request's <config> content, standing alone: the operation
// attribute's prefix is declared on the rpc element, so the top element
// declares it itself.
std::string configContent(const std::string &rpc)
{
    const std::string openTag = "<config>";
    const std::string closeTag = "</config>";
    EXPECT_EQ(countOf(rpc, openTag), 1U) << rpc;
    EXPECT_EQ(countOf(rpc, closeTag), 1U) << rpc;
    size_t begin = rpc.find(openTag);
    const size_t end = rpc.find(closeTag);
    // The expectations above record a failure but do not stop the function, so missing or reversed
    // tags still need this exit before substr.
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        return "";
    }
    begin += openTag.size();
    // Clients take the content from its first element on.
    std::string content = rpc.substr(begin, end - begin);
    // Content of spaces only is safe: the first erase empties it, and in the second npos + 1 wraps
    // to 0.
    content.erase(0, content.find_first_not_of(' '));
    content.erase(content.find_last_not_of(' ') + 1);
    const size_t top = content.find("<top ");
    EXPECT_NE(top, std::string::npos) << content;
    if (top != std::string::npos) {
        // Inserted right after the name, so "<top xmlns=..." becomes "<top xmlns:web='...'
        // xmlns=...".
        content.insert(top + std::strlen("<top"), std::string(" xmlns:web='") + qx::lte::test::kNetconfBaseNs + "'");
    }
    return content;
}

qx::sim::BootOptions servedBoot()
{
    qx::sim::BootOptions boot;
    std::string error;
    EXPECT_TRUE(qx::sim::parseBootText(qx::agent::test::kServedBoot, boot, error)) << error;
    return boot;
}

std::vector<std::string> environmentWithHome(const std::string &home)
{
    std::vector<std::string> environment;
    for (char **entry = environ; *entry != nullptr; entry++) {
        // The inherited HOME is left out so that the list holds a single HOME entry, the one added
        // below.
        if (std::strncmp(*entry, "HOME=", 5) != 0) {
            environment.emplace_back(*entry);
        }
    }
    environment.push_back("HOME=" + home);
    return environment;
}

} // namespace

std::ostream &operator<<(std::ostream &out, const ClientRun &run)
{
    out << "client exit status " << run.exitStatus << (run.timedOut ? " (stopped at its time bound)" : "")
        << "\n--- its output:\n"
        << run.output << "--- its errors:\n"
        << run.errors << "---";
    return out;
}

// Blank lines are kept, but a final line end adds no empty entry: "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void ServedEditTest::SetUp()
{
    server_ = qx::agent::test::SshdServer::start();
    ASSERT_NE(server_, nullptr);
    std::ofstream file(editContentFile(), std::ios::binary);
    file << configContent(qx::lte::test::goldenText(kRequest));
    ASSERT_TRUE(file.good()) << "cannot write " << editContentFile();
}

std::string ServedEditTest::editContentFile() const
{
    return server_->dir() + "/edit-content.xml";
}

// The folder must not exist yet: mkdir fails on a second use of a name within one server folder.
// As runClient asks for "home", a test can call it only once.
std::string ServedEditTest::emptyFolder(const std::string &name) const
{
    std::string path = server_->dir() + "/" + name;
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path << ": " << std::strerror(errno);
    return path;
}

std::string ServedEditTest::userName() const
{
    const passwd *user = getpwuid(geteuid());
    return user != nullptr ? user->pw_name : "";
}

ClientRun ServedEditTest::runClient(const std::vector<std::string> &argv) const
{
    ClientRun run;
    const std::vector<std::string> environment = environmentWithHome(emptyFolder("home"));
    const std::string outputPath = server_->dir() + "/client.out";
    const std::string errorsPath = server_->dir() + "/client.err";
    const int outputFd = createOutputFile(outputPath);
    const int errorsFd = createOutputFile(errorsPath);
    if (outputFd < 0 || errorsFd < 0) {
        run.errors = "cannot create the client's output files";
    } else {
        qx::test::SpawnOptions options;
        options.stdinFd = qx::test::kNullStream;
        options.stdoutFd = outputFd;
        options.stderrFd = errorsFd;
        options.environment = &environment;
        options.dieWithParent = true;
        const pid_t pid = qx::test::spawnChild(argv.at(0), argv, options);
        if (pid < 0) {
            run.errors = "cannot start " + argv.at(0) + ": " + std::strerror(errno);
        } else {
            int status = 0;
            // On a timeout the child is killed and reaped before its files are read. A child ended
            // by a signal has no exit code, hence -1.
            if (!qx::test::waitChildFor(pid, kClientBound, status)) {
                run.timedOut = true;
                status = qx::test::killAndReapChild(pid);
            }
            run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.output = readOutput(outputPath);
            run.errors = readOutput(errorsPath);
        }
    }
    for (int fd : {outputFd, errorsFd}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    return run;
}

void ServedEditTest::expectServedStateIsTheInProcessEdit() const
{
    qx::sim::Router fresh(servedBoot());
    qx::sim::Router inProcess(servedBoot());
    // The clients send no default operation: merge, as RFC 6241 has it.
    const qx::sim::Result result = inProcess.editConfig(qx::lte::test::goldenText(kRequest), qx::sim::EditOp::Merge);
    ASSERT_TRUE(result.ok()) << qx::sim::describe(result);
    const std::string served = server_->servedStateJson();
    // Comparing with the boot state first tells a lost edit apart from one that was applied
    // differently.
    if (served == fresh.stateJson()) {
        ADD_FAILURE() << "the edit did not reach the served router: it is in its boot state";
    } else {
        EXPECT_EQ(served, inProcess.stateJson());
    }
}

} // namespace qx::sim::test
