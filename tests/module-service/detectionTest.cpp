// Modem detection: the GobiNet driver's PDN mode from its module parameters,
// and the TM22 module from the output of lsusb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "fakeSequence.h"

namespace qx::lte::test {
namespace {

// The driver's two parameters are read in this order, and the second file is opened only once the
// first has been opened and read.
constexpr char kQcrmcallMode[] = "/sys/module/GobiNet/parameters/qcrmcall_mode";
constexpr char kQmapMode[] = "/sys/module/GobiNet/parameters/qmap_mode";

struct GobiNetCase {
    const char *Name;
    // Path to content; a path that is not listed acts as a missing file.
    std::map<std::string, std::string> Files;
    // Path to the negative error that opening it returns, even though the file has content in
    // Files.
    std::map<std::string, QX_ERR_T> OpenFails;
    std::map<std::string, QX_LEN_ERR_T> ReadFails;
    QXCTRL_LTE_TYPE Mode;
    // Empty when nothing may be logged; the rows expect a statement only when a mode is
    // recognized.
    std::vector<Statement> Statements;
    std::vector<std::string> Opened; // in order
    size_t Handles;                  // opened, and so to be closed
};

void PrintTo(const GobiNetCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// Opened records attempts, not successes. When the driver is absent the first path is still
// listed, yet there are 0 handles to close.
const std::vector<std::string> kBothFiles = {kQcrmcallMode, kQmapMode};
const std::vector<std::string> kFirstFile = {kQcrmcallMode};

// Only two pairs of first bytes give a mode: 0 with 6 is multi-PDN and 1 with 0 is single-PDN.
// Every other pair, an empty file or an error gives NONE. Since only the first byte counts, "60"
// reads as 6 and "1\n" as 1. A failed read still leaves a handle to close, hence 1 for
// FirstReadFails and 2 for SecondReadFails.
const GobiNetCase kGobiNetCases[] = {
    {"MultiPdn",
     {{kQcrmcallMode, "0"}, {kQmapMode, "6"}},
     {},
     {},
     QXCTRL_LTE_TYPE_MULTI_PDN,
     {GobiNetMultiPdn()},
     kBothFiles,
     2},
    {"SinglePdn",
     {{kQcrmcallMode, "1"}, {kQmapMode, "0"}},
     {},
     {},
     QXCTRL_LTE_TYPE_SINGLE_PDN,
     {GobiNetSinglePdn()},
     kBothFiles,
     2},
    {"SysfsLinesReadByFirstByte",
     {{kQcrmcallMode, "1\n"}, {kQmapMode, "0\n"}},
     {},
     {},
     QXCTRL_LTE_TYPE_SINGLE_PDN,
     {GobiNetSinglePdn()},
     kBothFiles,
     2},
    {"SixtyReadsAsSix",
     {{kQcrmcallMode, "0"}, {kQmapMode, "60"}},
     {},
     {},
     QXCTRL_LTE_TYPE_MULTI_PDN,
     {GobiNetMultiPdn()},
     kBothFiles,
     2},
    {"OtherPairOneSix", {{kQcrmcallMode, "1"}, {kQmapMode, "6"}}, {}, {}, QXCTRL_LTE_TYPE_NONE, {}, kBothFiles, 2},
    {"OtherPairZeroZero", {{kQcrmcallMode, "0"}, {kQmapMode, "0"}}, {}, {}, QXCTRL_LTE_TYPE_NONE, {}, kBothFiles, 2},
    {"NotADigit", {{kQcrmcallMode, "Y"}, {kQmapMode, "0"}}, {}, {}, QXCTRL_LTE_TYPE_NONE, {}, kBothFiles, 2},
    {"EmptyFile", {{kQcrmcallMode, ""}, {kQmapMode, "6"}}, {}, {}, QXCTRL_LTE_TYPE_NONE, {}, kBothFiles, 2},
    {"NoDriver", {}, {}, {}, QXCTRL_LTE_TYPE_NONE, {}, kFirstFile, 0},
    {"SecondFileMissing", {{kQcrmcallMode, "1"}}, {}, {}, QXCTRL_LTE_TYPE_NONE, {}, kBothFiles, 1},
    {"FirstOpenFails",
     {{kQcrmcallMode, "1"}, {kQmapMode, "0"}},
     {{kQcrmcallMode, -EACCES}},
     {},
     QXCTRL_LTE_TYPE_NONE,
     {},
     kFirstFile,
     0},
    {"FirstReadFails",
     {{kQcrmcallMode, "1"}, {kQmapMode, "0"}},
     {},
     {{kQcrmcallMode, -EIO}},
     QXCTRL_LTE_TYPE_NONE,
     {},
     kFirstFile,
     1},
    {"SecondReadFails",
     {{kQcrmcallMode, "0"}, {kQmapMode, "6"}},
     {},
     {{kQmapMode, -EIO}},
     QXCTRL_LTE_TYPE_NONE,
     {},
     kBothFiles,
     2},
};

class GobiNetMode : public testing::TestWithParam<GobiNetCase> {
  protected:
    // The fake core is shared by all tests, so files, failures and handles left by an earlier row
    // must go before this one is scripted.
    void SetUp() override
    {
        fake::Reset();
    }
};

TEST_P(GobiNetMode, FollowsTheDriverParameters)
{
    const GobiNetCase &c = GetParam();
    fake::Core().Files = c.Files;
    fake::Core().OpenFails = c.OpenFails;
    fake::Core().ReadFails = c.ReadFails;

    EXPECT_EQ(QXCtrl_LteGetGobiNetMode(), c.Mode);

    EXPECT_EQ(RecordedStatements(), c.Statements);
    EXPECT_EQ(fake::Core().Opened, c.Opened);
    // The count alone could hide one handle closed twice and another forgotten; together with the
    // empty OpenFds below it shows that each was closed.
    EXPECT_EQ(fake::Core().Closed.size(), c.Handles) << "each opened handle closed once, no other";
    EXPECT_TRUE(fake::Core().OpenFds.empty()) << "a handle was left open";
}

INSTANTIATE_TEST_SUITE_P(Detection, GobiNetMode, testing::ValuesIn(kGobiNetCases),
                         [](const testing::TestParamInfo<GobiNetCase> &Info) { return Info.param.Name; });

// Output is written to the buffer even when CommandRuns is false, so a row can tell whether a
// failed run's text is wrongly used.
struct Tm22Case {
    const char *Name;
    std::string Output;
    bool CommandRuns;
    int Errno;
    BOOL IsTM22;
    std::vector<Statement> Statements;
};

void PrintTo(const Tm22Case &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// A listing counts only if the command ran: the same TM22 text gives TRUE after a good run and
// FALSE after a timeout. Failures are logged with both the output and the errno value, while a run
// that finds no module logs nothing.
const Tm22Case kTm22Cases[] = {
    {"Tm22Attached", kTm22Lsusb, true, 0, TRUE, {}},
    {"IdMatchedCaseSensitively", "Bus 002 Device 004: ID 1782:000C Spreadtrum\n", true, 0, FALSE, {}},
    {"OtherDevicesOnly", kOtherLsusb, true, 0, FALSE, {}},
    {"NoOutput", "", true, 0, FALSE, {}},
    {"CommandFails", "lsusb: not found", false, ENOENT, FALSE, {LsusbFailed("lsusb: not found", ENOENT)}},
    // Output left behind by a failed run is not looked at.
    {"FailedRunIgnoresItsOutput", kTm22Lsusb, false, ETIMEDOUT, FALSE, {LsusbFailed(kTm22Lsusb, ETIMEDOUT)}},
};

class Tm22Check : public testing::TestWithParam<Tm22Case> {
  protected:
    void SetUp() override
    {
        fake::Reset();
    }
};

TEST_P(Tm22Check, LooksForTheUsbIdInLsusbOutput)
{
    const Tm22Case &c = GetParam();
    // The hook below captures these by reference, so it may be called only while this test body is
    // running.
    size_t bufferSize = 0;
    bool bufferCleared = false;
    fake::Core().ExecResult = [&](const char *, char *Out, size_t Size) {
        bufferSize = Size;
        // Has to look at the buffer before the output is written. It covers all Size bytes, so
        // clearing just the first one would not pass.
        bufferCleared = std::all_of(Out, Out + Size, [](char Byte) { return Byte == 0; });
        (void)snprintf(Out, Size, "%s", c.Output.c_str());
        // Set after snprintf, which may itself change errno; the failure statement is expected to
        // carry exactly this value.
        errno = c.Errno;
        return c.CommandRuns ? 1 : 0;
    };

    EXPECT_EQ(QXCtrl_LteModuleCheckIsTM22(), c.IsTM22);

    EXPECT_EQ(fake::Core().Commands, std::vector<std::string>{"lsusb"});
    // Fixes the capacity offered to the command: up to 1023 characters of output plus the
    // terminating zero.
    EXPECT_EQ(bufferSize, 1024U);
    EXPECT_TRUE(bufferCleared);
    EXPECT_EQ(RecordedStatements(), c.Statements);
}

INSTANTIATE_TEST_SUITE_P(Detection, Tm22Check, testing::ValuesIn(kTm22Cases),
                         [](const testing::TestParamInfo<Tm22Case> &Info) { return Info.param.Name; });

// Modules can be swapped while the agent runs: every check asks lsusb anew.
TEST(Tm22CheckRepeats, RunsTheCommandOnEveryCall)
{
    // A plain TEST has no fixture to reset the shared fake, so it does this itself.
    fake::Reset();
    ScriptLsusb(kTm22Lsusb);
    EXPECT_EQ(QXCtrl_LteModuleCheckIsTM22(), TRUE);
    // The output changes without a reset in between, so Commands keeps both runs. A cached first
    // answer would show up twice: as TRUE on the second check and as a single command in the list.
    ScriptLsusb(kOtherLsusb);
    EXPECT_EQ(QXCtrl_LteModuleCheckIsTM22(), FALSE);
    EXPECT_EQ(fake::Core().Commands, (std::vector<std::string>{"lsusb", "lsusb"}));
}

} // namespace
} // namespace qx::lte::test
