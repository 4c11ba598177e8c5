// The log function of the agent core's log item: formatting like printf,
// with whatever comes from a message argument escaped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "logCapture.h"
#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

namespace {

const QX_LOG_IMPL_ITEM &item()
{
    return *QX_LogGetImplItem(62);
}

template <typename... Args> std::string printedLine(const char *format, Args... arguments)
{
    LogCapture capture;
    item().LogFn("tag", QX_LOG_LEVEL_NOTICE, format, arguments...);
    std::vector<std::string> texts = capture.texts();
    return texts.size() == 1 ? texts[0] : "<" + std::to_string(texts.size()) + " lines>";
}

// The reference output: snprintf given the case's own format.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename... Args> std::string cFormatted(const char *format, Args... arguments)
{
    char buf[512];
    (void)snprintf(buf, sizeof(buf), format, arguments...);
    return buf;
}
#pragma GCC diagnostic pop

struct EscapeCase {
    const char *name;
    const char *argument;
    const char *printed;
};

class LogArgumentEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(LogArgumentEscaping, ArgumentCannotForgeLinesOrDriveTheTerminal)
{
    const EscapeCase &c = GetParam();
    EXPECT_EQ(printedLine("apn %s is bad\n", c.argument), std::string("apn ") + c.printed + " is bad\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, LogArgumentEscaping,
                         ::testing::Values(EscapeCase{"Plain", "internet", "internet"},
                                           EscapeCase{"NewlineForgingALine", "x\n<ERR:LTE>[1:1][f:1] forged",
                                                      "x\\n<ERR:LTE>[1:1][f:1] forged"},
                                           EscapeCase{"CarriageReturn", "x\roverwritten", "x\\roverwritten"},
                                           EscapeCase{"TerminalEscape", "\x1b[2J\x1b]0;title\x07",
                                                      "\\x1b[2J\\x1b]0;title\\x07"},
                                           EscapeCase{"Tab", "a\tb", "a\\tb"}, EscapeCase{"Delete", "a\x7f", "a\\x7f"},
                                           EscapeCase{"BackslashStaysUnambiguous", "a\\nb", "a\\\\nb"},
                                           EscapeCase{"Utf8Passes", "caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80",
                                                      "caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80"},
                                           EscapeCase{"EncodedC1Control",
                                                      "\xc2\x9b"
                                                      "31m",
                                                      "\\xc2\\x9b"
                                                      "31m"},
                                           EscapeCase{"RawEightBitCsi",
                                                      "\x9b"
                                                      "31m",
                                                      "\\x9b"
                                                      "31m"},
                                           EscapeCase{"CutUtf8Sequence", "\xe4\xb8", "\\xe4\\xb8"},
                                           EscapeCase{"OverlongSlash", "\xc0\xaf", "\\xc0\\xaf"},
                                           EscapeCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"}),
                         [](const auto &Info) { return std::string(Info.param.name); });

// Plain arguments are scanned a word at a time: a byte to escape is found
// wherever it sits in an argument of any length around a word's.
TEST(LogLine, ArgumentEscapedAtEveryOffset)
{
    struct Special {
        char byte;
        const char *escaped;
    };
    const Special specials[] = {{'\n', "\\n"}, {'\x1b', "\\x1b"}, {'\\', "\\\\"}, {'\x7f', "\\x7f"}, {'\x80', "\\x80"}};
    int wrong = 0;
    for (const Special &special : specials) {
        for (size_t length = 1; length <= 20; ++length) {
            for (size_t at = 0; at < length; ++at) {
                std::string argument(length, 'a');
                argument[at] = special.byte;
                const std::string expected =
                    "[" + std::string(at, 'a') + special.escaped + std::string(length - at - 1, 'a') + "]";
                wrong += printedLine("[%s]", argument.c_str()) != expected ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(printedLine("[%s|%s]", "", "abcdefghijklmnop"), "[|abcdefghijklmnop]");
}

TEST(LogLine, FormatsOwnNewlinesStayArgumentNewlinesDoNot)
{
    EXPECT_EQ(printedLine("first\nsecond %s\n", "a\nb"), "first\nsecond a\\nb\n");
    EXPECT_EQ(printedLine("char %c\n", '\n'), "char \\n\n");
    EXPECT_EQ(printedLine("no newline"), "no newline");
    // The format is the module's own text, yet it cannot emit terminal codes.
    EXPECT_EQ(printedLine("bell\a\x1b[0m\n"), "bell\\x07\\x1b[0m\n");
}

TEST(LogLine, ConversionsPrintAsPrintfDoes)
{
    int anInt = -42;
    EXPECT_EQ(printedLine("%d|%5d|%-5d|%05d|%+d|%i\n", anInt, anInt, anInt, anInt, 7, 9),
              cFormatted("%d|%5d|%-5d|%05d|%+d|%i\n", anInt, anInt, anInt, anInt, 7, 9));
    EXPECT_EQ(printedLine("%u|%x|%X|%#o|%hhd|%hu\n", 4000000000u, 255u, 255u, 8u, 300, 70000),
              cFormatted("%u|%x|%X|%#o|%hhd|%hu\n", 4000000000u, 255u, 255u, 8u, 300, 70000));
    EXPECT_EQ(printedLine("%ld|%lu|%lld|%llu|%zu|%zd|%jd|%td\n", -1L, 18446744073709551615UL, -2LL, 3ULL, size_t{4},
                          ssize_t{-5}, intmax_t{6}, ptrdiff_t{-7}),
              cFormatted("%ld|%lu|%lld|%llu|%zu|%zd|%jd|%td\n", -1L, 18446744073709551615UL, -2LL, 3ULL, size_t{4},
                         ssize_t{-5}, intmax_t{6}, ptrdiff_t{-7}));
    EXPECT_EQ(printedLine("%f|%.2f|%e|%g|%10.3f|%Lf\n", 1.5, 2.345, 1e10, 0.0001, 3.14159, 2.5L),
              cFormatted("%f|%.2f|%e|%g|%10.3f|%Lf\n", 1.5, 2.345, 1e10, 0.0001, 3.14159, 2.5L));
    EXPECT_EQ(printedLine("%*d|%-*d|%.*s|%*.*s|%.*d\n", 6, 1, 4, 2, 3, "abcdef", 8, 2, "xyz", -1, 5),
              cFormatted("%*d|%-*d|%.*s|%*.*s|%.*d\n", 6, 1, 4, 2, 3, "abcdef", 8, 2, "xyz", -1, 5));
    EXPECT_EQ(printedLine("%s|%10s|%-10s|%.2s|%c|%%|%p\n", "str", "right", "left", "cut", 'Z', (void *)0x1234),
              cFormatted("%s|%10s|%-10s|%.2s|%c|%%|%p\n", "str", "right", "left", "cut", 'Z', (void *)0x1234));
    EXPECT_EQ(printedLine("%s\n", static_cast<const char *>(nullptr)), "(null)\n");
    // "Kill pid %d failed(%d:%s)\n" as a module prints it.
    EXPECT_EQ(printedLine("Kill pid %d failed(%d:%s)\n", 1234, 1, "Operation not permitted"),
              "Kill pid 1234 failed(1:Operation not permitted)\n");
}

TEST(LogLine, PercentNWritesNothingAndUnknownConversionsEndTheFormatting)
{
    int written = 7;
    EXPECT_EQ(printedLine("ab%n|%d\n", &written, 5), "ab|5\n");
    EXPECT_EQ(written, 7);
    // Arguments that cannot be typed are not read: the rest is text.
    EXPECT_EQ(printedLine("%d %1$s %s\n", 3, "unread"), "3 %1$s %s\n");
    EXPECT_EQ(printedLine("%d %y %s\n", 3, "unread"), "3 %y %s\n");
    EXPECT_EQ(printedLine("trailing %"), "trailing %");
}

std::string repeat(const std::string &piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// A line holds 8192 bytes; what does not fit is left out at a piece's edge
// and "...[cut]\n" follows.
struct CutCase {
    const char *name;
    const char *format; // two %s
    std::string first;
    std::string second;
    std::string printed;
};

class LogLineCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(LogLineCut, CutsOnlyBetweenWholePieces)
{
    const CutCase &c = GetParam();
    EXPECT_EQ(printedLine(c.format, c.first.c_str(), c.second.c_str()), c.printed);
}

// The marker's 9 bytes come on top of the 8192, so a cut line can be 8201 bytes long.
const std::string kCut = "...[cut]\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, LogLineCut,
    ::testing::Values(
        CutCase{"ExactlyAWholeLine", "%s%s", std::string(8192, 'a'), "", std::string(8192, 'a')},
        CutCase{"OneByteOver", "x%s%s", std::string(8192, 'a'), "", "x" + std::string(8191, 'a') + kCut},
        CutCase{"ArgumentLongerThanALineIsLeftOutWhole", "head %s tail%s", std::string(8193, 'a'), "", "head " + kCut},
        CutCase{"NothingAfterTheCut", "%s%s|\n", std::string(8190, 'a'), "bcd", std::string(8190, 'a') + "bc" + kCut},
        CutCase{"HexEscapeNeverSplit", "a%s%s", std::string(3000, '\x1b'), "", "a" + repeat("\\x1b", 2047) + kCut},
        CutCase{"ShortEscapeNeverSplit", "%s%s", "b" + std::string(5000, '\n'), "", "b" + repeat("\\n", 4095) + kCut},
        CutCase{"Utf8SequenceNeverSplit", "%s%s", std::string(8190, 'a'), "\xe4\xb8\xad",
                std::string(8190, 'a') + kCut},
        CutCase{"FormatEscapeNeverSplit", "%s%s\x01", std::string(8189, 'a'), "", std::string(8189, 'a') + kCut},
        // The format's own bytes are copied one at a time.
        CutCase{"FormatBytesOneByOne", "%s%s\xe4\xb8\xad", std::string(8190, 'a'), "",
                std::string(8190, 'a') + "\xe4\xb8" + kCut}),
    [](const auto &Info) { return std::string(Info.param.name); });

TEST(LogLine, PaddedConversionsAreCutWhole)
{
    EXPECT_EQ(printedLine("ok %9000d|\n", 1), "ok " + kCut);
    EXPECT_EQ(printedLine("%8192d", 1), std::string(8191, ' ') + "1");
    EXPECT_EQ(printedLine("ok %-9000s|\n", "x"), "ok " + kCut);
    EXPECT_EQ(printedLine("%-8192s", "x"), "x" + std::string(8191, ' '));
    EXPECT_EQ(printedLine("%.3s|%-6.2s|%*s|%-*s|\n", "a\nbcd", "\x1bxyz", 4, "\t", -3, "q"),
              "a\\nb|\\x1bx    |   \\t|q  |\n");
}

// The flex-log trail (the text QX_FlexLogGetFormatBuff returned) is printed
// unescaped, one message per line, and whole or not at all; the same text
// from anywhere else is an argument like any other.
TEST(LogLine, TrailIsCopiedWholeAndUnescaped)
{
    LogCapture capture;
    ASSERT_EQ(QX_FlexLogSetFormatData("one\n"), 0);
    ASSERT_EQ(QX_FlexLogSetFormatData("two\n"), 0);
    const char *trail = QX_FlexLogGetFormatBuff();
    const std::string copy = trail;
    item().LogFn("tag", QX_LOG_LEVEL_ERROR, "dump:\n%s", trail);
    item().LogFn("tag", QX_LOG_LEVEL_ERROR, "copy:\n%s", copy.c_str());
    const std::string longMessage(999, 'm');
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(QX_FlexLogSetFormatData("%s\n", longMessage.c_str()), 0);
    }
    trail = QX_FlexLogGetFormatBuff();
    const std::string head(5000, 'h');
    item().LogFn("tag", QX_LOG_LEVEL_ERROR, "%s%s", head.c_str(), trail);
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"dump:\none\ntwo\n", "copy:\none\\ntwo\\n", head + kCut}));
}

TEST(LogLine, PercentMIsTheCallersErrno)
{
    LogCapture capture;
    errno = ENOENT;
    item().LogFn("tag", QX_LOG_LEVEL_ERROR, "%m|%s|%m\n", "x");
    const std::string text = strerror(ENOENT);
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{text + "|x|" + text + "\n"}));
}

// Each thread's line is its own while others print at the same time.
TEST(LogLine, ThreadsPrintTheirOwnLines)
{
    LogCapture capture;
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 200;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const std::string text(100 + t, static_cast<char>('a' + t));
            for (int i = 0; i < kLinesEach; ++i) {
                item().LogFn("tag", QX_LOG_LEVEL_ERROR, "%d %s %d\n", t, text.c_str(), i);
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    int next[kThreads] = {};
    int malformed = 0;
    for (const std::string &line : capture.texts()) {
        int t = line[0] - '0';
        if (t < 0 || t >= kThreads ||
            line != std::to_string(t) + " " + std::string(100 + t, static_cast<char>('a' + t)) + " " +
                        std::to_string(next[t]++) + "\n") {
            ++malformed;
        }
    }
    EXPECT_EQ(malformed, 0);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(next[t], kLinesEach) << "thread " << t;
    }
}

TEST(LogLine, LevelAndModuleNames)
{
    struct Name {
        uint32_t level;
        const char *text;
    };
    for (const Name &name :
         {Name{QX_LOG_LEVEL_INFO, "INFO:"}, Name{QX_LOG_LEVEL_NOTICE, "NOTICE:"}, Name{QX_LOG_LEVEL_WARNING, "WARN:"},
          Name{QX_LOG_LEVEL_ERROR, "ERR:"}, Name{0, "LEVEL?:"}, Name{9, "LEVEL?:"}}) {
        EXPECT_STREQ(item().LevelName(name.level), name.text) << "level " << name.level;
    }
    EXPECT_STREQ(QX_LogGetModuleName(62), "LTE");
    EXPECT_STREQ(QX_LogGetModuleName(7), "MODULE");
    EXPECT_STREQ(QX_AgentLogGetTag(), "cpe-agent");
    EXPECT_EQ(QX_LogGetImplItem(7), QX_LogGetImplItem(62)) << "never null, one item for all";
}

// The logging path runs between the two evaluations of a statement's
// arguments, which may include errno.
TEST(LogLine, LoggingServicesLeaveErrnoAlone)
{
    LogCapture capture;
    char name[4];
    struct Service {
        const char *name;
        void (*call)(char *scratch);
    };
    const Service services[] = {
        {"QX_LogTest", [](char *) { (void)QX_LogTest(62, 4, 1, "f"); }},
        {"LogFn", [](char *) { QX_LogGetImplItem(62)->LogFn("t", 4, "%m %s\n", "x"); }},
        {"QX_FlexLogSetFormatData", [](char *) { (void)QX_FlexLogSetFormatData("%s\n", "x"); }},
        {"QX_FlexLogSetFormatData declining", [](char *) { (void)QX_FlexLogSetFormatData(""); }},
        {"QX_FlexLogGetFormatBuff", [](char *) { (void)QX_FlexLogGetFormatBuff(); }},
        {"QX_FlexLogDataReset", [](char *) { QX_FlexLogDataReset(); }},
        {"QX_ThreadGetName failing", [](char *scratch) { (void)QX_ThreadGetName(scratch, 4); }},
    };
    for (const Service &service : services) {
        errno = 42;
        service.call(name);
        EXPECT_EQ(errno, 42) << service.name;
    }
}

std::string stderrOf(void (*print)())
{
    (void)fflush(stderr);
    int saved = dup(STDERR_FILENO);
    FILE *file = tmpfile();
    if (file == nullptr) {
        return "<no tmpfile>";
    }
    dup2(fileno(file), STDERR_FILENO);
    QX_AgentLogUseStderr();
    print();
    dup2(saved, STDERR_FILENO);
    close(saved);
    rewind(file);
    std::string text;
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof(chunk), file)) > 0;) {
        text.append(chunk, got);
    }
    (void)fclose(file);
    return text;
}

TEST(LogSink, StderrGetsTaggedLines)
{
    EXPECT_EQ(stderrOf([] {
                  item().LogFn("cpe-agent", QX_LOG_LEVEL_ERROR, "<%s%s> apn %s\n", "ERR:", "LTE", "a\nb");
                  item().LogFn("cpe-agent", QX_LOG_LEVEL_ERROR, "no newline");
                  item().LogFn("cpe-agent", QX_LOG_LEVEL_ERROR, "");
                  item().LogFn(nullptr, QX_LOG_LEVEL_ERROR, "untagged\n");
              }),
              "cpe-agent: <ERR:LTE> apn a\\nb\ncpe-agent: no newline\ncpe-agent: \n: untagged\n");
}

TEST(LogSink, StderrTakesLongTagsAndCutLines)
{
    static const std::string tag(300, 't');
    static const std::string text(9000, 'x');
    EXPECT_EQ(stderrOf([] {
                  item().LogFn(tag.c_str(), QX_LOG_LEVEL_ERROR, "%s\n", "short");
                  item().LogFn("cpe-agent", QX_LOG_LEVEL_ERROR, "a%s", text.c_str() + 808);
              }),
              tag + ": short\ncpe-agent: a" + std::string(8191, 'x') + "...[cut]\n");
}

// A sink may log itself; the line it was handed stays as it was.
TEST(LogSink, SinkThatLogsKeepsItsLine)
{
    struct Seen {
        std::vector<std::string> lines;
        int depth = 0;
    };
    Seen seen;
    auto sink = [](void *user, const char *, uint32_t, const char *line) {
        auto *self = static_cast<Seen *>(user);
        std::string before = line;
        if (self->depth++ == 0) {
            item().LogFn("tag", QX_LOG_LEVEL_ERROR, "nested %s\n", "line");
        }
        self->lines.push_back(before == line ? before : "changed: " + std::string(line));
    };
    ASSERT_EQ(QX_AgentLogUseCallback(sink, &seen), 0);
    item().LogFn("tag", QX_LOG_LEVEL_ERROR, "outer %s\n", "line");
    QX_AgentLogUseStderr();
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"nested line\n", "outer line\n"}));
}

TEST(LogSink, CallbackIsRequired)
{
    EXPECT_EQ(QX_AgentLogUseCallback(nullptr, nullptr), -QX_EINVAL);
}

} // namespace
