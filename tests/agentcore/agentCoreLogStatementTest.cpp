// Log statements of a module (the statement template) printed through the
// real agent core: prefix, escaping and the flex-log dump.
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "logCapture.h"
#include "quorvexAgentCore.h"

#define QX_LOG_MODULE_ID 62
#include "quorvexLogTemplate.h"

namespace {

// Uses the calling thread's own id and name, so it matches a line only when called on the thread
// that logged it. The level brings its colon: "ERR:", "TestBody" and 7 give "<ERR:LTE>[", then the
// ids and name, then "][TestBody:7] ".
std::string expectedPrefix(const char *level, const char *func, int line)
{
    // Zeroed so that a failed lookup leaves an empty, terminated name.
    char name[QX_THREAD_NAME_SIZE] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return std::string("<") + level + "LTE>[" + std::to_string(getpid()) + ":" +
           std::to_string(QX_PlatformGetCurrentThreadId()) + ":" + name + "][" + func + ":" + std::to_string(line) +
           "] ";
}

TEST(LogStatement, ErrorDumpShowsTheEscapedTrailOneMessagePerLine)
{
    LogCapture capture;
    // Printed raw, the newline and the well-formed prefix after it would read as a separate error
    // line.
    const char *hostileApn = "evil\n<ERR:LTE>[1:1:x][QXCtrl_LteEnableIpv4:1] forged\x1b[0m";
    QX_LOG_NOTICE("GobiNet driver is single pdn mode\n");
    QX_LOG_WARNING("step %d of %s\n", 2, "start");
    // The error statement must stay directly below: its line number is part of the prefix
    // compared.
    int errorLine = __LINE__ + 1;
    QX_LOG_ERROR("apn %s is bad\n", hostileApn);

    std::vector<CapturedLine> lines = capture.lines();
    // Notice, warning and error give one line each; the error adds a fourth, the dump.
    ASSERT_EQ(lines.size(), 4u);
    const std::string escapedApn = "evil\\n<ERR:LTE>[1:1:x][QXCtrl_LteEnableIpv4:1] forged\\x1b[0m";
    const std::string prefix = expectedPrefix("ERR:", "TestBody", errorLine);
    EXPECT_EQ(lines[2].text, prefix + "apn " + escapedApn + " is bad\n");
    // The dump carries the error statement's prefix once, then the bare messages, oldest first.
    // The APN's backslashes are single here too: the trail is not escaped a second time.
    EXPECT_EQ(lines[3].text, prefix +
                                 "dump flexlog:\n"
                                 "GobiNet driver is single pdn mode\n"
                                 "step 2 of start\n"
                                 "apn " +
                                 escapedApn + " is bad\n");
    for (const CapturedLine &line : lines) {
        EXPECT_EQ(line.tag, "cpe-agent");
    }
    EXPECT_EQ(lines[3].level, QX_LOG_LEVEL_ERROR);
    EXPECT_STREQ(QX_FlexLogGetFormatBuff(), "") << "an error statement empties the flex log";
}

TEST(LogStatement, PlainStatementsPrintTheirLevelAndOnlyAddToTheTrail)
{
    LogCapture capture;
    int line = __LINE__ + 1;
    QX_LOG_INFO("Find process cmdline:%s\n", "/usr/bin/ECM_DEMO -s ");
    QX_LOG_NOTICE("n\n");
    QX_LOG_WARNING("w\n");
    std::vector<std::string> texts = capture.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], expectedPrefix("INFO:", "TestBody", line) + "Find process cmdline:/usr/bin/ECM_DEMO -s \n");
    // Cut just after the L of LTE, which shows the level name and its colon without repeating the
    // whole prefix.
    EXPECT_EQ(texts[1].substr(0, 9), "<NOTICE:L");
    EXPECT_EQ(texts[2].substr(0, 7), "<WARN:L");
    EXPECT_STREQ(QX_FlexLogGetFormatBuff(), "Find process cmdline:/usr/bin/ECM_DEMO -s \nn\nw\n");
}

// errno is evaluated once for the direct line and once for the flex record;
// both must show the caller's value.
TEST(LogStatement, ErrnoArgumentIsTheSameInLineAndDump)
{
    LogCapture capture;
    errno = ENOENT;
    QX_LOG_ERROR("get lsusb failed, lsusb:%s, errno:%d\n", "", errno);
    std::vector<std::string> texts = capture.texts();
    ASSERT_EQ(texts.size(), 2u);
    // ENOENT is 2 on Linux. Both lines are compared by their ends, since what precedes the message
    // differs.
    const std::string message = "get lsusb failed, lsusb:, errno:2\n";
    EXPECT_EQ(texts[0].substr(texts[0].size() - message.size()), message);
    EXPECT_EQ(texts[1].substr(texts[1].size() - message.size()), message);
}

TEST(LogStatement, DefaultThresholdHidesInfoButStillRecordsIt)
{
    LogCapture capture;
    // Must follow the capture, under which the plain statements above get their info line printed.
    QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_AGENT_LOG_THRESHOLD_DEFAULT);
    QX_LOG_INFO("quiet detail\n");
    QX_LOG_ERROR("failure\n");
    std::vector<std::string> texts = capture.texts();
    ASSERT_EQ(texts.size(), 2u) << "the info line is not printed";
    EXPECT_NE(texts[1].find("dump flexlog:\nquiet detail\nfailure\n"), std::string::npos) << texts[1];
}

} // namespace
