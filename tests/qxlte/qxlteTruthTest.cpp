// qxlte tells what the device did: a request the router refused fails the
// command even where the module goes on and returns success, the summaries
// name each outcome, apply leaves the device alone when the module finds
// nothing it needs, and monitor shows the ticks that did something.
#include <gtest/gtest.h>

#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

using Args = std::vector<std::string>;

// Both serve as setup steps as well as commands under test, so changing either moves the expected
// texts and request counts of several rows.
const Args kEnable = {"apply", "--enable", "--apn", "cmnet"};
const Args kInitialize = {"monitor", "--count", "1", "--interval", "1"};

struct TruthCase { // NOLINT(clang-analyzer-optin.performance.Padding): a table row, fields in reading order
    const char *name;
    // Run in order against one state directory, each as a run of its own, so what they leave for
    // the tested command is what they stored there.
    std::vector<Args> setup; // each must succeed
    Args args;
    int status;
    // Each part must occur somewhere in standard output; their order in the output is not checked.
    std::vector<std::string> outParts;
    std::string errPart;
    // False means that the file is not compared, not that it must have changed.
    bool routerUnchanged; // the simulated router's state file stays byte for byte
};

void PrintTo(const TruthCase &row, std::ostream *out)
{
    *out << row.name;
}

// The counts show how far the module went on after a refusal. With fail-request=3 the set-up tick
// sends 4 requests, 3 accepted and 1 refused, while the same tick without a fault sends 8. With
// fail-request=1 a restore still sends 3, of which 2 are accepted, yet a disable sends just the
// refused one. In all three the command must exit with 1.
const TruthCase kCases[] = {
    {"DisableWhoseChannelDownIsRefused",
     {kEnable, kInitialize},
     {"--sim-faults", "fail-request=1", "apply", "--disable"},
     1,
     {"QXCtrl_LteEnableIpv4 returned 0, 1 NETCONF request sent: 0 accepted, 1 refused"},
     "QXCtrl_LteEnableIpv4 returned 0 but 1 NETCONF request refused",
     true},
    {"SetUpFailingPartWay",
     {kEnable},
     {"--sim-faults", "fail-request=3", "monitor", "--count", "1", "--no-restore", "--interval", "1"},
     1,
     {"tick 1: 4 NETCONF requests sent: 3 accepted, 1 refused"},
     "1 of 1 calls had a request refused or unanswered or a lookup fail",
     false},
    {"RestoreRefused",
     {kEnable, kInitialize},
     {"--sim-faults", "fail-request=1", "monitor", "--count", "1", "--interval", "1"},
     1,
     {"QXCtrl_LteEnableIpv4 returned 0, 3 NETCONF requests sent: 2 accepted, 1 refused", "stopped after 1 tick"},
     "a restore failed",
     false},
    {"SetUpThatWorks", {kEnable}, kInitialize, 0, {"tick 1: 8 NETCONF requests sent: 8 accepted"}, "", false},
    {"SameConfigurationIsStoredNotApplied",
     {kEnable, kInitialize},
     kEnable,
     0,
     {"Apn \"cmnet\" -> the same for the device", "(nothing changed)",
      "applied:    nothing: QXCtrl_LteConfIsSame finds nothing the device needs"},
     "",
     true},
    {"NewApnAloneIsStoredNotApplied",
     {kEnable, kInitialize},
     {"apply", "--enable", "--apn", "3gnet"},
     0,
     {"(apn \"cmnet\" -> \"3gnet\", carrier \"cmcc\" -> \"cucc\")", "applied:    nothing"},
     "",
     true},
    {"ForceAppliesTheSameConfiguration",
     {kEnable, kInitialize},
     {"apply", "--force", "--enable", "--apn", "cmnet"},
     0,
     {"QXCtrl_LteEnableIpv4 returned 0, 3 NETCONF requests sent: 3 accepted", "QX_NETCONF_CHANNEL_DOWN_XML"},
     "",
     false},
    {"VerboseMonitorShowsTicksThatSentNothing",
     {kEnable, kInitialize},
     {"-v", "monitor", "--count", "2", "--interval", "1", "--no-restore"},
     0,
     {"tick 1: nothing sent", "tick 2: nothing sent"},
     "",
     true},
};

class QxlteTruth : public ::testing::TestWithParam<TruthCase> {};

TEST_P(QxlteTruth, ExitStatusAndSummaryTellWhatTheDeviceDid)
{
    const TruthCase &row = GetParam();
    Qxlte qxlte;
    for (const Args &step : row.setup) {
        Outcome done = qxlte.run(step);
        // A failed setup step ends the test here, as the router would not be in the state that the
        // row's counts assume.
        ASSERT_EQ(done.status, 0) << describe(step, done);
    }
    // Read after the setup, so that only changes made by the tested command count.
    std::string routerBefore = readFile(qxlte.stateDir() + "/router.json");

    Outcome outcome = qxlte.run(row.args);
    EXPECT_EQ(outcome.status, row.status) << describe(row.args, outcome);
    for (const std::string &part : row.outParts) {
        // The missing part is printed before the full output, since a row may list several.
        EXPECT_NE(outcome.out.find(part), std::string::npos) << part << "\n" << outcome.out;
    }
    EXPECT_NE(outcome.err.find(row.errPart), std::string::npos) << row.errPart << "\n" << outcome.err;
    if (row.routerUnchanged) {
        // Comparing the whole text catches any rewrite that alters the stored state, even when the
        // summary claims that nothing was applied.
        EXPECT_EQ(readFile(qxlte.stateDir() + "/router.json"), routerBefore);
    }
}

// The row's name becomes the test's name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Qxlte, QxlteTruth, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TruthCase> &testInfo) { return testInfo.param.name; });

} // namespace
} // namespace qx::cli::test
