// dialer stop ends every dialer process and says how many. The scan covers
// every process it sees, so it runs in a process table of its own.
#include <gtest/gtest.h>

#include "dialerChildren.h"
#include "privateProcessTable.h"
#include "qxlteProcess.h"

namespace qxltetest {
namespace {

TEST(QxlteDialer, StopEndsEachDialerAndCountsThem)
{
    QX_SKIP_UNLESS_PRIVATE_PROCESS_TABLE();
    dialertest::ScratchDir scratch;
    std::string dialer = scratch.Link(dialertest::kDialerMarker);
    std::string lookAlike = scratch.Link("ECM_DEMX");
    dialertest::Children children;
    pid_t first = children.Start(dialer, {dialer, "300"});
    pid_t second = children.Start(dialer, {dialer, "301"});
    pid_t spared = children.Start(lookAlike, {lookAlike, "302"});
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_GT(spared, 0);

    Qxlte qxlte;
    Outcome outcome = qxlte.Run({"dialer", "stop"});
    EXPECT_EQ(outcome.status, 0) << Describe({"dialer", "stop"}, outcome);
    EXPECT_NE(outcome.out.find("_QXCtrl_LteSinglePdnDisable returned 0: ended 2 dialer processes"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("ended  " + dialer + " 300 "), std::string::npos) << outcome.out;
    EXPECT_EQ(children.Fate(first), "SIGTERM");
    EXPECT_EQ(children.Fate(second), "SIGTERM");
    EXPECT_EQ(children.Fate(spared), dialertest::kStillRunning);

    Outcome again = qxlte.Run({"dialer", "stop"});
    EXPECT_NE(again.out.find("ended 0 dialer processes"), std::string::npos) << again.out;
}

} // namespace
} // namespace qxltetest
