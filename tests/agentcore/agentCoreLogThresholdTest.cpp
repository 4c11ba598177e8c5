// Which lines QX_LogTest lets through, per module threshold.
#include <gtest/gtest.h>

#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

namespace {

// Thresholds outlive a test, so each one hands the default on to the next.
class LogThreshold : public ::testing::Test {
  protected:
    void TearDown() override
    {
        // Setting all modules also forgets single modules' thresholds, so one call undoes whatever
        // a test set, even when an ASSERT ended it early.
        QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_AGENT_LOG_THRESHOLD_DEFAULT);
    }

    // The levels 1..4 that pass for the module, as a string like "..34".
    static std::string passing(uint32_t moduleId)
    {
        std::string seen;
        // Relies on the level constants being consecutive from 1 to 4: the character at index
        // level - 1 is the level's digit if it passes, else a dot.
        for (uint32_t level = QX_LOG_LEVEL_INFO; level <= QX_LOG_LEVEL_ERROR; ++level) {
            bool direct = QX_LogTest(moduleId, level, QX_LOG_LINE_DIRECT, "f") != 0;
            bool dump = QX_LogTest(moduleId, level, QX_LOG_LINE_DUMP, "f") != 0;
            EXPECT_EQ(direct, dump) << "the dump follows the direct line, level " << level;
            seen += direct ? static_cast<char>('0' + level) : '.';
        }
        return seen;
    }
};

TEST_F(LogThreshold, DefaultPrintsNoticeAndAbove)
{
    EXPECT_EQ(passing(62), ".234");
    EXPECT_EQ(passing(1), ".234");
}

TEST_F(LogThreshold, EachThresholdLetsThroughItsLevelAndAbove)
{
    struct Case {
        uint32_t threshold;
        const char *passing;
    };
    // Threshold 0 and info give the same result, as info is the lowest level.
    const Case cases[] = {
        {0, "1234"},
        {QX_LOG_LEVEL_INFO, "1234"},
        {QX_LOG_LEVEL_NOTICE, ".234"},
        {QX_LOG_LEVEL_WARNING, "..34"},
        {QX_LOG_LEVEL_ERROR, "...4"},
        {QX_AGENT_LOG_THRESHOLD_OFF, "...."},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(QX_AgentLogSetThreshold(62, c.threshold), 0);
        EXPECT_EQ(passing(62), c.passing) << "threshold " << c.threshold;
    }
    // Needs the loop's last case, which left module 62 at off. Level 9 lies above off's own value,
    // 5, so a plain "level at or above threshold" comparison would let it through.
    EXPECT_EQ(QX_LogTest(62, 9, QX_LOG_LINE_DIRECT, "f"), 0) << "off means no line at all";
}

TEST_F(LogThreshold, ModulesAreSetApartAndAllModulesResetsThem)
{
    ASSERT_EQ(QX_AgentLogSetThreshold(62, QX_LOG_LEVEL_ERROR), 0);
    EXPECT_EQ(passing(62), "...4");
    EXPECT_EQ(passing(63), ".234") << "other modules keep the common threshold";

    // Module 62 was at error, so seeing info pass below shows that its own setting is gone, not
    // merely that the common one changed.
    ASSERT_EQ(QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_LOG_LEVEL_INFO), 0);
    EXPECT_EQ(passing(62), "1234") << "forgets the single module's threshold";
    EXPECT_EQ(passing(63), "1234");
}

// More modules than the agent core keeps in its table of atomics: each keeps
// its own threshold, and setting every module forgets them all.
TEST_F(LogThreshold, ManyModulesKeepTheirOwnAndAllModulesResetsEveryOne)
{
    constexpr uint32_t kModules = 150;
    const char *const passingAt[] = {"1234", "1234", ".234", "..34", "...4", "...."}; // by threshold
    // Off is 5, so this is modulo 6, and as 7 % 6 is 1, neighbouring modules step through the six
    // thresholds in turn: 1001 gives 7007 % 6 = 5 (off), 1002 gives 0, 1003 gives 1.
    auto thresholdOf = [](uint32_t module) { return (module * 7) % (QX_AGENT_LOG_THRESHOLD_OFF + 1); };
    for (int pass = 0; pass < 2; ++pass) { // the second time over the slots the first pass claimed
        for (uint32_t module = 1000; module < 1000 + kModules; ++module) {
            ASSERT_EQ(QX_AgentLogSetThreshold(module, thresholdOf(module)), 0);
        }
        ASSERT_EQ(QX_AgentLogSetThreshold(1000, QX_LOG_LEVEL_ERROR), 0) << "a second setting replaces the first";
        for (uint32_t module = 1000; module < 1000 + kModules; ++module) {
            EXPECT_EQ(passing(module), module == 1000 ? "...4" : passingAt[thresholdOf(module)]) << "module " << module;
        }
        // Outside the range set above, so it shows the common threshold even with 150 modules
        // holding their own.
        EXPECT_EQ(passing(5000), ".234") << "a module never set";
        ASSERT_EQ(QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_LOG_LEVEL_WARNING), 0);
        for (uint32_t module = 1000; module < 1000 + kModules; ++module) {
            EXPECT_EQ(passing(module), "..34") << "module " << module;
        }
        // The second pass needs this: module 5000 would otherwise still show "..34" from the
        // warning threshold.
        ASSERT_EQ(QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_AGENT_LOG_THRESHOLD_DEFAULT), 0);
    }
}

TEST_F(LogThreshold, RefusesThresholdsAboveOff)
{
    // Off is the highest value accepted; one more is refused with an error and leaves the module
    // at its default.
    EXPECT_EQ(QX_AgentLogSetThreshold(62, QX_AGENT_LOG_THRESHOLD_OFF + 1), -QX_EINVAL);
    EXPECT_EQ(passing(62), ".234") << "nothing changed";
}

} // namespace
