#include "fakeSequence.h"
#include "lteConfRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qx::lte::test {
namespace {

std::string identifyRequest(const RouterScript &script, const std::string &xml)
{
    for (const RequestInfo &request : requests()) {
        const uint32_t index = request.index == IndexKind::Channel ? script.channelIndex : script.cellularIndex;
        if (xml == expectedRequest(request.name, index, script.comwareNs)) {
            return request.name;
        }
    }
    return "?" + xml;
}

void applyToDevice(const RouterScript &script, const std::string &request)
{
    auto &ifIndexes = fake::core().ifIndexes;
    if (request == kCellularInit && script.cellularInitCreatesChannel) {
        ifIndexes[kChannelIfName] = script.channelIndex;
    } else if (request == kCellularDel) {
        ifIndexes.erase(kChannelIfName);
    }
}

} // namespace

void installRouter(const RouterScript &script)
{
    auto &core = fake::core();
    core.ifIndexes.clear();
    if (script.hasChannel) {
        core.ifIndexes[kChannelIfName] = script.channelIndex;
    }
    if (script.hasCellular) {
        core.ifIndexes[kCellularIfName] = script.cellularIndex;
    }
    core.sendResult = [script](const fake::SentRequest &sent) {
        const std::string request = identifyRequest(script, sent.xml);
        auto scripted = script.results.find(request);
        const QX_ERR_T result = scripted == script.results.end() ? 0 : scripted->second;
        if (result >= 0) {
            applyToDevice(script, request);
        }
        return result;
    };
}

std::vector<Send> recordedSends(const RouterScript &script)
{
    std::vector<Send> sends;
    for (const fake::SentRequest &sent : fake::core().sent) {
        const std::string request = identifyRequest(script, sent.xml);
        EXPECT_EQ(sent.operation, QX_NETCONF_EDIT_CONFIG) << request;
        EXPECT_EQ(sent.flags, 0U) << request;
        sends.push_back({request, sent.editOperation});
    }
    return sends;
}

std::vector<Statement> recordedStatements()
{
    std::vector<Statement> statements;
    for (const fake::LogLine &line : fake::core().lines) {
        Statement statement;
        if (!parseStatement(line.level, line.text, &statement)) {
            ADD_FAILURE() << "log line without the statement prefix: " << line.text;
            continue;
        }
        if (!isFlexLogDump(statement)) {
            statements.push_back(statement);
        }
    }
    return statements;
}

void expectBuffersReleasedOnce(size_t bufferRequests)
{
    EXPECT_EQ(fake::core().allocSizes.size(), bufferRequests) << "buffer requests";
    expectBuffersReleasedOnce();
}

void expectBuffersReleasedOnce()
{
    const auto &core = fake::core();
    EXPECT_TRUE(std::all_of(core.allocSizes.begin(), core.allocSizes.end(), [](size_t Size) { return Size == 4096; }))
        << "every request buffer is 4096 bytes";
    EXPECT_EQ(core.frees, core.allocs) << "buffers released";
    EXPECT_TRUE(core.live.empty()) << "buffers still held";
    EXPECT_EQ(core.doubleFrees, 0) << "buffers released twice";
}

size_t countCalls(const std::string &service)
{
    const auto &calls = fake::core().calls;
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), service));
}

void failNthAllocation(int nth)
{
    fake::core().allocFails = [nth, count = 0](size_t) mutable { return ++count == nth; };
}

void scriptLsusb(const std::string &output)
{
    fake::core().execResult = [output](const char *, char *out, size_t size) {
        (void)snprintf(out, size, "%s", output.c_str());
        return 1;
    };
}

void scriptLsusbFailure(const std::string &partialOutput, int errorNumber)
{
    fake::core().execResult = [partialOutput, errorNumber](const char *, char *out, size_t size) {
        (void)snprintf(out, size, "%s", partialOutput.c_str());
        errno = errorNumber;
        return 0;
    };
}

QXCTRL_LTE_CONF singlePdnConf(uint32_t enableValue)
{
    return qx::test::singlePdnRecord(static_cast<BOOL>(enableValue), "internet");
}

namespace {

void activateWithoutInterfaces(BOOL enable, const std::string &lsusb)
{
    fake::reset();
    scriptLsusb(lsusb);
    const QXCTRL_LTE_CONF conf = singlePdnConf(enable);
    ASSERT_EQ(QXCtrl_LteEnableIpv4(kChannelIfName, &conf), 0);
    ASSERT_TRUE(fake::core().sent.empty());
    fake::reset();
}

} // namespace

void setServiceSwitch(BOOL enable)
{
    activateWithoutInterfaces(enable, kOtherLsusb);
}

void setSwitches(BOOL serviceEnable, BOOL esimSwitch)
{
    // The eSIM switch takes the Enable of the activation: set it first, then
    // the service switch on a router without a TM22 module.
    activateWithoutInterfaces(esimSwitch, kTm22Lsusb);
    activateWithoutInterfaces(serviceEnable, kOtherLsusb);
    ASSERT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), esimSwitch);
}

} // namespace qx::lte::test
