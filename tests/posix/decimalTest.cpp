// The one decimal reader: what text it takes, and its bounds on value and
// length at their edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "qxPosix/Decimal.h"
#include "qxPosix/Proc.h"

namespace qx::posix::test {
namespace {

// Feeds tables of texts to parseDecimal and pidFromText, which refuse a text in different ways:
// the first returns nullopt, the second 0. Each table row becomes a test of its own, named after
// the row, so a failure points at its text. Passing kAll as the maximum leaves the range of
// uint64_t as the only bound on the value.
constexpr uint64_t kAll = std::numeric_limits<uint64_t>::max();

// The name becomes part of the gtest test name, so it must be unique in its table and hold only
// letters, digits and underscores. A value of nullopt means the text is refused.
struct DecimalCase {
    const char *name;
    std::string_view text;
    uint64_t max;
    size_t maxDigits;
    std::optional<uint64_t> value;
};

// The digit limit counts leading zeros: 000001 has six digits and fails a limit of 5, although its
// value is 1. 18446744073709551616 is one more than kAll and would wrap to 0 in unchecked
// arithmetic. NulInside gives its length, 3, because a view made from a plain literal would end at
// the NUL; the literal is split so that the 2 is not read as part of the octal escape.
const DecimalCase kDecimalCases[] = {
    {"Zero", "0", 10, kAnyDigitCount, 0},
    {"AtTheMax", "65535", 65535, kAnyDigitCount, 65535},
    {"OneOverTheMax", "65536", 65535, kAnyDigitCount, std::nullopt},
    {"LeadingZeros", "007", 10, kAnyDigitCount, 7},
    {"ManyLeadingZerosBeyondTwentyDigits", "0000000000000000000000042", kAll, kAnyDigitCount, 42},
    {"LargestUnsigned", "18446744073709551615", kAll, kAnyDigitCount, kAll},
    {"PastTheLargestUnsigned", "18446744073709551616", kAll, kAnyDigitCount, std::nullopt},
    {"FarPastTheLargestUnsigned", "99999999999999999999999", kAll, kAnyDigitCount, std::nullopt},
    {"AtTheDigitLimit", "99999", kAll, 5, 99999},
    {"LeadingZeroPastTheDigitLimit", "000001", kAll, 5, std::nullopt},
    {"Empty", "", kAll, kAnyDigitCount, std::nullopt},
    {"Minus", "-1", kAll, kAnyDigitCount, std::nullopt},
    {"Plus", "+1", kAll, kAnyDigitCount, std::nullopt},
    {"LeadingBlank", " 1", kAll, kAnyDigitCount, std::nullopt},
    {"TrailingBlank", "1 ", kAll, kAnyDigitCount, std::nullopt},
    {"TrailingNewline", "1\n", kAll, kAnyDigitCount, std::nullopt},
    {"Hex", "0x10", kAll, kAnyDigitCount, std::nullopt},
    {"LetterInside", "1a2", kAll, kAnyDigitCount, std::nullopt},
    {"NulInside",
     std::string_view("1\0"
                      "2",
                      3),
     kAll, kAnyDigitCount, std::nullopt},
    {"NonAsciiDigitByte", "1\xd9\xa1", kAll, kAnyDigitCount, std::nullopt},
};

class DecimalTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTest, TakesDigitsWithinItsBoundsOnly)
{
    const DecimalCase &c = GetParam();
    EXPECT_EQ(parseDecimal(c.text, c.max, c.maxDigits), c.value);
}

INSTANTIATE_TEST_SUITE_P(Texts, DecimalTest, ::testing::ValuesIn(kDecimalCases),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

// A view into a longer buffer is read to its own end only.
TEST(DecimalView, StopsAtTheEndOfTheView)
{
    // The slash follows the four digits in memory, so a reader that ran on past the view would
    // meet it and refuse the text.
    std::string_view line = "1234/cmdline";
    EXPECT_EQ(parseDecimal(line.substr(0, 4), kAll), 1234u);
}

struct PidCase {
    const char *name;
    std::string_view text;
    pid_t pid;
};

// The bound is on the value, not the length: 0999999999 has ten characters and is taken, while
// 1000000000 is refused although it would fit a 32-bit pid_t.
const PidCase kPidCases[] = {
    {"Plain", "4321", 4321},
    {"NineDigits", "999999999", 999999999},
    {"NineDigitsAfterLeadingZeros", "0999999999", 999999999},
    {"TenDigits", "1000000000", 0},
    {"NotANumber", "self", 0},
    {"Empty", "", 0},
    {"Negative", "-1", 0},
};

class PidTest : public ::testing::TestWithParam<PidCase> {};

TEST_P(PidTest, IsZeroForAnythingButAPid)
{
    EXPECT_EQ(pidFromText(GetParam().text), GetParam().pid);
}

INSTANTIATE_TEST_SUITE_P(Texts, PidTest, ::testing::ValuesIn(kPidCases),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

} // namespace
} // namespace qx::posix::test
