// "/proc" that cannot be opened. The directory is opened by the system
// library, out of the test agent core's reach, so the scan runs in a child
// process whose root is a scratch directory: without "proc" there, or with an
// unreadable one and no capabilities to read it all the same.
#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialerChildren.h"
#include "childProcess.h"
#include "fakeAgentCore.h"
#include "qxCtrlLte.h"

namespace fake = qx::lte::test::fake;

namespace {

constexpr char kSkipWord[] = "skip";
constexpr char kLineSeparator = '\x1e';

// Makes root the root directory of this process. Root may chroot; anyone else
// may in a user namespace of its own.
std::string enterRoot(const std::string &root)
{
    if (chroot(root.c_str()) != 0) {
        if (errno != EPERM) {
            return std::string("chroot: ") + strerror(errno);
        }
        if (unshare(CLONE_NEWUSER) != 0) {
            return std::string("cannot chroot, nor make a user namespace: ") + strerror(errno);
        }
        if (chroot(root.c_str()) != 0) {
            return std::string("chroot in a user namespace: ") + strerror(errno);
        }
    }
    if (chdir("/") != 0) {
        return std::string("chdir: ") + strerror(errno);
    }
    // Without capabilities root too is held to the mode of the directory.
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capset, &header, none) != 0) {
        return std::string("capset: ") + strerror(errno);
    }
    return "";
}

void writeAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return;
        }
        done += static_cast<size_t>(put);
    }
}

std::string readAll(int fd)
{
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof(chunk))) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            break;
        }
        text.append(chunk, static_cast<size_t>(got));
    }
    return text;
}

struct IsolatedScan {
    std::string skipped; // why the scan could not be isolated, or empty
    QX_ERR_T result = 0;
    size_t opens = 0;
    size_t kills = 0;
    std::vector<std::string> lines;
};

// Runs the scan in a child whose root is root and reports what it did. The
// child only writes its report and leaves with _exit.
IsolatedScan scanWithRoot(const std::string &root)
{
    IsolatedScan scan;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << strerror(errno);
        return scan;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        std::string why = enterRoot(root);
        std::ostringstream out;
        if (!why.empty()) {
            out << kSkipWord << ' ' << why;
        } else {
            fake::reset();
            QX_ERR_T ret = _QXCtrl_LteSinglePdnDisable();
            out << ret << ' ' << fake::core().opened.size() << ' ' << fake::core().killed.size();
            for (const auto &text : fake::lineTexts()) {
                out << kLineSeparator << text;
            }
        }
        writeAll(report[1], out.str());
        _exit(0);
    }
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        ADD_FAILURE() << "fork: " << strerror(errno);
        return scan;
    }
    std::string text = readAll(report[0]);
    close(report[0]);
    int status = 0;
    (void)qx::test::waitChild(pid, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the isolated scan did not finish";

    std::istringstream in(text);
    std::string first;
    std::getline(in, first, kLineSeparator);
    if (first.rfind(kSkipWord, 0) == 0) {
        scan.skipped = first.substr(sizeof(kSkipWord));
        return scan;
    }
    std::istringstream counts(first);
    counts >> scan.result >> scan.opens >> scan.kills;
    for (std::string line; std::getline(in, line, kLineSeparator);) {
        scan.lines.push_back(line);
    }
    return scan;
}

struct UnopenableCase {
    const char *name;
    bool hasProcDir; // an unreadable one
    int errorNumber;
};

// Test failures name the case, not its bytes.
void PrintTo(const UnopenableCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

const UnopenableCase kUnopenableCases[] = {
    {"Missing", false, ENOENT},
    {"Unreadable", true, EACCES},
};

class ProcUnopenable : public ::testing::TestWithParam<UnopenableCase> {
  protected:
    void SetUp() override
    {
        fake::reset();
    }

    qx::lte::test::ScratchDir scratch_;
};

TEST_P(ProcUnopenable, ReturnsTheNegatedErrnoAndEndsNothing)
{
    const UnopenableCase &unopenable = GetParam();
    const std::string root = scratch_.makeDir("root", 0755);
    if (unopenable.hasProcDir) {
        scratch_.makeDir("root/proc", 0);
    }

    IsolatedScan scan = scanWithRoot(root);
    if (!scan.skipped.empty()) {
        GTEST_SKIP() << "no way to hide /proc from a process here: " << scan.skipped;
    }

    EXPECT_EQ(scan.result, -unopenable.errorNumber);
    EXPECT_EQ(scan.opens, 0u);
    EXPECT_EQ(scan.kills, 0u);
    const std::string message = "] Open dir /proc failed(" + std::to_string(unopenable.errorNumber) + ":" +
                                strerror(unopenable.errorNumber) + ")\n";
    ASSERT_FALSE(scan.lines.empty());
    EXPECT_GE(scan.lines[0].size(), message.size());
    EXPECT_EQ(scan.lines[0].substr(scan.lines[0].size() - std::min(message.size(), scan.lines[0].size())), message);
}

INSTANTIATE_TEST_SUITE_P(FakeCoreDialerShutdown, ProcUnopenable, ::testing::ValuesIn(kUnopenableCases),
                         [](const auto &Info) { return std::string(Info.param.name); });

} // namespace
