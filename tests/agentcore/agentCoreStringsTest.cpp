// Memory, formatting and safe-string services.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "quorvexIo.h"

namespace {

// A null block ends the test before it is read, and the first byte that is not zero ends it as
// well, so a bad block gives one failure and not up to 4096.
TEST(AgentMemory, BlockIsZeroFilled)
{
    auto *block = static_cast<unsigned char *>(QX_AgentMemZeroAlloc(4096));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < 4096; ++i) {
        ASSERT_EQ(block[i], 0) << "at byte " << i;
    }
    QX_AgentMemFree(block);
}

// The function answers the length the whole text needs, without the terminator, whatever the size
// given. A caller detects truncation by needed >= size: 19 characters fit in 20 bytes, while 19
// bytes are one too few.
TEST(SNPrintf, ReturnsNeededLengthAtTheOverflowEdges)
{
    const std::string text = "/proc/12345/cmdline"; // 19 characters
    struct Case {
        size_t size;
        bool fits;
    };
    for (const Case &c : {Case{32, true}, Case{20, true}, Case{19, false}, Case{1, false}}) {
        char buf[32];
        // With no zero byte beforehand, a missing terminator shows: strnlen below would then run
        // on to c.size.
        memset(buf, 'x', sizeof(buf));
        size_t needed = QX_SNPrintf(buf, c.size, "/proc/%d/cmdline", 12345);
        EXPECT_EQ(needed, text.size()) << "size " << c.size;
        EXPECT_EQ(needed < c.size, c.fits) << "size " << c.size;
        if (c.fits) {
            EXPECT_STREQ(buf, text.c_str());
        }
        // Truncated output is still terminated within the size: size 19 leaves 18 characters and
        // size 1 leaves only the terminator.
        EXPECT_EQ(strnlen(buf, c.size), c.size > text.size() ? text.size() : c.size - 1) << "terminated in size";
    }
    // A null buffer with size 0 is a pure length query.
    EXPECT_EQ(QX_SNPrintf(nullptr, 0, "%s", "abc"), 3u);
}

TEST(SNPrintf, EncodingErrorReadsAsOverflowWithEmptyBuffer)
{
    // A wide character that the C locale cannot encode makes vsnprintf fail.
    const wchar_t unencodable[] = {static_cast<wchar_t>(0x4E2D), 0};
    char buf[16] = "previous";
    // The size itself is returned, here 16, so the usual needed < size test fails as it does for
    // an overflow, and the old contents are not left to be taken for output.
    EXPECT_EQ(QX_SNPrintf(buf, sizeof(buf), "%ls", unencodable), sizeof(buf));
    EXPECT_STREQ(buf, "");
}

// A result of dstSize or more means the copy was not made. Otherwise it is the length copied.
struct CopyCase {
    const char *name;
    size_t dstSize;
    const char *src;
    size_t result;
    const char *dst; // destination afterwards
};

class SafeStrCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(SafeStrCopy, CopiesWholeOrLeavesDestinationEmpty)
{
    const CopyCase &c = GetParam();
    // The array is larger than most sizes passed in, so bytes beyond dstSize can be inspected
    // without reading outside it.
    char dst[16];
    strcpy(dst, "old contents");
    EXPECT_EQ(QX_SafeStrCopy(dst, c.dstSize, c.src), c.result);
    EXPECT_STREQ(dst, c.dst);
    // A refused copy may change byte 0 only, so the old text must still stand from byte 1. Size 0
    // is left out because there even byte 0 stays as it was.
    if (c.result >= c.dstSize && c.dstSize > 0) {
        EXPECT_STREQ(dst + 1, "ld contents") << "no part of the source behind the terminator";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeStrCopy,
                         ::testing::Values(CopyCase{"Fits", 16, "apn", 3, "apn"},
                                           CopyCase{"ExactFit", 4, "apn", 3, "apn"},
                                           CopyCase{"OneTooLong", 3, "apn", 3, ""},
                                           CopyCase{"MuchTooLong", 4, "internet.example", 16, ""},
                                           CopyCase{"EmptySource", 1, "", 0, ""},
                                           // Size 0: nothing may be written at all.
                                           CopyCase{"ZeroSize", 0, "apn", 3, "old contents"},
                                           CopyCase{"NullSourceIsOverflow", 8, nullptr, 8, ""}),
                         [](const auto &Info) { return std::string(Info.param.name); });

struct CompareCase {
    const char *s1;
    const char *s2;
    size_t bound;
    bool same;
};

TEST(SafeStrCmp, AgreesOverAtMostBoundBytes)
{
    // The constant lteEnable has 9 characters, so a bound of 10 takes in its terminator and tells
    // it from lteEnableX. Null equals null but differs from an empty string.
    const CompareCase cases[] = {
        {".", ".", 2, true},
        {"..", "..", 2, true},
        {"123", ".", 2, false},
        {"..x", "..", 2, true},               // only two bytes are looked at
        {"lteEnable", "lteEnable", 10, true}, // the constant's size, terminator included
        {"lteEnableX", "lteEnable", 10, false},
        {"lteEnab", "lteEnable", 10, false},
        {"abc", "abd", 2, true},
        {"abc", "abd", 3, false},
        {"", "", 0, true},
        {nullptr, nullptr, 4, true},
        {nullptr, "", 4, false},
        {"", nullptr, 4, false},
    };
    for (const CompareCase &c : cases) {
        // Null is replaced before printing, since streaming a null char pointer is undefined.
        EXPECT_EQ(QX_SafeStrCmp(c.s1, c.s2, c.bound) == 0, c.same)
            << (c.s1 ? c.s1 : "(null)") << " vs " << (c.s2 ? c.s2 : "(null)") << " over " << c.bound;
    }
}

// Ordered as strncmp orders them: by the first differing bytes as unsigned
// char, a shorter string before its extensions; a missing one first.
TEST(SafeStrCmp, OrdersAsStrncmp)
{
    // The byte 0xe4 is 228 as unsigned char and sorts after a, which is 97. As signed char it
    // would be negative and sort before it.
    const CompareCase cases[] = {
        {"abc", "abd", 3, false}, {"abd", "abc", 3, false}, {"ab", "abc", 3, false},
        {"\xe4", "a", 2, false},  {"a", "\xe4", 2, false},  {"same", "same", 5, true},
    };
    // strncmp promises only the sign of its result, so both values are reduced to -1, 0 or 1
    // before they are compared.
    auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (const CompareCase &c : cases) {
        EXPECT_EQ(sign(QX_SafeStrCmp(c.s1, c.s2, c.bound)), sign(strncmp(c.s1, c.s2, c.bound)))
            << c.s1 << " vs " << c.s2;
    }
    // Null is checked apart from the table because strncmp must not be given one.
    EXPECT_LT(QX_SafeStrCmp(nullptr, "", 4), 0);
    EXPECT_GT(QX_SafeStrCmp("", nullptr, 4), 0);
}

} // namespace
