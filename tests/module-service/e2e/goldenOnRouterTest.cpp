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
void applyRequests(qx::sim::Router &router, const std::vector<const char *> &requests)
{
    for (const char *name : requests) {
        const RequestInfo &request = requestInfo(name);
        const uint32_t index =
            router.lookupIfIndex(request.index == IndexKind::Channel ? kChannelIfName : kCellularIfName);
        const auto result = router.editConfig(expectedRequest(name, index), simEditOp(request.editOperation));
        EXPECT_TRUE(result.ok()) << name << ": " << qx::sim::describe(result);
    }
}

TEST_F(GoldenOnRouter, FirstInitializationThenStopAndStart)
{
    // The channel interface the router creates gets the golden index.
    applyRequests(*router, {kCellularDel, kCellularInit});
    ASSERT_EQ(router->lookupIfIndex(kChannelIfName), kGoldenChannelIndex);
    applyRequests(*router, {kDdrInit, kChannelInit, kSecurityInit, kChannelDown, kChannelUp, kChannelEdit});
    EXPECT_EQ(observe(*router), fullService());
    EXPECT_EQ(router->consistencyError(), "");
}

TEST_F(GoldenOnRouter, StopAndStartOnAnInitializedRouter)
{
    applyRequests(*router, concat({initSeries(), {kChannelDown, kChannelUp, kChannelEdit}}));
    applyRequests(*router, {kChannelDown});
    EXPECT_EQ(observe(*router), stoppedService());
    applyRequests(*router, {kChannelDown, kChannelUp, kChannelEdit});
    EXPECT_EQ(observe(*router), fullService());
}

// A series that ended half way is started over: its removal takes the
// half-made channel interface with everything that refers to it.
TEST_F(GoldenOnRouter, InitializationOverAHalfMadeChannel)
{
    applyRequests(*router, {kCellularDel, kCellularInit, kDdrInit});
    applyRequests(*router, concat({initSeries(), {kChannelDown, kChannelUp, kChannelEdit}}));
    EXPECT_EQ(observe(*router), fullService());
    EXPECT_EQ(router->consistencyError(), "");
}

} // namespace
} // namespace qx::lte::test
