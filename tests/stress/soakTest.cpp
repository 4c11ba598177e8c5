// Many activations and callbacks in a row, with the router rebooted now and
// then so that the callback initializes it again: the resident size must stay
// flat once the process has warmed up. A bound on memory, never on time.
#include <cstdio>

#include "qxComwareSim/Channel.h"
#include "stressSupport.h"

namespace qx::lte::test {
namespace {

constexpr int kWarmUpCycles = 200;
constexpr int kCycles = 5000;
constexpr int kCyclesPerReboot = 50;
// Well above allocator noise, well below what a leak of a request buffer
// (4 KiB per activation) or a log line per call would add over the cycles.
constexpr long kAllowedGrowthKiB = 2048;

class SoakOnSimulatedRouter : public ModuleOnSimulatedRouter {
  protected:
    SoakOnSimulatedRouter() : ModuleOnSimulatedRouter(false) {}
};

// One cycle: an event-loop round and the service switched on and off again.
bool cycle(int index)
{
    if (index % kCyclesPerReboot == 0 && QX_ComwareChannelResetSimulator(nullptr, 0) != 0) {
        ADD_FAILURE() << "reboot of the router failed";
        return false;
    }
    runMonitorCallback();
    QX_ERR_T on = activate(TRUE);
    QX_ERR_T off = activate(FALSE);
    EXPECT_GE(on, 0) << "cycle " << index;
    EXPECT_GE(off, 0) << "cycle " << index;
    return on >= 0 && off >= 0;
}

} // namespace

TEST_F(SoakOnSimulatedRouter, ResidentSizeStaysFlatOverManyActivationsAndCallbacks)
{
    for (int i = 0; i < kWarmUpCycles; i++) {
        ASSERT_TRUE(cycle(i));
    }
    const long startKiB = residentKiB();
    for (int i = 0; i < kCycles; i++) {
        ASSERT_TRUE(cycle(i));
    }
    const long endKiB = residentKiB();

    printf("[ soak     ] VmRSS %ld KiB after warm-up, %ld KiB after %d more cycles (%d activations, %d callbacks)\n",
           startKiB, endKiB, kCycles, 2 * kCycles, kCycles);
    ASSERT_GT(startKiB, 0);
    if (builtWithSanitizer()) {
        GTEST_SKIP() << "resident size not bounded under a sanitizer runtime; its leak checks apply instead";
    }
    EXPECT_LE(endKiB - startKiB, kAllowedGrowthKiB);
}

} // namespace qx::lte::test
