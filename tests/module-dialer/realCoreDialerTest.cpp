// The dialer shutdown against real processes, through the real agent core:
// which children end, by which signal, and what the scan logs about them.
#include <signal.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialerChildren.h"
#include "privateProcessTable.h"
#include "qxCtrlLte.h"
#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

namespace {

using qx::lte::test::kStillRunning;

constexpr char kFoundFormatHead[] = "Find process cmdline:";

// Takes the agent core's finished lines for the length of a test.
class CapturedLog {
  public:
    CapturedLog()
    {
        EXPECT_EQ(QX_AgentLogUseCallback(&CapturedLog::sink, this), 0);
        // Every line, so that an unexpected statement at any level shows.
        EXPECT_EQ(QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, 0), 0);
    }
    ~CapturedLog()
    {
        QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_AGENT_LOG_THRESHOLD_DEFAULT);
        QX_AgentLogUseStderr();
    }

    // The command lines of "Find process" lines that mention text, in order.
    std::vector<std::string> foundCommandLinesWith(const std::string &text) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> found;
        for (const auto &line : lines_) {
            size_t head = line.text.find(kFoundFormatHead);
            if (line.level == QX_LOG_LEVEL_NOTICE && head != std::string::npos &&
                line.text.find(text) != std::string::npos) {
                found.push_back(line.text.substr(head + sizeof(kFoundFormatHead) - 1));
            }
        }
        return found;
    }

    std::vector<std::string> linesAtLevel(uint32_t level) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> texts;
        for (const auto &line : lines_) {
            if (line.level == level) {
                texts.push_back(line.text);
            }
        }
        return texts;
    }

  private:
    struct Line {
        uint32_t level;
        std::string text;
    };

    static void sink(void *user, const char *tag, uint32_t level, const char *text)
    {
        (void)tag;
        auto *self = static_cast<CapturedLog *>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->lines_.push_back({level, text});
    }

    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

class RealCoreDialerShutdown : public ::testing::Test {
  protected:
    void SetUp() override
    {
        QX_SKIP_UNLESS_PRIVATE_PROCESS_TABLE();
    }

    // Declared in this order so that the children are reaped before the
    // scratch directory goes.
    qx::lte::test::ScratchDir scratch_;
    qx::lte::test::Children children_;
    CapturedLog log_;
};

struct ChildCase {
    const char *what;
    std::vector<std::string> argv;
    std::string fate; // "SIGTERM" when the scan ends it
};

TEST_F(RealCoreDialerShutdown, EndsEveryDialerAndSparesLookAlikes)
{
    const std::string dialer = scratch_.link(qx::lte::test::kDialerMarker);
    const std::string markerInName = scratch_.link(std::string("run_") + qx::lte::test::kDialerMarker + "_v2");
    const std::string lowerCase = scratch_.link("ecm_demo");
    const ChildCase cases[] = {
        {"dialer started under its path with one option", {dialer, "300"}, "SIGTERM"},
        {"a second dialer, the marker inside the program name", {markerInName, "300"}, "SIGTERM"},
        {"dialer whose command line is 127 bytes", qx::lte::test::argvOfLength(dialer, 127), "SIGTERM"},
        {"dialer whose command line is 128 bytes", qx::lte::test::argvOfLength(dialer, 128), kStillRunning},
        {"dialer whose command line is 300 bytes", qx::lte::test::argvOfLength(dialer, 300), kStillRunning},
        {"the marker in lower case", {lowerCase, "300"}, kStillRunning},
        {"an unrelated process", {"sleep", "300"}, kStillRunning},
    };
    std::vector<pid_t> pids;
    std::vector<std::string> expectedFound;
    for (const auto &child : cases) {
        pids.push_back(
            children_.start(child.argv[0] == "sleep" ? qx::lte::test::kSleepProgram : child.argv[0], child.argv));
        ASSERT_GT(pids.back(), 0) << child.what;
        if (child.fate == "SIGTERM") {
            expectedFound.push_back(qx::lte::test::loggedCommandLine(child.argv) + "\n");
        }
    }

    EXPECT_EQ(_QXCtrl_LteSinglePdnDisable(), 0);

    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(children_.fate(pids[i]), cases[i].fate) << cases[i].what;
    }
    // Each ended dialer has its line; the arguments read as one line, each
    // ended by a space. Directory order is the kernel's: compare as sets.
    std::vector<std::string> found = log_.foundCommandLinesWith(scratch_.path());
    std::sort(found.begin(), found.end());
    std::sort(expectedFound.begin(), expectedFound.end());
    EXPECT_EQ(found, expectedFound);
    EXPECT_EQ(log_.linesAtLevel(QX_LOG_LEVEL_ERROR), std::vector<std::string>{});
}

TEST_F(RealCoreDialerShutdown, DialerIgnoringTermIsKilledAndTheScanGoesOn)
{
    const std::string dialer = scratch_.link(qx::lte::test::kDialerMarker);
    const std::vector<std::string> stubborn = {dialer, "300"};
    const std::vector<std::string> polite = {dialer, "301"};
    pid_t stubbornPid = children_.start(dialer, stubborn, /*IgnoreTerm=*/true);
    pid_t politePid = children_.start(dialer, polite);
    ASSERT_GT(stubbornPid, 0);
    ASSERT_GT(politePid, 0);

    EXPECT_EQ(_QXCtrl_LteSinglePdnDisable(), 0);

    EXPECT_EQ(children_.fate(stubbornPid), "SIGKILL");
    EXPECT_EQ(children_.fate(politePid), "SIGTERM");
    std::vector<std::string> found = log_.foundCommandLinesWith(scratch_.path());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{qx::lte::test::loggedCommandLine(stubborn) + "\n",
                                               qx::lte::test::loggedCommandLine(polite) + "\n"}));
}

} // namespace
