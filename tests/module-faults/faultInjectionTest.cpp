// Systematic fault injection: every flow is run once undisturbed to list the
// agent-core calls it makes, then once for each of those calls with that one
// call failing. Each run must give the result its failure calls for, release
// every request buffer exactly once and leave no file open; a failing logging
// or close call must change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "faultFlow.h"
#include "fakeAgentCore.h"
#include "privateProcessTable.h"

namespace qx::lte::test {
namespace {

constexpr size_t kRequestBufferSize = 4096;

// The records of the calls Arrange made are dropped, so that positions count
// from the flow's first call.
void forgetArrangedCalls()
{
    fake::AgentCore &core = fake::core();
    core.calls.clear();
    core.sent.clear();
    core.lines.clear();
    core.flexRecords.clear();
    core.lookups.clear();
    core.killed.clear();
    core.commands.clear();
    core.opened.clear();
    core.closed.clear();
}

Observed runFlow(const Flow &flow, long failCallAt)
{
    fake::reset();
    flow.arrange();
    forgetArrangedCalls();
    fake::core().failCallAt = failCallAt;
    fake::core().failToleratedCalls = true;
    return flow.act();
}

void expectResourcesReleased()
{
    const fake::AgentCore &core = fake::core();
    EXPECT_EQ(core.allocs, core.frees) << "request buffers taken and released";
    EXPECT_EQ(core.doubleFrees, 0);
    EXPECT_TRUE(core.live.empty()) << core.live.size() << " request buffers not released";
    for (size_t size : core.allocSizes) {
        EXPECT_EQ(size, kRequestBufferSize);
    }
    EXPECT_TRUE(core.openFds.empty()) << core.openFds.size() << " files left open";
}

// Position of each call among the calls of the same service.
std::vector<int> occurrences(const std::vector<std::string> &calls)
{
    std::map<std::string, int> seen;
    std::vector<int> occurrence;
    occurrence.reserve(calls.size());
    for (const std::string &call : calls) {
        occurrence.push_back(seen[call]++);
    }
    return occurrence;
}

const InjectionRow *findRow(const Flow &flow, const std::string &service, int occurrence)
{
    for (const InjectionRow &row : flow.rows) {
        if (service == row.service && occurrence == row.occurrence) {
            return &row;
        }
    }
    return nullptr;
}

void expectSameOutcome(const Observed &got, const Observed &undisturbed)
{
    EXPECT_EQ(got.result, undisturbed.result);
    EXPECT_EQ(got.sent, undisturbed.sent);
    EXPECT_EQ(got.detail, undisturbed.detail);
}

void expectRowOutcome(const Observed &got, const InjectionRow &row)
{
    EXPECT_EQ(got.result, row.result);
    EXPECT_EQ(got.sent, row.sent);
    if (row.detail != nullptr) {
        EXPECT_EQ(got.detail, row.detail);
    }
    if (row.line != nullptr) {
        EXPECT_TRUE(logged(row.line)) << "no statement logged containing: " << row.line;
    }
}

class FaultInjection : public ::testing::TestWithParam<Flow> {
  protected:
    void TearDown() override
    {
        fake::reset();
    }
};

TEST_P(FaultInjection, EveryFailedAgentCoreCallGivesItsResult)
{
    const Flow &flow = GetParam();
    if (flow.scansProcessTable) {
        QX_SKIP_UNLESS_PRIVATE_PROCESS_TABLE();
    }

    const Observed undisturbed = runFlow(flow, -1);
    const std::vector<std::string> calls = fake::core().calls;
    {
        SCOPED_TRACE("undisturbed run");
        expectResourcesReleased();
    }
    const std::vector<int> occurrence = occurrences(calls);

    size_t covered = calls.size();
    if (flow.coverThroughLastRow) {
        covered = 0;
        for (size_t n = 0; n < calls.size(); n++) {
            if (findRow(flow, calls[n], occurrence[n]) != nullptr) {
                covered = n + 1;
            }
        }
    }

    std::vector<const InjectionRow *> used;
    size_t withFailureResult = 0;
    size_t tolerated = 0;
    for (size_t n = 0; n < covered; n++) {
        SCOPED_TRACE("call " + std::to_string(n) + ": " + calls[n] + " #" + std::to_string(occurrence[n]) + " failing");
        const Observed got = runFlow(flow, static_cast<long>(n));
        ASSERT_GT(fake::core().calls.size(), n);
        ASSERT_EQ(fake::core().calls[n], calls[n]) << "the run did not reach the same call";
        expectResourcesReleased();

        const InjectionRow *row = findRow(flow, calls[n], occurrence[n]);
        if (row != nullptr) {
            used.push_back(row);
            expectRowOutcome(got, *row);
        } else {
            EXPECT_FALSE(hasFailureResult(calls[n])) << "no expected result for this failure";
            expectSameOutcome(got, undisturbed);
        }
        withFailureResult += hasFailureResult(calls[n]) ? 1 : 0;
        tolerated += isTolerated(calls[n]) ? 1 : 0;
    }
    for (const InjectionRow &row : flow.rows) {
        EXPECT_NE(std::find(used.begin(), used.end(), &row), used.end())
            << "the flow never made call " << row.service << " #" << row.occurrence;
    }

    // The rest are services without a failure of their own (release, compare, names, flex-log reads).
    printf("[ faults   ] %s: %zu injection points: %zu with a failure result, %zu tolerated, %zu without failure\n",
           flow.name.c_str(), covered, withFailureResult, tolerated, covered - withFailureResult - tolerated);
}

std::vector<Flow> allFlows()
{
    std::vector<Flow> all;
    for (auto source : {configFlows, serviceFlows, dialerFlows}) {
        for (Flow &flow : source()) {
            all.push_back(std::move(flow));
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Flows, FaultInjection, ::testing::ValuesIn(allFlows()),
                         [](const ::testing::TestParamInfo<Flow> &testInfo) { return testInfo.param.name; });

} // namespace
} // namespace qx::lte::test
