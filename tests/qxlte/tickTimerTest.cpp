// monitor's timer: the first tick runs at once, and the next is due one
// interval after it. With a long interval the due time tells one interval
// from two whatever the machine's load, and nothing waits for it.
#include <gtest/gtest.h>

#include <sys/time.h>

#include "TickTimer.h"

namespace qx::cli::test {
namespace {

constexpr time_t kIntervalSeconds = 600;

struct Ticks {
    event_base *base = nullptr;
    int count = 0;
};

void onTick(evutil_socket_t, short events, void *arg)
{
    Ticks &ticks = *static_cast<Ticks *>(arg);
    EXPECT_EQ(events & EV_TIMEOUT, EV_TIMEOUT) << "the module's callback is handed a time-out, as from a timer";
    ticks.count++;
    event_base_loopbreak(ticks.base);
}

TEST(TickTimer, FirstTickAtOnceAndTheNextOneIntervalAfterIt)
{
    event_base *base = event_base_new();
    ASSERT_NE(base, nullptr);
    {
        Ticks ticks;
        ticks.base = base;
        qx::cli::TickTimer timer(base, {kIntervalSeconds, 0}, onTick, &ticks);
        ASSERT_TRUE(timer.made());
        timeval due = {};
        EXPECT_FALSE(timer.nextDue(due)) << "nothing is scheduled before the first tick";

        timer.start();
        ASSERT_EQ(event_base_dispatch(base), 0);
        EXPECT_EQ(ticks.count, 1);
        EXPECT_FALSE(timer.failed());

        timeval now = {};
        ASSERT_EQ(gettimeofday(&now, nullptr), 0);
        ASSERT_TRUE(timer.nextDue(due));
        time_t ahead = due.tv_sec - now.tv_sec;
        EXPECT_GT(ahead, kIntervalSeconds / 2);
        EXPECT_LE(ahead, kIntervalSeconds) << "the second tick one interval after the first, not two";
    }
    event_base_free(base);
}

} // namespace
} // namespace qx::cli::test
