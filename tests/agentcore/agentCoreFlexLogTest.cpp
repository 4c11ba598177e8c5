// The flex log: a bounded, shared trail of recent messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quorvexLogTemplate.h"

namespace {

// Messages are added with QX_FlexLogSetFormatData and the trail is read back as one text, to check
// which messages are kept, in what order and in what form. The trail is shared by the whole
// process, so the fixture empties it before and after each test. Limits on the number of messages
// and on total bytes are tested apart, and the last tests add, read and reset from several
// threads.
class FlexLog : public ::testing::Test {
  protected:
    void SetUp() override
    {
        QX_FlexLogDataReset();
    }
    void TearDown() override
    {
        QX_FlexLogDataReset();
    }
};

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(FlexLog, KeepsTheLatestSixteenMessagesInOrder)
{
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(QX_FlexLogSetFormatData("message %d\n", i), 0);
    }
    std::string expected;
    // Of the messages 0 to 19 the last sixteen remain, so the first one kept is 20 - 16 = 4.
    for (int i = 4; i < 20; ++i) {
        expected += "message " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(QX_FlexLogGetFormatBuff(), expected);
}

TEST_F(FlexLog, DropsOldestMessagesToStayWithinItsBytes)
{
    const std::string body(999, 'a'); // 1000 bytes with the newline: four fit in 4096
    for (char mark : {'1', '2', '3', '4', '5', '6'}) {
        ASSERT_EQ(QX_FlexLogSetFormatData("%c%s\n", mark, body.c_str()), 0);
    }
    std::vector<std::string> lines = splitLines(QX_FlexLogGetFormatBuff());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.front()[0], '3');
    EXPECT_EQ(lines.back()[0], '6');
}

TEST_F(FlexLog, DeclinesEmptyAndOversizedMessages)
{
    ASSERT_EQ(QX_FlexLogSetFormatData("kept\n"), 0);
    const std::string oversized(1100, 'x');
    const std::string growsWhenEscaped(300, '\n'); // 600 bytes escaped, still fits
    const std::string tooLongEscaped(600, '\x1b'); // 2400 bytes escaped
    EXPECT_NE(QX_FlexLogSetFormatData(""), 0);
    EXPECT_NE(QX_FlexLogSetFormatData("%s", ""), 0);
    EXPECT_NE(QX_FlexLogSetFormatData(nullptr), 0);
    EXPECT_NE(QX_FlexLogSetFormatData("%s\n", oversized.c_str()), 0);
    EXPECT_NE(QX_FlexLogSetFormatData("%s\n", tooLongEscaped.c_str()), 0);
    EXPECT_EQ(QX_FlexLogSetFormatData("%s\n", growsWhenEscaped.c_str()), 0);
    // 1023 bytes is the most a message may have, its newline included.
    const std::string longest(1022, 'l');
    EXPECT_EQ(QX_FlexLogSetFormatData("%s\n", longest.c_str()), 0);
    EXPECT_NE(QX_FlexLogSetFormatData("%s\n", (longest + "l").c_str()), 0);
    EXPECT_EQ(QX_FlexLogSetFormatData("%s", (longest + "L").c_str()), 0) << "the newline added is not counted";
    std::vector<std::string> lines = splitLines(QX_FlexLogGetFormatBuff());
    ASSERT_EQ(lines.size(), 4u) << "declined messages leave no trace";
    EXPECT_EQ(lines[0], "kept");
    EXPECT_EQ(lines[2], longest);
    EXPECT_EQ(lines[3], longest + "L");
}

TEST_F(FlexLog, RecordsEscapedMessagesOnePerLine)
{
    ASSERT_EQ(QX_FlexLogSetFormatData("apn %s is bad\n", "a\nb\x1b"), 0);
    ASSERT_EQ(QX_FlexLogSetFormatData("no newline"), 0);
    // The newline inside the argument becomes a backslash and an n, while the one that ends the
    // message stays a real line end.
    EXPECT_STREQ(QX_FlexLogGetFormatBuff(), "apn a\\nb\\x1b is bad\nno newline\n");
}

TEST_F(FlexLog, ResetEmptiesTheTrail)
{
    ASSERT_EQ(QX_FlexLogSetFormatData("one\n"), 0);
    QX_FlexLogDataReset();
    EXPECT_STREQ(QX_FlexLogGetFormatBuff(), "");
    ASSERT_EQ(QX_FlexLogSetFormatData("two\n"), 0);
    EXPECT_STREQ(QX_FlexLogGetFormatBuff(), "two\n");
}

// The text a thread got stays as it was while other threads add and reset,
// until the same thread asks again.
TEST_F(FlexLog, TextStaysValidForTheThreadThatAskedForIt)
{
    ASSERT_EQ(QX_FlexLogSetFormatData("before\n"), 0);
    // The pointer is kept, not a copy of the text, so the comparison after the join reads the very
    // memory that must not have changed.
    const char *text = QX_FlexLogGetFormatBuff();
    std::thread other([] {
        for (int i = 0; i < 100; ++i) {
            (void)QX_FlexLogSetFormatData("other %d\n", i);
            (void)QX_FlexLogGetFormatBuff();
        }
        QX_FlexLogDataReset();
    });
    other.join();
    // Has to come before the next call, which may replace the text this pointer refers to.
    EXPECT_STREQ(text, "before\n");
    EXPECT_STREQ(QX_FlexLogGetFormatBuff(), "");
}

TEST_F(FlexLog, ThreadsShareTheTrailConsistently)
{
    constexpr int kThreads = 4;
    constexpr int kMessagesEach = 500;
    std::atomic<int> malformed{0};
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &malformed] {
            for (int i = 0; i < kMessagesEach; ++i) {
                (void)QX_FlexLogSetFormatData("thread %d message %d\n", t, i);
                std::vector<std::string> lines = splitLines(QX_FlexLogGetFormatBuff());
                // Every line whole, at most 16, each thread's messages in order.
                int last[kThreads] = {-1, -1, -1, -1};
                malformed += lines.size() > 16 ? 1 : 0;
                for (const std::string &line : lines) {
                    int thread = -1;
                    int message = -1;
                    char tail = 0;
                    if (sscanf(line.c_str(), "thread %d message %d%c", &thread, &message, &tail) != 2 || thread < 0 ||
                        thread >= kThreads || message <= last[thread]) {
                        ++malformed;
                        continue;
                    }
                    last[thread] = message;
                }
                if (i % 100 == 99) {
                    QX_FlexLogDataReset();
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(malformed.load(), 0);
}

} // namespace
