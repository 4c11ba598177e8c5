// The agent core's Comware channel on its in-process simulated router,
// through the exported C functions the module and the tools call.
#include <cstring>
#include <thread>

#include "qxComwareSim/Channel.h"
#include "qxComwareBackend.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

// EditOp::None has no counterpart in the channel and becomes the invalid value, which the channel
// refuses with -22.
QX_COMWARE_NETCONF_EDIT_OPT_E channelEditOp(EditOp op)
{
    switch (op) {
    case EditOp::Merge: return QX_NETCONF_EDIT_MERGE;
    case EditOp::Replace: return QX_NETCONF_EDIT_REPLACE;
    case EditOp::Create: return QX_NETCONF_EDIT_CREATE;
    case EditOp::Delete: return QX_NETCONF_EDIT_DELETE;
    case EditOp::Remove: return QX_NETCONF_EDIT_REMOVE;
    case EditOp::None: break;
    }
    return QX_NETCONF_EDIT_INVALID;
}

// What the module does for one request: look the index up, fill, send.
QX_ERR_T sendThroughChannel(const ModuleRequest &request)
{
    // Looked up anew for each request: the channel interface has no index, which reads as 0, until
    // the request that creates it has been applied.
    uint32_t index = QX_ComwareGetIfIndexByName(request.index == IndexOf::Channel ? channelName : cellularName);
    std::string xml = fill(request, index);
    return QX_ComwareNetconfSendRequestSyncXml(xml.c_str(), QX_NETCONF_EDIT_CONFIG, channelEditOp(request.editOp), 0);
}

// Asks for the length first, then fetches the text with one byte more for the terminator, which is
// dropped again. The state must not change between the two calls.
std::string simState()
{
    QX_LEN_ERR_T length = QX_ComwareChannelGetSimState(nullptr, 0);
    EXPECT_GE(length, 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    QX_ComwareChannelGetSimState(text.data(), text.size());
    text.pop_back();
    return text;
}

// A row on ifIndex 1, which the router has from boot, so a test can send it without creating the
// cellular channel first.
const std::string allocOnGe =
    editRpc("<DHCPC> <DHCPAlloc> <Alloc> <IfIndex>1</IfIndex> <AllocEnable>true</AllocEnable> "
            "</Alloc> </DHCPAlloc> </DHCPC>");

// A device that is not the simulator's: it knows one interface, sends nothing.
class OtherDevice : public qx::agent::ComwareBackend {
  public:
    qx::agent::ComwareLookupResult lookupIfIndex(const char *) override
    {
        return {42, {}};
    }
    qx::agent::ComwareSendResult send(const char *, QX_COMWARE_NETCONF_OPT_E, QX_COMWARE_NETCONF_EDIT_OPT_E,
                                      uint32_t) override
    {
        // Neither 42 nor -5 is what the simulator answers in these tests, so a result shows which
        // device gave it.
        return {-5, {}};
    }
    void close() override {}
};

// The channel is shared by the whole process, so it is closed before and after each test. The next
// call then opens a fresh simulated router, and no test sees another's rows, faults or state file.
class ComwareChannel : public ::testing::Test {
  protected:
    void SetUp() override
    {
        QX_ComwareChannelClose();
    }
    void TearDown() override
    {
        QX_ComwareChannelClose();
    }

    QX_ERR_T send(const std::string &xml, QX_COMWARE_NETCONF_EDIT_OPT_E editOp,
                  QX_COMWARE_NETCONF_OPT_E operation = QX_NETCONF_EDIT_CONFIG)
    {
        return QX_ComwareNetconfSendRequestSyncXml(xml.c_str(), operation, editOp, 0);
    }

    char errText[256] = "";
};

TEST_F(ComwareChannel, StartsOnAFreshSimulatedRouterThatTheModuleCanInitialize)
{
    EXPECT_EQ(QX_ComwareGetIfIndexByName(cellularName), 3u);
    // Index 0 means there is no such interface yet; initialization creates it, and it then gets 4,
    // the number after the cellular interface's 3.
    EXPECT_EQ(QX_ComwareGetIfIndexByName(channelName), 0u);
    for (const ModuleRequest &request : initializationOrder) {
        EXPECT_EQ(sendThroughChannel(request), 0) << request.name;
    }
    EXPECT_EQ(QX_ComwareGetIfIndexByName(channelName), 4u);
    // Each request above also made a lookup, yet the log holds one entry per request: lookups are
    // not logged.
    EXPECT_EQ(qx::sim::channelRouter()->requestLog().size(), initializationOrder.size());
}

TEST_F(ComwareChannel, TheCallsEditOperationIsTheRequestsDefaultOperation)
{
    // The same text is sent five times, so only the call's operation decides. Creating the
    // existing row gives -17 and deleting the missing one -61, while removing the missing one
    // succeeds.
    EXPECT_EQ(send(allocOnGe, QX_NETCONF_EDIT_CREATE), 0);
    EXPECT_EQ(send(allocOnGe, QX_NETCONF_EDIT_CREATE), -17);
    EXPECT_EQ(send(allocOnGe, QX_NETCONF_EDIT_DELETE), 0);
    EXPECT_EQ(send(allocOnGe, QX_NETCONF_EDIT_DELETE), -61);
    EXPECT_EQ(send(allocOnGe, QX_NETCONF_EDIT_REMOVE), 0);
}

TEST_F(ComwareChannel, RefusesWhatItCannotSend)
{
    // The results tell the refusals apart: -1 for a get, -22 for an edit operation or a null text
    // that is no valid argument, -71 for XML that breaks off. A lookup has no error code and
    // answers 0.
    EXPECT_EQ(send(allocOnGe, QX_NETCONF_EDIT_MERGE, QX_NETCONF_GET), -1);
    EXPECT_EQ(send(allocOnGe, QX_NETCONF_EDIT_INVALID), -22);
    EXPECT_EQ(send(allocOnGe, static_cast<QX_COMWARE_NETCONF_EDIT_OPT_E>(-1)), -22);
    EXPECT_EQ(QX_ComwareNetconfSendRequestSyncXml(nullptr, QX_NETCONF_EDIT_CONFIG, QX_NETCONF_EDIT_MERGE, 0), -22);
    EXPECT_EQ(QX_ComwareGetIfIndexByName(nullptr), 0u);
    EXPECT_EQ(send("<rpc", QX_NETCONF_EDIT_MERGE), -71);
}

TEST_F(ComwareChannel, AStateFileCarriesTheRouterAcrossRuns)
{
    ScratchDir dir;
    std::string path = dir.file("router.json");
    // Both indexes differ from the defaults 3 and 4, so a 5 seen after reopening can only come
    // from the file.
    ASSERT_EQ(QX_ComwareChannelUseSimulator(path.c_str(), "cellular-index=7,channel-index=5", nullptr, errText,
                                            sizeof errText),
              0)
        << errText;
    for (const ModuleRequest &request : initializationOrder) {
        ASSERT_EQ(sendThroughChannel(request), 0) << request.name;
    }
    QX_ComwareChannelClose();
    EXPECT_EQ(QX_ComwareGetIfIndexByName(channelName), 0u) << "closed: a fresh in-memory router";

    // No boot text this time: the channel interface and its index 5 are read back from the file.
    ASSERT_EQ(QX_ComwareChannelUseSimulator(path.c_str(), nullptr, nullptr, errText, sizeof errText), 0) << errText;
    EXPECT_EQ(QX_ComwareGetIfIndexByName(channelName), 5u);
    EXPECT_EQ(simState(), readFile(path));

    // The reset boots without the first run's text, so the cellular index is 3 again instead of 7,
    // and the new state is written to the file at once.
    ASSERT_EQ(QX_ComwareChannelResetSimulator(errText, sizeof errText), 0) << errText;
    EXPECT_EQ(QX_ComwareGetIfIndexByName(channelName), 0u);
    EXPECT_EQ(QX_ComwareGetIfIndexByName(cellularName), 3u) << "reset boots as this run's boot text says";
    EXPECT_EQ(readFile(path), simState());
}

TEST_F(ComwareChannel, BadSettingsAreRefusedAndTheDeviceStays)
{
    // Makes the state differ from a fresh router's. Without this row, a refused call that still
    // replaced the router would pass the comparison at the end.
    ASSERT_EQ(send(allocOnGe, QX_NETCONF_EDIT_CREATE), 0);
    std::string before = simState();

    EXPECT_EQ(QX_ComwareChannelUseSimulator(nullptr, "cellular-index=0", nullptr, errText, sizeof errText), -22);
    // rfind with position 0 matches only at the start, so this tests for the prefix that names the
    // refused setting.
    EXPECT_EQ(std::string(errText).rfind("boot: ", 0), 0u) << errText;
    EXPECT_EQ(QX_ComwareChannelUseSimulator(nullptr, nullptr, "fail-everything", errText, sizeof errText), -22);
    EXPECT_EQ(std::string(errText).rfind("faults: ", 0), 0u) << errText;
    EXPECT_EQ(QX_ComwareChannelSetSimFaults("fail-request=x", nullptr, 0), -22);

    ScratchDir dir;
    std::string path = dir.file("router.json");
    writeFile(path, "{ not a router");
    EXPECT_EQ(QX_ComwareChannelUseSimulator(path.c_str(), nullptr, nullptr, errText, sizeof errText), -22);
    EXPECT_EQ(std::string(errText).rfind(path + ": ", 0), 0u) << errText;
    // A file that cannot be read as a router is left as it was, not overwritten with a new state.
    EXPECT_EQ(readFile(path), "{ not a router");

    EXPECT_EQ(simState(), before);
}

TEST_F(ComwareChannel, TheSimulatorsFunctionsLeaveAnotherDeviceAlone)
{
    // This shared pointer keeps the router alive once the other device takes its place in the
    // channel.
    std::shared_ptr<Router> before = qx::sim::channelRouter();
    qx::agent::installComwareBackend(std::make_unique<OtherDevice>());
    EXPECT_EQ(QX_ComwareChannelSetSimFaults("miss-lookup=Cellular1/0/0", errText, sizeof errText), -19);
    EXPECT_STREQ(errText, "the Comware channel's device is not a simulated router");
    EXPECT_EQ(QX_ComwareChannelResetSimulator(nullptr, 0), -19);
    EXPECT_EQ(QX_ComwareChannelGetSimState(nullptr, 0), -19);
    EXPECT_EQ(qx::sim::channelRouter(), nullptr);
    EXPECT_EQ(QX_ComwareGetIfIndexByName(cellularName), 42u);
    EXPECT_EQ(send(allocOnGe, QX_NETCONF_EDIT_CREATE), -5);
    EXPECT_EQ(before->lookupIfIndex(cellularName), 3u) << "the router let go of stays usable";

    QX_ComwareChannelClose();
    EXPECT_EQ(QX_ComwareGetIfIndexByName(cellularName), 3u) << "closed: a fresh simulated router again";
    // The old router is still held here, so its address cannot be reused and unequal pointers do
    // mean a new router.
    EXPECT_NE(qx::sim::channelRouter(), before);
}

TEST_F(ComwareChannel, ErrTextIsCutToItsBuffer)
{
    char small[8];
    std::memset(small, 'x', sizeof small);
    // Eight bytes hold seven characters and the terminator, hence "boot: b". The fill with 'x'
    // makes a missing terminator show.
    EXPECT_EQ(QX_ComwareChannelUseSimulator(nullptr, "cellular-index=0", nullptr, small, sizeof small), -22);
    EXPECT_STREQ(small, "boot: b");
}

TEST_F(ComwareChannel, FaultsReachTheModulesCalls)
{
    ASSERT_EQ(QX_ComwareChannelUseSimulator(nullptr, nullptr, "miss-lookup=Cellular1/0/0", errText, sizeof errText), 0)
        << errText;
    EXPECT_EQ(QX_ComwareGetIfIndexByName(cellularName), 0u);
    // The new fault text takes the place of the old one, so the lookup missed above succeeds
    // again.
    ASSERT_EQ(QX_ComwareChannelSetSimFaults("fail-request=2:-110", errText, sizeof errText), 0) << errText;
    EXPECT_EQ(QX_ComwareGetIfIndexByName(cellularName), 3u);
    EXPECT_EQ(sendThroughChannel(cellularDel), 0);
    // Requests are counted from the setting of the fault, lookups are not: cellularDel was the
    // first, this is the second and gets -110, and the same request sent again is the third and
    // passes.
    EXPECT_EQ(sendThroughChannel(cellularInit), -110);
    EXPECT_EQ(sendThroughChannel(cellularInit), 0);
}

TEST_F(ComwareChannel, StateIsCopiedLikeSnprintf)
{
    std::string state = simState();
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // The result is the full length of the state although only 15 characters and a terminator fit.
    // With size 0 nothing is written, so the 'x' stays.
    EXPECT_EQ(QX_ComwareChannelGetSimState(buffer, sizeof buffer), static_cast<QX_LEN_ERR_T>(state.size()));
    EXPECT_EQ(std::string(buffer), state.substr(0, sizeof buffer - 1));
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(QX_ComwareChannelGetSimState(buffer, 0), static_cast<QX_LEN_ERR_T>(state.size()));
    EXPECT_EQ(buffer[0], 'x');
}

// The agent calls from its configuration thread and its event loop thread.
TEST_F(ComwareChannel, CallsFromTwoThreadsAreSerialized)
{
    // The channel must exist before the threads start, since the event loop counts an index of 0
    // as a failure.
    for (const ModuleRequest &request : initializationOrder) {
        ASSERT_EQ(sendThroughChannel(request), 0) << request.name;
    }
    constexpr int rounds = 100;
    // Each counter is written by one thread and read only after the joins, so neither needs to be
    // atomic.
    int configurationFailures = 0, loopFailures = 0;
    std::thread configuration([&] {
        for (int i = 0; i < rounds; i++) {
            for (const ModuleRequest &request : {channelDown, channelUp, channelEdit}) {
                configurationFailures += sendThroughChannel(request) < 0;
            }
        }
    });
    std::thread eventLoop([&] {
        for (int i = 0; i < rounds; i++) {
            loopFailures += QX_ComwareGetIfIndexByName(channelName) == 0;
            loopFailures += QX_ComwareGetIfIndexByName(cellularName) == 0;
            loopFailures += QX_ComwareChannelGetSimState(nullptr, 0) <= 0;
        }
    });
    configuration.join();
    eventLoop.join();
    EXPECT_EQ(configurationFailures, 0);
    EXPECT_EQ(loopFailures, 0);
    EXPECT_EQ(qx::sim::channelRouter()->consistencyError(), "");
}

} // namespace
} // namespace qx::sim::test
