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

// Makes Root the root directory of this process. Root may chroot; anyone else
// may in a user namespace of its own.
std::string EnterRoot(const std::string &Root)
{
    if (chroot(Root.c_str()) != 0) {
        if (errno != EPERM) {
            return std::string("chroot: ") + strerror(errno);
        }
        if (unshare(CLONE_NEWUSER) != 0) {
            return std::string("cannot chroot, nor make a user namespace: ") + strerror(errno);
        }
        if (chroot(Root.c_str()) != 0) {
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

void WriteAll(int Fd, const std::string &Text)
{
    size_t done = 0;
    while (done < Text.size()) {
        ssize_t put = write(Fd, Text.data() + done, Text.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return;
        }
        done += static_cast<size_t>(put);
    }
}

std::string ReadAll(int Fd)
{
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(Fd, chunk, sizeof(chunk))) != 0) {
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
    std::string Skipped; // why the scan could not be isolated, or empty
    QX_ERR_T Result = 0;
    size_t Opens = 0;
    size_t Kills = 0;
    std::vector<std::string> Lines;
};

// Runs the scan in a child whose root is Root and reports what it did. The
// child only writes its report and leaves with _exit.
IsolatedScan ScanWithRoot(const std::string &Root)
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
        std::string why = EnterRoot(Root);
        std::ostringstream out;
        if (!why.empty()) {
            out << kSkipWord << ' ' << why;
        } else {
            fake::Reset();
            QX_ERR_T ret = _QXCtrl_LteSinglePdnDisable();
            out << ret << ' ' << fake::Core().Opened.size() << ' ' << fake::Core().Killed.size();
            for (const auto &text : fake::LineTexts()) {
                out << kLineSeparator << text;
            }
        }
        WriteAll(report[1], out.str());
        _exit(0);
    }
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        ADD_FAILURE() << "fork: " << strerror(errno);
        return scan;
    }
    std::string text = ReadAll(report[0]);
    close(report[0]);
    int status = 0;
    (void)qx::test::WaitChild(pid, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the isolated scan did not finish";

    std::istringstream in(text);
    std::string first;
    std::getline(in, first, kLineSeparator);
    if (first.rfind(kSkipWord, 0) == 0) {
        scan.Skipped = first.substr(sizeof(kSkipWord));
        return scan;
    }
    std::istringstream counts(first);
    counts >> scan.Result >> scan.Opens >> scan.Kills;
    for (std::string line; std::getline(in, line, kLineSeparator);) {
        scan.Lines.push_back(line);
    }
    return scan;
}

struct UnopenableCase {
    const char *Name;
    bool HasProcDir; // an unreadable one
    int Errno;
};

// Test failures name the case, not its bytes.
void PrintTo(const UnopenableCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

const UnopenableCase kUnopenableCases[] = {
    {"Missing", false, ENOENT},
    {"Unreadable", true, EACCES},
};

class ProcUnopenable : public ::testing::TestWithParam<UnopenableCase> {
  protected:
    void SetUp() override
    {
        fake::Reset();
    }

    qx::lte::test::ScratchDir scratch_;
};

TEST_P(ProcUnopenable, ReturnsTheNegatedErrnoAndEndsNothing)
{
    const UnopenableCase &unopenable = GetParam();
    const std::string root = scratch_.MakeDir("root", 0755);
    if (unopenable.HasProcDir) {
        scratch_.MakeDir("root/proc", 0);
    }

    IsolatedScan scan = ScanWithRoot(root);
    if (!scan.Skipped.empty()) {
        GTEST_SKIP() << "no way to hide /proc from a process here: " << scan.Skipped;
    }

    EXPECT_EQ(scan.Result, -unopenable.Errno);
    EXPECT_EQ(scan.Opens, 0u);
    EXPECT_EQ(scan.Kills, 0u);
    const std::string message =
        "] Open dir /proc failed(" + std::to_string(unopenable.Errno) + ":" + strerror(unopenable.Errno) + ")\n";
    ASSERT_FALSE(scan.Lines.empty());
    EXPECT_GE(scan.Lines[0].size(), message.size());
    EXPECT_EQ(scan.Lines[0].substr(scan.Lines[0].size() - std::min(message.size(), scan.Lines[0].size())), message);
}

INSTANTIATE_TEST_SUITE_P(FakeCoreDialerShutdown, ProcUnopenable, ::testing::ValuesIn(kUnopenableCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
