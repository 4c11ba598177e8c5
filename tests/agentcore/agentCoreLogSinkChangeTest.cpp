// Changes of sink and threshold while other threads print: lines read both
// without a lock, and a replaced callback's context may be freed once the
// change returns.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quorvexAgentCore.h"

#define QX_LOG_MODULE_ID 62U
#include "quorvexLogTemplate.h"

namespace {

// One callback's context. Retired once the change that replaced it has
// returned: from then on the agent core must never enter it again.
struct SinkContext {
    std::atomic<bool> retired{false};
    std::atomic<unsigned> inside{0};
};

struct SinkReport {
    std::atomic<unsigned> lines{0};
    std::atomic<unsigned> intoRetired{0};
    std::atomic<unsigned> stillInsideWhenReplaced{0};
    std::atomic<unsigned> malformed{0};
};

SinkReport g_report;

void countLine(void *user, const char *tag, uint32_t level, const char *line)
{
    auto *context = static_cast<SinkContext *>(user);
    context->inside.fetch_add(1);
    if (context->retired.load()) {
        g_report.intoRetired.fetch_add(1);
    }
    const char *message = strstr(line, "] worker ");
    if (strcmp(tag, "cpe-agent") != 0 || level != QX_LOG_LEVEL_WARNING || strncmp(line, "<WARN:LTE>[", 11) != 0 ||
        message == nullptr || strchr(message, '\n') != message + strlen(message) - 1) {
        g_report.malformed.fetch_add(1);
    }
    std::this_thread::yield(); // widens the window a change must wait out
    g_report.lines.fetch_add(1);
    context->inside.fetch_sub(1);
}

// Stderr to /dev/null while the test switches to it.
class QuietStderr {
  public:
    QuietStderr() : saved_(dup(STDERR_FILENO))
    {
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        (void)dup2(null, STDERR_FILENO);
        (void)close(null);
    }
    ~QuietStderr()
    {
        (void)dup2(saved_, STDERR_FILENO);
        (void)close(saved_);
    }
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;

  private:
    int saved_;
};

constexpr int kLinesEach = 3000;
constexpr uint32_t kOpaqueModule = 900; // a module with its own threshold, asked by QX_LogTest alone

// One thread's statements, each also asking the other module's threshold,
// which is only ever error or off: never another module's 0.
void logLines(int worker, std::atomic<unsigned> &opaqueWrong)
{
    for (int i = 0; i < kLinesEach; ++i) {
        QX_LOG_WARNING("worker %d line %d of %s\n", worker, i, "many");
        if (QX_LogTest(kOpaqueModule, QX_LOG_LEVEL_WARNING, QX_LOG_LINE_DIRECT, "f") != 0) {
            opaqueWrong.fetch_add(1);
        }
    }
}

TEST(LogSinkChange, LinesStayWholeAndNeverEnterAReplacedCallback)
{
    QuietStderr quiet;
    constexpr int kLoggers = 4;
    std::vector<std::unique_ptr<SinkContext>> contexts; // kept: a fault is counted, not a crash
    contexts.push_back(std::make_unique<SinkContext>());
    ASSERT_EQ(QX_AgentLogUseCallback(countLine, contexts.back().get()), 0);
    ASSERT_EQ(QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_LOG_LEVEL_ERROR), 0);
    ASSERT_EQ(QX_AgentLogSetThreshold(62, 0), 0);

    std::atomic<int> running{kLoggers};
    std::atomic<unsigned> opaqueWrong{0};
    std::vector<std::thread> loggers;
    loggers.reserve(kLoggers);
    for (int w = 0; w < kLoggers; ++w) {
        loggers.emplace_back([w, &running, &opaqueWrong] {
            logLines(w, opaqueWrong);
            running.fetch_sub(1);
        });
    }
    for (unsigned round = 0; running.load() > 0; ++round) {
        SinkContext *previous = contexts.back().get();
        if (round % 8 == 7) {
            QX_AgentLogUseStderr();
        } else {
            contexts.push_back(std::make_unique<SinkContext>());
            ASSERT_EQ(QX_AgentLogUseCallback(countLine, contexts.back().get()), 0);
        }
        if (previous->inside.load() != 0) {
            g_report.stillInsideWhenReplaced.fetch_add(1);
        }
        previous->retired.store(true);
        if (round % 8 == 7) { // back to a callback before the next round retires one
            contexts.push_back(std::make_unique<SinkContext>());
            ASSERT_EQ(QX_AgentLogUseCallback(countLine, contexts.back().get()), 0);
        }
        if (round % 5 == 0) {
            (void)QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_LOG_LEVEL_ERROR);
        }
        (void)QX_AgentLogSetThreshold(kOpaqueModule, round % 2 == 0 ? QX_AGENT_LOG_THRESHOLD_OFF : QX_LOG_LEVEL_ERROR);
        if (round % 3 == 0) {
            (void)QX_AgentLogSetThreshold(62, QX_LOG_LEVEL_ERROR);
        }
        // Each round ends printing into a callback, and lets the loggers run
        // there: where threads take turns (valgrind runs one at a time), a
        // round that ended hiding warnings could otherwise hide them all.
        (void)QX_AgentLogSetThreshold(62, 0);
        std::this_thread::yield();
    }
    for (std::thread &logger : loggers) {
        logger.join();
    }
    QX_AgentLogUseStderr();
    QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_AGENT_LOG_THRESHOLD_DEFAULT);
    QX_FlexLogDataReset();

    EXPECT_GT(contexts.size(), 2u) << "the sink changed while lines were printed";
    EXPECT_GT(g_report.lines.load(), 0u);
    EXPECT_EQ(g_report.intoRetired.load(), 0u);
    EXPECT_EQ(g_report.stillInsideWhenReplaced.load(), 0u);
    EXPECT_EQ(g_report.malformed.load(), 0u);
    EXPECT_EQ(opaqueWrong.load(), 0u);
}

// A sink that replaces itself cannot wait for its own lines: the change
// returns, they finish in the old callback and the next line goes to the new.
struct SelfReplacing {
    std::vector<std::string> first;
    std::vector<std::string> second;
};

SelfReplacing g_selfReplacing;

void secondSink(void *, const char *, uint32_t, const char *line)
{
    g_selfReplacing.second.emplace_back(line);
}

void firstSink(void *, const char *, uint32_t, const char *line)
{
    g_selfReplacing.first.emplace_back(line);
    if (g_selfReplacing.first.size() == 1) {
        QX_LogGetImplItem(62)->LogFn("tag", QX_LOG_LEVEL_ERROR, "nested\n");
    } else {
        (void)QX_AgentLogUseCallback(secondSink, nullptr); // two of this thread's lines are in this sink
    }
}

TEST(LogSinkChange, CallbackMayReplaceItselfFromWithin)
{
    ASSERT_EQ(QX_AgentLogUseCallback(firstSink, nullptr), 0);
    QX_LogGetImplItem(62)->LogFn("tag", QX_LOG_LEVEL_ERROR, "outer\n");
    QX_LogGetImplItem(62)->LogFn("tag", QX_LOG_LEVEL_ERROR, "after\n");
    QX_AgentLogUseStderr();
    EXPECT_EQ(g_selfReplacing.first, (std::vector<std::string>{"outer\n", "nested\n"}));
    EXPECT_EQ(g_selfReplacing.second, (std::vector<std::string>{"after\n"}));
}

// A change waits for another thread's line in the replaced callback while
// that callback changes the sink itself: neither may wait for the other.
struct CrossedChange {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool changing = false;
};

CrossedChange g_crossed;

void changingSink(void *, const char *, uint32_t, const char *)
{
    std::unique_lock<std::mutex> lock(g_crossed.mutex);
    g_crossed.entered = true;
    g_crossed.changed.notify_all();
    (void)g_crossed.changed.wait_for(lock, std::chrono::seconds(10), [] { return g_crossed.changing; });
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // lets the other change start waiting
    QX_AgentLogUseStderr();
}

void otherSink(void *, const char *, uint32_t, const char *) {}

TEST(LogSinkChange, ChangesFromWithinAndWithoutDoNotWaitForEachOther)
{
    QuietStderr quiet;
    ASSERT_EQ(QX_AgentLogUseCallback(changingSink, nullptr), 0);
    std::thread logger([] { QX_LogGetImplItem(62)->LogFn("tag", QX_LOG_LEVEL_ERROR, "line\n"); });
    {
        std::unique_lock<std::mutex> lock(g_crossed.mutex);
        ASSERT_TRUE(g_crossed.changed.wait_for(lock, std::chrono::seconds(10), [] { return g_crossed.entered; }));
        g_crossed.changing = true;
        g_crossed.changed.notify_all();
    }
    auto change = std::async(std::launch::async, [] { return QX_AgentLogUseCallback(otherSink, nullptr); });
    if (change.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the two changes wait for each other";
        _exit(1); // the threads cannot be ended otherwise
    }
    EXPECT_EQ(change.get(), 0);
    logger.join();
    QX_AgentLogUseStderr();
}

} // namespace
