// Each golden request applied by hand to a simulated router in the state in
// which the module's sequences send it.
#include <gtest/gtest.h>

#include "serviceState.h"
#include "simulatedRouterFixture.h"

namespace qx::lte::test {
namespace {

using GoldenOnRouter = SimulatedRouter;

// Each request with the indexes the router has at the time, as the module
// looks them up; on a fresh router these are the golden texts themselves.
void Apply(qx::sim::Router &Router, const std::vector<const char *> &Requests)
{
    for (const char *name : Requests) {
        const RequestInfo &request = Request(name);
        const uint32_t index =
            Router.lookupIfIndex(request.Index == IndexKind::Channel ? kChannelIfName : kCellularIfName);
        const auto result = Router.editConfig(ExpectedRequest(name, index), SimEditOp(request.EditOperation));
        EXPECT_TRUE(result.ok()) << name << ": " << qx::sim::describe(result);
    }
}

TEST_F(GoldenOnRouter, FirstInitializationThenStopAndStart)
{
    // The channel interface the router creates gets the golden index.
    Apply(*Router, {kCellularDel, kCellularInit});
    ASSERT_EQ(Router->lookupIfIndex(kChannelIfName), kGoldenChannelIndex);
    Apply(*Router, {kDdrInit, kChannelInit, kSecurityInit, kChannelDown, kChannelUp, kChannelEdit});
    EXPECT_EQ(Observe(*Router), FullService());
    EXPECT_EQ(Router->consistencyError(), "");
}

TEST_F(GoldenOnRouter, StopAndStartOnAnInitializedRouter)
{
    Apply(*Router, Concat({InitSeries(), {kChannelDown, kChannelUp, kChannelEdit}}));
    Apply(*Router, {kChannelDown});
    EXPECT_EQ(Observe(*Router), StoppedService());
    Apply(*Router, {kChannelDown, kChannelUp, kChannelEdit});
    EXPECT_EQ(Observe(*Router), FullService());
}

// A series that ended half way is started over: its removal takes the
// half-made channel interface with everything that refers to it.
TEST_F(GoldenOnRouter, InitializationOverAHalfMadeChannel)
{
    Apply(*Router, {kCellularDel, kCellularInit, kDdrInit});
    Apply(*Router, Concat({InitSeries(), {kChannelDown, kChannelUp, kChannelEdit}}));
    EXPECT_EQ(Observe(*Router), FullService());
    EXPECT_EQ(Router->consistencyError(), "");
}

} // namespace
} // namespace qx::lte::test
