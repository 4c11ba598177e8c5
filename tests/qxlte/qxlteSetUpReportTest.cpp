// A set-up the module's callback will never finish by itself is said by
// monitor on every tick and by show, in text and JSON, with exit status 1
// while it lasts; the repair the hint names makes it whole again.
#include <gtest/gtest.h>

#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

using Args = std::vector<std::string>;

bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

constexpr char kHalfDone[] = "LTE set-up half-done: Eth-channel1/0/0:0 exists but DDRCircularEnable";

class QxlteSetUpReport : public ::testing::Test {
  protected:
    void SetUp() override
    {
        Outcome stored = qxlte_.run({"apply", "--enable"});
        ASSERT_EQ(stored.status, 0) << stored.err;
        // The third request of the set-up (the DDR row) is refused: the channel exists, the rest never comes.
        Args halfDone = {"--sim-faults", "fail-request=3", "monitor", "--count", "1", "--interval", "1"};
        Outcome broken = qxlte_.run(halfDone);
        ASSERT_EQ(broken.status, 1) << describe(halfDone, broken);
    }

    Qxlte qxlte_;
};

TEST_F(QxlteSetUpReport, MonitorSaysItOnEveryTickAndFails)
{
    Args args = {"monitor", "--count", "2", "--interval", "1"};
    Outcome monitored = qxlte_.run(args);
    EXPECT_EQ(monitored.status, 1) << describe(args, monitored);
    EXPECT_TRUE(holds(monitored.out, std::string("tick 1: ") + kHalfDone)) << monitored.out;
    EXPECT_TRUE(holds(monitored.out, std::string("tick 2: ") + kHalfDone)) << monitored.out;
    EXPECT_TRUE(holds(monitored.out, "to repair: ")) << monitored.out;
    EXPECT_TRUE(holds(monitored.err, kHalfDone)) << "the last line names it: " << monitored.err;

    Args json = {"monitor", "--json", "--count", "1", "--interval", "1"};
    Outcome jsonRun = qxlte_.run(json);
    EXPECT_EQ(jsonRun.status, 1) << describe(json, jsonRun);
    EXPECT_TRUE(holds(jsonRun.out, "\"setUp\":{\"status\":\"half-done\",\"missing\":[\"DDRCircularEnable\""))
        << jsonRun.out;
}

TEST_F(QxlteSetUpReport, ShowSaysItUntilTheRepairIsDone)
{
    Outcome shown = qxlte_.run({"show"});
    EXPECT_EQ(shown.status, 1) << shown.out << shown.err;
    EXPECT_TRUE(holds(shown.out, kHalfDone)) << shown.out;
    EXPECT_TRUE(holds(shown.out, "  to repair: ")) << shown.out;

    Outcome json = qxlte_.run({"show", "--json"});
    EXPECT_EQ(json.status, 1) << json.err;
    EXPECT_TRUE(holds(json.out, "\"setUp\":{\"status\":\"half-done\"")) << json.out;
    EXPECT_TRUE(holds(json.out, "\"DDR/DDRCircularEnable/CircularEnable\":[]")) << "the table as data: " << json.out;

    // The repair the README gives for the simulated router: boot it afresh and let the callback build it all.
    Args repair = {"--sim-boot", "default", "monitor", "--count", "1", "--interval", "1"};
    Outcome repaired = qxlte_.run(repair);
    EXPECT_EQ(repaired.status, 0) << describe(repair, repaired);
    Outcome whole = qxlte_.run({"show"});
    EXPECT_EQ(whole.status, 0) << whole.out << whole.err;
    EXPECT_TRUE(holds(whole.out, "LTE set-up complete")) << whole.out;
    EXPECT_TRUE(holds(whole.out, "device:    applied")) << whole.out;
}

} // namespace
} // namespace qx::cli::test
