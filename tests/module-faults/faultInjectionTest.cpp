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
void ForgetArrangedCalls()
{
    fake::AgentCore &core = fake::Core();
    core.Calls.clear();
    core.Sent.clear();
    core.Lines.clear();
    core.FlexRecords.clear();
    core.Lookups.clear();
    core.Killed.clear();
    core.Commands.clear();
    core.Opened.clear();
    core.Closed.clear();
}

Observed RunFlow(const Flow &flow, long FailCallAt)
{
    fake::Reset();
    flow.Arrange();
    ForgetArrangedCalls();
    fake::Core().FailCallAt = FailCallAt;
    fake::Core().FailToleratedCalls = true;
    return flow.Act();
}

void ExpectResourcesReleased()
{
    const fake::AgentCore &core = fake::Core();
    EXPECT_EQ(core.Allocs, core.Frees) << "request buffers taken and released";
    EXPECT_EQ(core.DoubleFrees, 0);
    EXPECT_TRUE(core.Live.empty()) << core.Live.size() << " request buffers not released";
    for (size_t size : core.AllocSizes) {
        EXPECT_EQ(size, kRequestBufferSize);
    }
    EXPECT_TRUE(core.OpenFds.empty()) << core.OpenFds.size() << " files left open";
}

// Position of each call among the calls of the same service.
std::vector<int> Occurrences(const std::vector<std::string> &Calls)
{
    std::map<std::string, int> seen;
    std::vector<int> occurrence;
    occurrence.reserve(Calls.size());
    for (const std::string &call : Calls) {
        occurrence.push_back(seen[call]++);
    }
    return occurrence;
}

const InjectionRow *FindRow(const Flow &flow, const std::string &Service, int Occurrence)
{
    for (const InjectionRow &row : flow.Rows) {
        if (Service == row.Service && Occurrence == row.Occurrence) {
            return &row;
        }
    }
    return nullptr;
}

void ExpectSameOutcome(const Observed &got, const Observed &undisturbed)
{
    EXPECT_EQ(got.Result, undisturbed.Result);
    EXPECT_EQ(got.Sent, undisturbed.Sent);
    EXPECT_EQ(got.Detail, undisturbed.Detail);
}

void ExpectRowOutcome(const Observed &got, const InjectionRow &row)
{
    EXPECT_EQ(got.Result, row.Result);
    EXPECT_EQ(got.Sent, row.Sent);
    if (row.Detail != nullptr) {
        EXPECT_EQ(got.Detail, row.Detail);
    }
    if (row.Line != nullptr) {
        EXPECT_TRUE(Logged(row.Line)) << "no statement logged containing: " << row.Line;
    }
}

class FaultInjection : public ::testing::TestWithParam<Flow> {
  protected:
    void TearDown() override
    {
        fake::Reset();
    }
};

TEST_P(FaultInjection, EveryFailedAgentCoreCallGivesItsResult)
{
    const Flow &flow = GetParam();
    if (flow.ScansProcessTable) {
        QX_SKIP_UNLESS_PRIVATE_PROCESS_TABLE();
    }

    const Observed undisturbed = RunFlow(flow, -1);
    const std::vector<std::string> calls = fake::Core().Calls;
    {
        SCOPED_TRACE("undisturbed run");
        ExpectResourcesReleased();
    }
    const std::vector<int> occurrence = Occurrences(calls);

    size_t covered = calls.size();
    if (flow.CoverThroughLastRow) {
        covered = 0;
        for (size_t n = 0; n < calls.size(); n++) {
            if (FindRow(flow, calls[n], occurrence[n]) != nullptr) {
                covered = n + 1;
            }
        }
    }

    std::vector<const InjectionRow *> used;
    size_t withFailureResult = 0;
    size_t tolerated = 0;
    for (size_t n = 0; n < covered; n++) {
        SCOPED_TRACE("call " + std::to_string(n) + ": " + calls[n] + " #" + std::to_string(occurrence[n]) + " failing");
        const Observed got = RunFlow(flow, static_cast<long>(n));
        ASSERT_GT(fake::Core().Calls.size(), n);
        ASSERT_EQ(fake::Core().Calls[n], calls[n]) << "the run did not reach the same call";
        ExpectResourcesReleased();

        const InjectionRow *row = FindRow(flow, calls[n], occurrence[n]);
        if (row != nullptr) {
            used.push_back(row);
            ExpectRowOutcome(got, *row);
        } else {
            EXPECT_FALSE(HasFailureResult(calls[n])) << "no expected result for this failure";
            ExpectSameOutcome(got, undisturbed);
        }
        withFailureResult += HasFailureResult(calls[n]) ? 1 : 0;
        tolerated += IsTolerated(calls[n]) ? 1 : 0;
    }
    for (const InjectionRow &row : flow.Rows) {
        EXPECT_NE(std::find(used.begin(), used.end(), &row), used.end())
            << "the flow never made call " << row.Service << " #" << row.Occurrence;
    }

    // The rest are services without a failure of their own (release, compare, names, flex-log reads).
    printf("[ faults   ] %s: %zu injection points: %zu with a failure result, %zu tolerated, %zu without failure\n",
           flow.Name.c_str(), covered, withFailureResult, tolerated, covered - withFailureResult - tolerated);
}

std::vector<Flow> AllFlows()
{
    std::vector<Flow> all;
    for (auto source : {ConfigFlows, ServiceFlows, DialerFlows}) {
        for (Flow &flow : source()) {
            all.push_back(std::move(flow));
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Flows, FaultInjection, ::testing::ValuesIn(AllFlows()),
                         [](const ::testing::TestParamInfo<Flow> &testInfo) { return testInfo.param.Name; });

} // namespace
} // namespace qx::lte::test
