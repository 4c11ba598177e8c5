// The log function of the agent core's log item: formatting like printf,
// with whatever comes from a message argument escaped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "logCapture.h"
#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

namespace {

const QX_LOG_IMPL_ITEM &Item()
{
    return *QX_LogGetImplItem(62);
}

template <typename... Args> std::string PrintedLine(const char *Format, Args... Arguments)
{
    LogCapture capture;
    Item().LogFn("tag", QX_LOG_LEVEL_NOTICE, Format, Arguments...);
    std::vector<std::string> texts = capture.Texts();
    return texts.size() == 1 ? texts[0] : "<" + std::to_string(texts.size()) + " lines>";
}

// The reference output: snprintf given the case's own format.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename... Args> std::string Printf(const char *Format, Args... Arguments)
{
    char buf[512];
    (void)snprintf(buf, sizeof(buf), Format, Arguments...);
    return buf;
}
#pragma GCC diagnostic pop

struct EscapeCase {
    const char *Name;
    const char *Argument;
    const char *Printed;
};

class LogArgumentEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(LogArgumentEscaping, ArgumentCannotForgeLinesOrDriveTheTerminal)
{
    const EscapeCase &c = GetParam();
    EXPECT_EQ(PrintedLine("apn %s is bad\n", c.Argument), std::string("apn ") + c.Printed + " is bad\n");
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
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(LogLine, FormatsOwnNewlinesStayArgumentNewlinesDoNot)
{
    EXPECT_EQ(PrintedLine("first\nsecond %s\n", "a\nb"), "first\nsecond a\\nb\n");
    EXPECT_EQ(PrintedLine("char %c\n", '\n'), "char \\n\n");
    EXPECT_EQ(PrintedLine("no newline"), "no newline");
    // The format is the module's own text, yet it cannot emit terminal codes.
    EXPECT_EQ(PrintedLine("bell\a\x1b[0m\n"), "bell\\x07\\x1b[0m\n");
}

TEST(LogLine, ConversionsPrintAsPrintfDoes)
{
    int anInt = -42;
    EXPECT_EQ(PrintedLine("%d|%5d|%-5d|%05d|%+d|%i\n", anInt, anInt, anInt, anInt, 7, 9),
              Printf("%d|%5d|%-5d|%05d|%+d|%i\n", anInt, anInt, anInt, anInt, 7, 9));
    EXPECT_EQ(PrintedLine("%u|%x|%X|%#o|%hhd|%hu\n", 4000000000u, 255u, 255u, 8u, 300, 70000),
              Printf("%u|%x|%X|%#o|%hhd|%hu\n", 4000000000u, 255u, 255u, 8u, 300, 70000));
    EXPECT_EQ(PrintedLine("%ld|%lu|%lld|%llu|%zu|%zd|%jd|%td\n", -1L, 18446744073709551615UL, -2LL, 3ULL, size_t{4},
                          ssize_t{-5}, intmax_t{6}, ptrdiff_t{-7}),
              Printf("%ld|%lu|%lld|%llu|%zu|%zd|%jd|%td\n", -1L, 18446744073709551615UL, -2LL, 3ULL, size_t{4},
                     ssize_t{-5}, intmax_t{6}, ptrdiff_t{-7}));
    EXPECT_EQ(PrintedLine("%f|%.2f|%e|%g|%10.3f|%Lf\n", 1.5, 2.345, 1e10, 0.0001, 3.14159, 2.5L),
              Printf("%f|%.2f|%e|%g|%10.3f|%Lf\n", 1.5, 2.345, 1e10, 0.0001, 3.14159, 2.5L));
    EXPECT_EQ(PrintedLine("%*d|%-*d|%.*s|%*.*s|%.*d\n", 6, 1, 4, 2, 3, "abcdef", 8, 2, "xyz", -1, 5),
              Printf("%*d|%-*d|%.*s|%*.*s|%.*d\n", 6, 1, 4, 2, 3, "abcdef", 8, 2, "xyz", -1, 5));
    EXPECT_EQ(PrintedLine("%s|%10s|%-10s|%.2s|%c|%%|%p\n", "str", "right", "left", "cut", 'Z', (void *)0x1234),
              Printf("%s|%10s|%-10s|%.2s|%c|%%|%p\n", "str", "right", "left", "cut", 'Z', (void *)0x1234));
    EXPECT_EQ(PrintedLine("%s\n", static_cast<const char *>(nullptr)), "(null)\n");
    // "Kill pid %d failed(%d:%s)\n" as a module prints it.
    EXPECT_EQ(PrintedLine("Kill pid %d failed(%d:%s)\n", 1234, 1, "Operation not permitted"),
              "Kill pid 1234 failed(1:Operation not permitted)\n");
}

TEST(LogLine, PercentNWritesNothingAndUnknownConversionsEndTheFormatting)
{
    int written = 7;
    EXPECT_EQ(PrintedLine("ab%n|%d\n", &written, 5), "ab|5\n");
    EXPECT_EQ(written, 7);
    // Arguments that cannot be typed are not read: the rest is text.
    EXPECT_EQ(PrintedLine("%d %1$s %s\n", 3, "unread"), "3 %1$s %s\n");
    EXPECT_EQ(PrintedLine("%d %y %s\n", 3, "unread"), "3 %y %s\n");
    EXPECT_EQ(PrintedLine("trailing %"), "trailing %");
}

TEST(LogLine, OverlongLineIsCutAndMarked)
{
    std::string huge(20000, 'a');
    std::string printed = PrintedLine("%s\n", huge.c_str());
    EXPECT_LE(printed.size(), 8192u + 16u);
    EXPECT_EQ(printed.substr(printed.size() - 9), "...[cut]\n");
    EXPECT_EQ(printed.find_first_not_of('a'), printed.size() - 9);
}

TEST(LogLine, LevelAndModuleNames)
{
    struct Name {
        uint32_t Level;
        const char *Text;
    };
    for (const Name &name :
         {Name{QX_LOG_LEVEL_INFO, "INFO:"}, Name{QX_LOG_LEVEL_NOTICE, "NOTICE:"}, Name{QX_LOG_LEVEL_WARNING, "WARN:"},
          Name{QX_LOG_LEVEL_ERROR, "ERR:"}, Name{0, "LEVEL?:"}, Name{9, "LEVEL?:"}}) {
        EXPECT_STREQ(Item().LevelName(name.Level), name.Text) << "level " << name.Level;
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
        const char *Name;
        void (*Call)(char *Scratch);
    };
    const Service services[] = {
        {"QX_LogTest", [](char *) { (void)QX_LogTest(62, 4, 1, "f"); }},
        {"LogFn", [](char *) { QX_LogGetImplItem(62)->LogFn("t", 4, "%m %s\n", "x"); }},
        {"QX_FlexLogSetFormatData", [](char *) { (void)QX_FlexLogSetFormatData("%s\n", "x"); }},
        {"QX_FlexLogSetFormatData declining", [](char *) { (void)QX_FlexLogSetFormatData(""); }},
        {"QX_FlexLogGetFormatBuff", [](char *) { (void)QX_FlexLogGetFormatBuff(); }},
        {"QX_FlexLogDataReset", [](char *) { QX_FlexLogDataReset(); }},
        {"QX_ThreadGetName failing", [](char *Scratch) { (void)QX_ThreadGetName(Scratch, 4); }},
    };
    for (const Service &service : services) {
        errno = 42;
        service.Call(name);
        EXPECT_EQ(errno, 42) << service.Name;
    }
}

TEST(LogSink, StderrGetsTaggedLines)
{
    (void)fflush(stderr);
    int saved = dup(STDERR_FILENO);
    FILE *file = tmpfile();
    ASSERT_NE(file, nullptr);
    dup2(fileno(file), STDERR_FILENO);
    QX_AgentLogUseStderr();
    Item().LogFn("cpe-agent", QX_LOG_LEVEL_ERROR, "<%s%s> apn %s\n", "ERR:", "LTE", "a\nb");
    Item().LogFn("cpe-agent", QX_LOG_LEVEL_ERROR, "no newline");
    dup2(saved, STDERR_FILENO);
    close(saved);

    rewind(file);
    char text[256] = {};
    size_t got = fread(text, 1, sizeof(text) - 1, file);
    (void)fclose(file);
    EXPECT_EQ(std::string(text, got), "cpe-agent: <ERR:LTE> apn a\\nb\ncpe-agent: no newline\n");
}

TEST(LogSink, CallbackIsRequired)
{
    EXPECT_EQ(QX_AgentLogUseCallback(nullptr, nullptr), -QX_EINVAL);
}

} // namespace
