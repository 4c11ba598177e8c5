// apply, show and monitor as separate runs on the same state directory: the
// stored layer-3 object and the simulated router carry over from run to run.
#include <gtest/gtest.h>

#include "qxlteMessages.h"
#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

// Each test plays a short sequence of qxlte runs against one state directory and checks both the
// printed report and the files left behind. An apply stores the configuration, a monitor run then
// brings up the simulated router, and later applies and shows work on what those runs left. The
// order matters: before a monitor run has made the interfaces, an apply stores its configuration
// but sends no requests.
constexpr char kChannelFile[] = "Eth-channel1%2F0%2F0%3A0";

// GoogleTest builds a new fixture for each test, so every test starts with a fresh state directory
// and none depends on another having run.
class QxlteSession : public ::testing::Test {
  protected:
    // Uses EXPECT because an ASSERT cannot be used in a function that returns a value. A failed
    // run is reported with its command line and the test carries on with its outcome.
    Outcome ok(const std::vector<std::string> &args, const std::string &input = {})
    {
        Outcome outcome = qxlte_.run(args, input);
        EXPECT_EQ(outcome.status, 0) << describe(args, outcome);
        return outcome;
    }

    // Reads the file afresh at each call, so it shows what the latest run stored. The file name is
    // the interface name with "/" written as %2F and ":" as %3A.
    std::string storedChannelObject() const
    {
        return readFile(qxlte_.interfaceFile(kChannelFile));
    }

    Qxlte qxlte_;
};

bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(QxlteSession, EnableBeforeTheInterfacesThenMonitorStartsTheServiceAndShowSeesIt)
{
    Outcome applied = ok({"apply", "--enable", "--apn", "cmnet"});
    EXPECT_TRUE(holds(applied.out, "stored:     none\n")) << applied.out;
    EXPECT_TRUE(holds(applied.out, "device had: no record yet (compared with the stored one) -> changed"))
        << applied.out;
    // The apply succeeds although nothing can be sent yet; the configuration waits in the store
    // for the monitor run below.
    EXPECT_TRUE(holds(applied.out, "QXCtrl_LteEnableIpv4 returned 0, 0 NETCONF requests sent")) << applied.out;
    EXPECT_TRUE(holds(applied.out, "the LTE interfaces do not exist yet")) << applied.out;
    EXPECT_TRUE(holds(storedChannelObject(), "\"lteEnable\": true")) << storedChannelObject();
    // The carrier follows from the APN: cmnet gives cmcc here, and further down 3gnet gives cucc
    // and internet gives manual.
    EXPECT_TRUE(holds(storedChannelObject(), "\"carrier\": \"cmcc\""));

    // A new process: the module's switch is gone with the last one, so the
    // monitor applies the stored configuration before its first call.
    Outcome monitored = ok({"monitor", "--count", "2", "--interval", "1"});
    EXPECT_TRUE(holds(monitored.out, "restore Eth-channel1/0/0:0: single-PDN, Enable TRUE, Apn \"cmnet\""))
        << monitored.out;
    EXPECT_TRUE(holds(monitored.out, "tick 1: 8 NETCONF requests sent")) << monitored.out;
    EXPECT_TRUE(holds(monitored.out, "QX_NETCONF_CHANNEL_EDIT_XML")) << monitored.out;
    EXPECT_FALSE(holds(monitored.out, "tick 2")) << "a tick that sent nothing is not shown without -v";
    EXPECT_TRUE(holds(monitored.out, "stopped after 2 ticks")) << monitored.out;

    Outcome shown = ok({"show"});
    EXPECT_TRUE(holds(shown.out, "restores:  single-PDN, Enable TRUE, Apn \"cmnet\"")) << shown.out;
    EXPECT_TRUE(holds(shown.out, "4        Eth-channel1/0/0:0    up")) << shown.out;
    EXPECT_TRUE(holds(shown.out, "Eth-channel1/0/0:0  on    *99#  on        10s    1      on   Trust")) << shown.out;
}

// The monitor run has to come first: it sets up the channel, so that the disable has something to
// stop and sends its one request, the channel down.
TEST_F(QxlteSession, DisableOnAnInitializedRouterStopsTheChannel)
{
    ok({"apply", "--enable"});
    ok({"monitor", "--count", "1", "--interval", "1"});

    Outcome disabled = ok({"apply", "--disable"});
    EXPECT_TRUE(holds(disabled.out, "Enable TRUE, Apn \"\" -> changed")) << disabled.out;
    EXPECT_TRUE(holds(disabled.out, "QXCtrl_LteEnableIpv4 returned 0, 1 NETCONF request sent")) << disabled.out;
    EXPECT_TRUE(holds(disabled.out, "QX_NETCONF_CHANNEL_DOWN_XML")) << disabled.out;

    Outcome shown = ok({"show"});
    EXPECT_TRUE(holds(shown.out, "4        Eth-channel1/0/0:0    down")) << shown.out;
    EXPECT_TRUE(holds(shown.out, "Eth-channel1/0/0:0  off")) << shown.out;
}

// Covers both ways of passing an encoded message, a file path and "-" for standard input. The
// second message keeps Enable TRUE and changes only the APN, which separates what is stored from
// what is sent.
TEST_F(QxlteSession, EncodedMessageFromFileOrStandardInputActsLikeTheFlags)
{
    std::string message = encodeSinglePdn(true, "3gnet");
    std::string path = qxlte_.stateDir() + "/message.bin";
    writeFile(path, message);

    Outcome fromFile = ok({"apply", path});
    EXPECT_TRUE(holds(fromFile.out, "converted:  single-PDN, Enable TRUE, Apn \"3gnet\"")) << fromFile.out;
    EXPECT_TRUE(holds(storedChannelObject(), "\"carrier\": \"cucc\"")) << storedChannelObject();
    ok({"monitor", "--count", "1", "--interval", "1"}); // the device now has it

    // The module compares Enable only: another APN is stored, and the device
    // is left alone.
    Outcome fromStdin = ok({"apply", "-"}, encodeSinglePdn(true, "internet"));
    // The APN shown here is still 3gnet, the one the device took, while the next check shows the
    // stored one moving to internet.
    EXPECT_TRUE(holds(fromStdin.out, "Apn \"3gnet\" -> the same for the device")) << fromStdin.out;
    EXPECT_TRUE(holds(fromStdin.out, "(apn \"3gnet\" -> \"internet\", carrier \"cucc\" -> \"manual\")"))
        << fromStdin.out;
    EXPECT_TRUE(holds(fromStdin.out, "applied:    nothing: QXCtrl_LteConfIsSame finds nothing the device needs"))
        << fromStdin.out;
    EXPECT_TRUE(holds(storedChannelObject(), "\"carrier\": \"manual\"")) << storedChannelObject();
    EXPECT_TRUE(holds(storedChannelObject(), "\"apn\": \"internet\""));
}

// The store-only apply names another interface and the opposite Enable value, so it would show if
// it overwrote the channel's file or reached the router.
TEST_F(QxlteSession, EachInterfaceHasItsOwnFileAndOnlyTheChannelIsApplied)
{
    ok({"apply", "--enable"});
    Outcome cellular = ok({"apply", "--interface", "Cellular1/0/0", "--store-only", "--disable"});
    EXPECT_TRUE(holds(cellular.out, "0 NETCONF requests sent")) << cellular.out;
    EXPECT_TRUE(holds(cellular.out, "applies single-PDN configurations to Eth-channel1/0/0:0 only")) << cellular.out;

    auto files = snapshot(qxlte_.stateDir());
    EXPECT_EQ(files.count("interfaces/Eth-channel1%2F0%2F0%3A0.json"), 1u);
    EXPECT_EQ(files.count("interfaces/Cellular1%2F0%2F0.json"), 1u);

    Outcome shown = ok({"show"});
    // The two trailing spaces match the name as a padded table column, not as a word in a
    // sentence, where one space would follow.
    size_t cellularAt = shown.out.find("Cellular1/0/0  ");
    size_t channelAt = shown.out.find("Eth-channel1/0/0:0  ");
    EXPECT_NE(cellularAt, std::string::npos) << shown.out;
    EXPECT_NE(channelAt, std::string::npos) << shown.out;
}

TEST_F(QxlteSession, BootVariantWithoutCellularInterfaceKeepsTheChannelFromBeingMade)
{
    ok({"apply", "--enable"});
    // -v is needed here, because a tick that sent nothing is otherwise left out of the output.
    Outcome monitored = ok({"-v", "--sim-boot", "no-cellular", "monitor", "--count", "1", "--interval", "1"});
    EXPECT_TRUE(holds(monitored.out, "tick 1: nothing sent")) << monitored.out;

    Outcome shown = ok({"show"});
    // The show run still exits with 0: a router without the channel is reported as having no
    // settings yet, not as an error.
    EXPECT_FALSE(holds(shown.out, "Cellular1/0/0         up")) << shown.out;
    EXPECT_TRUE(holds(shown.out, "LTE channel: no settings yet")) << shown.out;
}

// A forced enable sends a channel down as request 1 and a channel up as request 2. The fault 2:-5
// lets the first through and makes the second fail with -5, which the error line reports as EIO
// together with the name of the refused request.
TEST_F(QxlteSession, InjectedFailureIsNamedAndTheConfigurationStaysStored)
{
    ok({"apply", "--enable"});
    ok({"monitor", "--count", "1", "--interval", "1"});

    // The stop's result is not examined; the start's first request fails.
    std::vector<std::string> args = {"--sim-faults", "fail-request=2:-5", "apply", "--force", "--enable", "--apn",
                                     "ctnet"};
    // Calls run directly, since ok would report the expected exit status 1 as a failure.
    Outcome failed = qxlte_.run(args);
    EXPECT_EQ(failed.status, 1) << describe(args, failed);
    EXPECT_TRUE(holds(failed.err, "QXCtrl_LteEnableIpv4 failed: EIO (-5); first: QX_NETCONF_CHANNEL_UP_XML was "
                                  "refused (operation-failed: injected fault: request 2 fails) (the configuration "
                                  "stays stored; the same apply tries again)"))
        << failed.err;
    EXPECT_TRUE(holds(failed.out, "QX_NETCONF_CHANNEL_DOWN_XML")) << failed.out;
    // The new APN is in the store even though the router refused the start, so running the same
    // apply again has it to work from.
    EXPECT_TRUE(holds(storedChannelObject(), "\"apn\": \"ctnet\"")) << storedChannelObject();
}

} // namespace
} // namespace qx::cli::test
