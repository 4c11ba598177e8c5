// Modem detection: the GobiNet driver's PDN mode from its module parameters,
// and the TM22 module from the output of lsusb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "fakeSequence.h"

namespace qx::lte::test {
namespace {

// Runs the two modem checks of the module against scripted inputs: sysfs parameter files for the
// GobiNet mode and a command's output for the TM22. Each table row holds the input together with
// the expected answer, the statements logged and, for the files, the handles to be closed. The
// tests load a row into the fake agent core, call the check once and compare the records it left.
// The fake core is shared by all tests, so it is reset before each case.
constexpr char kQcrmcallMode[] = "/sys/module/GobiNet/parameters/qcrmcall_mode";
constexpr char kQmapMode[] = "/sys/module/GobiNet/parameters/qmap_mode";

struct GobiNetCase {
    const char *name;
    // A path that is not listed here does not exist for the module, so opening it fails without an
    // entry in openFails.
    std::map<std::string, std::string> files;
    std::map<std::string, QX_ERR_T> openFails;
    std::map<std::string, QX_LEN_ERR_T> readFails;
    QXCTRL_LTE_TYPE mode;
    // It is empty in every row without a mode, even where an open or a read fails: only a
    // recognized mode is logged.
    std::vector<Statement> statements;
    std::vector<std::string> opened; // in order
    size_t handles;                  // opened, and so to be closed
};

void PrintTo(const GobiNetCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// The table below copies these two lists while it is being initialized, so they have to be defined
// before it.
const std::vector<std::string> kBothFiles = {kQcrmcallMode, kQmapMode};
// A first file that cannot be opened or read ends the detection there. One that is merely empty or
// holds no digit does not, and the second file is still opened.
const std::vector<std::string> kFirstFile = {kQcrmcallMode};

// Only two pairs give a mode: 0 with 6 is multi-PDN and 1 with 0 is single-PDN. One byte of each
// file decides, so "1\n" reads as 1 and "60" as 6. The handle counts show that a file is closed
// even when its read fails, and that the first is closed when the second is missing.
const GobiNetCase kGobiNetCases[] = {
    {"MultiPdn",
     {{kQcrmcallMode, "0"}, {kQmapMode, "6"}},
     {},
     {},
     QXCTRL_LTE_TYPE_MULTI_PDN,
     {gobiNetMultiPdn()},
     kBothFiles,
     2},
    {"SinglePdn",
     {{kQcrmcallMode, "1"}, {kQmapMode, "0"}},
     {},
     {},
     QXCTRL_LTE_TYPE_SINGLE_PDN,
     {gobiNetSinglePdn()},
     kBothFiles,
     2},
    {"SysfsLinesReadByFirstByte",
     {{kQcrmcallMode, "1\n"}, {kQmapMode, "0\n"}},
     {},
     {},
     QXCTRL_LTE_TYPE_SINGLE_PDN,
     {gobiNetSinglePdn()},
     kBothFiles,
     2},
    {"SixtyReadsAsSix",
     {{kQcrmcallMode, "0"}, {kQmapMode, "60"}},
     {},
     {},
     QXCTRL_LTE_TYPE_MULTI_PDN,
     {gobiNetMultiPdn()},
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
    void SetUp() override
    {
        fake::reset();
    }
};

TEST_P(GobiNetMode, FollowsTheDriverParameters)
{
    const GobiNetCase &c = GetParam();
    fake::core().files = c.files;
    fake::core().openFails = c.openFails;
    fake::core().readFails = c.readFails;

    EXPECT_EQ(QXCtrl_LteGetGobiNetMode(), c.mode);

    EXPECT_EQ(recordedStatements(), c.statements);
    // Failed attempts are listed too: without the driver the first path appears here although no
    // handle was given out.
    EXPECT_EQ(fake::core().opened, c.opened);
    // The count alone would not notice one handle closed twice and another left open, so the next
    // check has to go with it.
    EXPECT_EQ(fake::core().closed.size(), c.handles) << "each opened handle closed once, no other";
    EXPECT_TRUE(fake::core().openFds.empty()) << "a handle was left open";
}

INSTANTIATE_TEST_SUITE_P(Detection, GobiNetMode, testing::ValuesIn(kGobiNetCases),
                         [](const testing::TestParamInfo<GobiNetCase> &Info) { return Info.param.name; });

struct Tm22Case {
    const char *name;
    std::string output;
    bool commandRuns;
    // The errno that the command leaves behind; a failed run must log it together with the output.
    int errorNumber;
    BOOL isTM22;
    std::vector<Statement> statements;
};

void PrintTo(const Tm22Case &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// The ID is compared byte by byte, so 1782:000C is not a match. A failed command answers FALSE
// even if its output contains the right ID.
const Tm22Case kTm22Cases[] = {
    {"Tm22Attached", kTm22Lsusb, true, 0, TRUE, {}},
    {"IdMatchedCaseSensitively", "Bus 002 Device 004: ID 1782:000C Spreadtrum\n", true, 0, FALSE, {}},
    {"OtherDevicesOnly", kOtherLsusb, true, 0, FALSE, {}},
    {"NoOutput", "", true, 0, FALSE, {}},
    {"CommandFails", "lsusb: not found", false, ENOENT, FALSE, {lsusbFailed("lsusb: not found", ENOENT)}},
    // Output left behind by a failed run is not looked at.
    {"FailedRunIgnoresItsOutput", kTm22Lsusb, false, ETIMEDOUT, FALSE, {lsusbFailed(kTm22Lsusb, ETIMEDOUT)}},
};

class Tm22Check : public testing::TestWithParam<Tm22Case> {
  protected:
    void SetUp() override
    {
        fake::reset();
    }
};

TEST_P(Tm22Check, LooksForTheUsbIdInLsusbOutput)
{
    const Tm22Case &c = GetParam();
    size_t bufferSize = 0;
    bool bufferCleared = false;
    // The lambda writes to locals of this test by reference, so it may only be called while the
    // test body runs.
    fake::core().execResult = [&](const char *, char *out, size_t size) {
        bufferSize = size;
        // This has to look at the buffer before the output is written into it. It checks that the
        // module hands over zeroed memory, which leaves no old text to search when a command
        // writes nothing.
        bufferCleared = std::all_of(out, out + size, [](char byte) { return byte == 0; });
        (void)snprintf(out, size, "%s", c.output.c_str());
        // It is set after snprintf, which may itself change errno, so that the module finds the
        // value of the row.
        errno = c.errorNumber;
        return c.commandRuns ? 1 : 0;
    };

    EXPECT_EQ(QXCtrl_LteModuleCheckIsTM22(), c.isTM22);

    EXPECT_EQ(fake::core().commands, std::vector<std::string>{"lsusb"});
    EXPECT_EQ(bufferSize, 1024U);
    EXPECT_TRUE(bufferCleared);
    EXPECT_EQ(recordedStatements(), c.statements);
}

INSTANTIATE_TEST_SUITE_P(Detection, Tm22Check, testing::ValuesIn(kTm22Cases),
                         [](const testing::TestParamInfo<Tm22Case> &Info) { return Info.param.name; });

// Modules can be swapped while the agent runs: every check asks lsusb anew.
TEST(Tm22CheckRepeats, RunsTheCommandOnEveryCall)
{
    // This test has no fixture to reset the fake core, and the command list at the end must hold
    // its own two runs only.
    fake::reset();
    scriptLsusb(kTm22Lsusb);
    EXPECT_EQ(QXCtrl_LteModuleCheckIsTM22(), TRUE);
    scriptLsusb(kOtherLsusb);
    // A remembered answer from the first check would still be TRUE here, and lsusb would be listed
    // only once.
    EXPECT_EQ(QXCtrl_LteModuleCheckIsTM22(), FALSE);
    EXPECT_EQ(fake::core().commands, (std::vector<std::string>{"lsusb", "lsusb"}));
}

} // namespace
} // namespace qx::lte::test
