// The monitor runs until it is told to stop, and a stop signal ends it
// cleanly: its last line, exit status 0.
#include <gtest/gtest.h>

#include <csignal>

#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

struct StopSignal {
    int number;
    const char *name;
};

void PrintTo(const StopSignal &signal, std::ostream *out)
{
    *out << signal.name;
}

class QxlteMonitorStop : public ::testing::TestWithParam<StopSignal> {};

TEST_P(QxlteMonitorStop, EndsCleanlyOnTheSignal)
{
    Qxlte qxlte;
    Qxlte::Background monitor = qxlte.start({"monitor", "--interval", "20"});
    // The first call has run, so the signals are being watched.
    ASSERT_TRUE(Qxlte::waitForOutput(monitor, "tick 1:")) << monitor.out;
    ASSERT_EQ(kill(monitor.pid, GetParam().number), 0);
    Outcome outcome = Qxlte::finish(monitor);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_NE(outcome.out.find(std::string("stopped by ") + GetParam().name + " after "), std::string::npos)
        << outcome.out;
}

INSTANTIATE_TEST_SUITE_P(Signals, QxlteMonitorStop,
                         ::testing::Values(StopSignal{SIGTERM, "SIGTERM"}, StopSignal{SIGINT, "SIGINT"}),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

} // namespace
} // namespace qx::cli::test
