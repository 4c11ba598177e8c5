/*
 * Plays a small router behind the fake agent core and reads back what the module did.
 * InstallRouter turns a script into interfaces and a send handler; the handler names each request
 * by its text, answers from the script and updates the interfaces as a device would. After the
 * run, the recorded sends, log lines and buffer counts are turned into values that tests compare.
 * The fake core is shared state, and the switch helpers reset it, so they must run before
 * InstallRouter.
 */
#include "fakeSequence.h"
#include "lteConfRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qx::lte::test {
namespace {

// Rebuilds each catalogue request with the script's index and namespace and compares the whole
// text. One differing character gives "?" plus the text, which then shows up in the failed
// comparison.
std::string IdentifyRequest(const RouterScript &Script, const std::string &Xml)
{
    for (const RequestInfo &request : Requests()) {
        const uint32_t index = request.Index == IndexKind::Channel ? Script.ChannelIndex : Script.CellularIndex;
        if (Xml == ExpectedRequest(request.Name, index, Script.ComwareNs)) {
            return request.Name;
        }
    }
    return "?" + Xml;
}

// Only these two requests change the interfaces. Erasing a channel interface that is not there
// does nothing.
void ApplyToDevice(const RouterScript &Script, const std::string &Request)
{
    auto &ifIndexes = fake::Core().IfIndexes;
    if (Request == kCellularInit && Script.CellularInitCreatesChannel) {
        ifIndexes[kChannelIfName] = Script.ChannelIndex;
    } else if (Request == kCellularDel) {
        ifIndexes.erase(kChannelIfName);
    }
}

} // namespace

// Starts from an empty interface table, so nothing from an earlier script remains. The send
// handler keeps its own copy of Script: changing the caller's object afterwards has no effect on
// the answers.
void InstallRouter(const RouterScript &Script)
{
    auto &core = fake::Core();
    core.IfIndexes.clear();
    if (Script.HasChannel) {
        core.IfIndexes[kChannelIfName] = Script.ChannelIndex;
    }
    if (Script.HasCellular) {
        core.IfIndexes[kCellularIfName] = Script.CellularIndex;
    }
    core.SendResult = [Script](const fake::SentRequest &Sent) {
        const std::string request = IdentifyRequest(Script, Sent.Xml);
        auto scripted = Script.Results.find(request);
        const QX_ERR_T result = scripted == Script.Results.end() ? 0 : scripted->second;
        // A negative result means the device refused the request and stays as it was. Zero and
        // positive results count as applied: 4 changes the interfaces, -5 does not.
        if (result >= 0) {
            ApplyToDevice(Script, request);
        }
        return result;
    };
}

// Script must carry the indexes and namespace of the installed one, or the requests come back as
// "?" entries. The checks here do not stop the test, so the full list is still returned for
// comparison.
std::vector<Send> RecordedSends(const RouterScript &Script)
{
    std::vector<Send> sends;
    for (const fake::SentRequest &sent : fake::Core().Sent) {
        const std::string request = IdentifyRequest(Script, sent.Xml);
        EXPECT_EQ(sent.Operation, QX_NETCONF_EDIT_CONFIG) << request;
        EXPECT_EQ(sent.Flags, 0U) << request;
        sends.push_back({request, sent.EditOperation});
    }
    return sends;
}

std::vector<Statement> RecordedStatements()
{
    std::vector<Statement> statements;
    for (const fake::LogLine &line : fake::Core().Lines) {
        Statement statement;
        // An unreadable line fails the test but is skipped, so the remaining statements can still
        // be compared.
        if (!ParseStatement(line.Level, line.Text, &statement)) {
            ADD_FAILURE() << "log line without the statement prefix: " << line.Text;
            continue;
        }
        if (!IsFlexLogDump(statement)) {
            statements.push_back(statement);
        }
    }
    return statements;
}

void ExpectBuffersReleasedOnce(size_t BufferRequests)
{
    EXPECT_EQ(fake::Core().AllocSizes.size(), BufferRequests) << "buffer requests";
    ExpectBuffersReleasedOnce();
}

void ExpectBuffersReleasedOnce()
{
    const auto &core = fake::Core();
    EXPECT_TRUE(std::all_of(core.AllocSizes.begin(), core.AllocSizes.end(), [](size_t Size) { return Size == 4096; }))
        << "every request buffer is 4096 bytes";
    // Equal totals are not enough: with two buffers, releasing one twice and the other never also
    // gives two and two. The checks for live buffers and double releases tell these apart.
    EXPECT_EQ(core.Frees, core.Allocs) << "buffers released";
    EXPECT_TRUE(core.Live.empty()) << "buffers still held";
    EXPECT_EQ(core.DoubleFrees, 0) << "buffers released twice";
}

size_t CountCalls(const std::string &Service)
{
    const auto &calls = fake::Core().Calls;
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), Service));
}

void FailNthAllocation(int Nth)
{
    // The count lives in the function object and starts when it is installed. Only the Nth request
    // fails; later ones succeed again.
    fake::Core().AllocFails = [Nth, count = 0](size_t) mutable { return ++count == Nth; };
}

void ScriptLsusb(const std::string &Output)
{
    fake::Core().ExecResult = [Output](const char *, char *Out, size_t Size) {
        (void)snprintf(Out, Size, "%s", Output.c_str());
        return 1;
    };
}

void ScriptLsusbFailure(const std::string &PartialOutput, int Errno)
{
    fake::Core().ExecResult = [PartialOutput, Errno](const char *, char *Out, size_t Size) {
        (void)snprintf(Out, Size, "%s", PartialOutput.c_str());
        // Set after snprintf, which may itself change errno. The return value 0 is what marks the
        // failure.
        errno = Errno;
        return 0;
    };
}

QXCTRL_LTE_CONF SinglePdnConf(uint32_t EnableValue)
{
    return qx::test::SinglePdnRecord(static_cast<BOOL>(EnableValue), "internet");
}

namespace {

// Right after the reset the fake has no interfaces, so the activation sends nothing and returns 0,
// yet the module keeps the switch. The second reset removes the log lines and calls of this
// detour, so they cannot show up in the test's own records. A failed ASSERT leaves only this
// helper, not the calling test.
void ActivateWithoutInterfaces(BOOL Enable, const std::string &Lsusb)
{
    fake::Reset();
    ScriptLsusb(Lsusb);
    const QXCTRL_LTE_CONF conf = SinglePdnConf(Enable);
    ASSERT_EQ(QXCtrl_LteEnableIpv4(kChannelIfName, &conf), 0);
    ASSERT_TRUE(fake::Core().Sent.empty());
    fake::Reset();
}

} // namespace

void SetServiceSwitch(BOOL Enable)
{
    ActivateWithoutInterfaces(Enable, kOtherLsusb);
}

void SetSwitches(BOOL ServiceEnable, BOOL EsimSwitch)
{
    // The eSIM switch takes the Enable of the activation: set it first, then
    // the service switch on a router without a TM22 module.
    ActivateWithoutInterfaces(EsimSwitch, kTm22Lsusb);
    ActivateWithoutInterfaces(ServiceEnable, kOtherLsusb);
    // Confirms that the second activation, without the TM22 module, left the eSIM switch alone.
    ASSERT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), EsimSwitch);
}

} // namespace qx::lte::test
