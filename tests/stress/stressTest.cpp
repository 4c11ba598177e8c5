// The agent's threads meet in the module: the configuration path activates,
// the event loop runs the monitor callback, another thread reads the eSIM
// switch, while the router is now and then rebooted to a fresh state (so the
// callback has interfaces to create). Run under ThreadSanitizer, any data
// race fails the run; here the results must stay within what a device that
// changes under a request can answer.
#include <atomic>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include "qxComwareSim/Channel.h"
#include "stressSupport.h"

namespace qx::lte::test {
namespace {

constexpr int kActivations = 300;
// The event loop runs while activations go on, at most this often.
constexpr long kMaxCallbacks = 200000;
constexpr int kActivationsPerReboot = 10;

// A request can meet an interface that another thread's request, or a reboot,
// has just taken away or made: the router refuses it as invalid (-22), as
// existing already (-17) or as missing (-61). Nothing else may come back.
const std::set<QX_ERR_T> kRefusalsOfAChangedDevice = {-22, -17, -61};

using StressAgainstSimulatedRouter = ModuleOnSimulatedRouter;

TEST_F(StressAgainstSimulatedRouter, ActivationsCallbacksAndEsimReadsRunConcurrently)
{
    std::atomic<int> writersRunning{3};
    std::atomic<int> activationsDone{0};
    std::atomic<long> callbacks{0};
    std::atomic<int> refused{0};
    std::atomic<int> reboots{0};
    std::atomic<int> unexpectedResults{0};
    std::atomic<QX_ERR_T> firstUnexpected{0};
    std::atomic<int> invalidSwitchReads{0};
    std::atomic<long> switchReads{0};

    std::thread configurationPath([&] {
        for (int i = 0; i < kActivations; i++) {
            QX_ERR_T ret = activate(i % 2 == 0 ? TRUE : FALSE);
            if (ret < 0 && kRefusalsOfAChangedDevice.count(ret) == 0) {
                QX_ERR_T none = 0;
                firstUnexpected.compare_exchange_strong(none, ret);
                unexpectedResults++;
            }
            refused += ret < 0 ? 1 : 0;
            activationsDone++;
        }
        writersRunning--;
    });
    std::thread eventLoop([&] {
        while (activationsDone.load() < kActivations && callbacks.load() < kMaxCallbacks) {
            runMonitorCallback();
            callbacks++;
        }
        writersRunning--;
    });
    std::thread operatorReboots([&] {
        while (activationsDone.load() < kActivations) {
            if (activationsDone.load() / kActivationsPerReboot > reboots.load()) {
                EXPECT_EQ(QX_ComwareChannelResetSimulator(nullptr, 0), 0);
                reboots++;
            }
            std::this_thread::yield();
        }
        writersRunning--;
    });
    std::thread esimReader([&] {
        while (writersRunning.load() > 0) {
            BOOL esim = QXCtrl_LteModuleGetTugeEsimSwitch();
            if (esim != TRUE && esim != FALSE) {
                invalidSwitchReads++;
            }
            switchReads++;
        }
    });
    for (std::thread *thread : {&configurationPath, &eventLoop, &operatorReboots, &esimReader}) {
        thread->join();
    }

    printf("[ stress   ] %d activations (%d refused by a changed device), %ld callbacks, %d reboots, %ld eSIM reads, "
           "%zu log lines\n",
           kActivations, refused.load(), callbacks.load(), reboots.load(), switchReads.load(), linesLogged());
    EXPECT_EQ(unexpectedResults.load(), 0) << "first unexpected activation result: " << firstUnexpected.load();
    EXPECT_EQ(invalidSwitchReads.load(), 0) << "of " << switchReads.load() << " reads";
    EXPECT_GT(linesLogged(), 0u);
    EXPECT_EQ(router->consistencyError(), "");

    // Once the threads are done, the router is brought to full service and
    // back as from a single thread.
    runMonitorCallback();
    ASSERT_GE(activate(TRUE), 0);
    ChannelState up = observeChannel(*router);
    EXPECT_TRUE(up.exists);
    EXPECT_EQ(up.adminStatus, 1);
    EXPECT_EQ(up.dhcp, "true");
    EXPECT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), TRUE);

    ASSERT_GE(activate(FALSE), 0);
    ChannelState down = observeChannel(*router);
    EXPECT_EQ(down.adminStatus, 2);
    EXPECT_EQ(down.dhcp, "false");
    EXPECT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), FALSE);
}

// Several configuration threads at once (an agent that applies interfaces in
// parallel) against one event loop.
TEST_F(StressAgainstSimulatedRouter, ParallelActivationsWithTheEventLoop)
{
    constexpr int kThreads = 3;
    constexpr int kActivationsEach = 100;
    std::atomic<int> activationsDone{0};
    std::atomic<int> unexpectedResults{0};
    std::atomic<QX_ERR_T> firstUnexpected{0};

    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kActivationsEach; i++) {
                QX_ERR_T ret = activate((i + t) % 2 == 0 ? TRUE : FALSE);
                if (ret < 0 && kRefusalsOfAChangedDevice.count(ret) == 0) {
                    QX_ERR_T none = 0;
                    firstUnexpected.compare_exchange_strong(none, ret);
                    unexpectedResults++;
                }
                activationsDone++;
            }
        });
    }
    threads.emplace_back([&] {
        int reboots = 0;
        for (long n = 0; activationsDone.load() < kThreads * kActivationsEach && n < kMaxCallbacks; n++) {
            runMonitorCallback();
            if (activationsDone.load() / kActivationsPerReboot > reboots) {
                EXPECT_EQ(QX_ComwareChannelResetSimulator(nullptr, 0), 0);
                reboots++;
            }
        }
    });
    for (std::thread &thread : threads) {
        thread.join();
    }

    EXPECT_EQ(unexpectedResults.load(), 0) << "first unexpected activation result: " << firstUnexpected.load();
    EXPECT_EQ(router->consistencyError(), "");
}

} // namespace
} // namespace qx::lte::test
