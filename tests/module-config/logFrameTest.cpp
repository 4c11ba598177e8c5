// The logging frame, driven through real statements of the module: the line
// it prints, the flex-log record, dump and reset of error statements, what a
// disabled line or a missing log function changes, and the thread tag.
#include <json-c/json.h>

#include <climits>
#include <cstring>
#include <functional>
#include <thread>

#include "moduleTestSupport.h"

namespace {

using namespace qx::lte::test;

// One real statement of the module, triggered by an operation that also
// checks its own result (no statement may change it).
struct Trigger {
    const char *name;
    uint32_t level;
    const char *levelName; // as the fake agent core names the level
    const char *function;
    const char *messageFormat;
    const char *message; // the message as printed
    std::function<void()> run;
};

void runNullMessageIntake()
{
    QXCTRL_LTE_CONF conf = sentinelConf();
    EXPECT_EQ(QXCtrl_LtePbToConf(nullptr, &conf), kInvalid);
}

void runStoreOfNoneType()
{
    QXCTRL_LTE_CONF conf = singlePdn(TRUE, "cmnet");
    conf.LteType = QXCTRL_LTE_TYPE_NONE;
    json_object *layer3 = json_object_new_object();
    EXPECT_EQ(QXCtrl_LteConfToJson(&conf, layer3), kInvalid);
    json_object_put(layer3);
}

void runRestoreWithoutCarrier()
{
    QXCTRL_LTE_SINGLE_PDN_CONF conf = sentinelConf().SinglePdnConf;
    json_object *layer3 = json_tokener_parse(R"({"lteEnable":true})");
    EXPECT_EQ(QXCtrl_LteSinglePdnJsonToConf(layer3, &conf), 0);
    json_object_put(layer3);
}

void runSinglePdnModeDetection()
{
    fake::core().files["/sys/module/GobiNet/parameters/qcrmcall_mode"] = "1";
    fake::core().files["/sys/module/GobiNet/parameters/qmap_mode"] = "0";
    EXPECT_EQ(QXCtrl_LteGetGobiNetMode(), QXCTRL_LTE_TYPE_SINGLE_PDN);
}

const Trigger kNullMessage = {
    "error without arguments", kLevelError,          "ERR", "QXCtrl_LtePbToConf", "LtePb is NULL.\n",
    "LtePb is NULL.\n",        runNullMessageIntake,
};
const Trigger kStoreFailed = {"error with an argument",
                              kLevelError,
                              "ERR",
                              "QXCtrl_LteConfToJson",
                              "Lte conf to json failed, ret = %d\n",
                              "Lte conf to json failed, ret = -22\n",
                              runStoreOfNoneType};
const Trigger kNoCarrier = {"warning",
                            kLevelWarning,
                            "WARN",
                            "QXCtrl_LteSinglePdnJsonToConf",
                            "Get carrier failed\n",
                            "Get carrier failed\n",
                            runRestoreWithoutCarrier};
const Trigger kSinglePdnMode = {"notice",
                                kLevelNotice,
                                "NOTICE",
                                "QXCtrl_LteGetGobiNetMode",
                                "GobiNet driver is single pdn mode\n",
                                "GobiNet driver is single pdn mode\n",
                                runSinglePdnModeDetection};

// Split by what the statement does after printing: errors may dump and then empty the flex log,
// warnings and notices do neither. These arrays copy the triggers, so they must stay below them in
// the file to be initialized after them.
const Trigger kErrorTriggers[] = {kNullMessage, kStoreFailed};
const Trigger kPlainTriggers[] = {kNoCarrier, kSinglePdnMode};
const Trigger kAllTriggers[] = {kNullMessage, kStoreFailed, kNoCarrier, kSinglePdnMode};

// What the agent core saw when the module asked whether to print a line.
struct LogTestAsk {
    uint32_t moduleId;
    uint32_t level;
    uint32_t selector;
    std::string function;
    size_t linesBefore;
    size_t recordsBefore;
    int resetsBefore;
};

class LogFrame : public ModuleTest {
  protected:
    // Scripts QX_LogTest: the direct line (selector 1) and the dump line
    // (selector 0) each enabled or not; every question is recorded.
    void enableLines(bool direct, bool dump)
    {
        asks_.clear();
        fake::core().logTest = [this, direct, dump](uint32_t moduleId, uint32_t level, uint32_t selector,
                                                    const char *func) {
            const fake::AgentCore &core = fake::core();
            asks_.push_back({moduleId, level, selector, func != nullptr ? func : "<null>", core.lines.size(),
                             core.flexRecords.size(), core.flexResets});
            return (selector == 1 ? direct : dump) ? 1 : 0;
        };
    }

    std::vector<uint32_t> askedSelectors() const
    {
        std::vector<uint32_t> out;
        for (const LogTestAsk &ask : asks_) {
            out.push_back(ask.selector);
        }
        return out;
    }

    std::vector<LogTestAsk> asks_;
};

std::vector<std::string> lineKinds()
{
    std::vector<std::string> out;
    for (const fake::LogLine &line : fake::core().lines) {
        out.push_back(isDumpLine(line) ? "dump" : "direct");
    }
    return out;
}

TEST_F(LogFrame, DirectLineReadsLevelModuleThreadOperationLineAndMessage)
{
    for (const Trigger &trigger : kAllTriggers) {
        SCOPED_TRACE(trigger.name);
        fake::reset();
        trigger.run();

        ASSERT_FALSE(fake::core().lines.empty());
        const fake::LogLine &line = fake::core().lines.front();
        EXPECT_EQ(line.format, std::string(kLinePrefixFormat) + trigger.messageFormat);
        EXPECT_EQ(line.level, trigger.level);
        EXPECT_EQ(line.tag, "qxagent"); // the agent core's tag goes first
        PrintedLine parsed = parseLine(line.text);
        ASSERT_TRUE(parsed.parsed) << line.text;
        EXPECT_GT(parsed.line, 0);
        EXPECT_EQ(line.text, std::string("<") + trigger.levelName + kLteModuleName + ">" + callingThreadTag("qxtest") +
                                 "[" + trigger.function + ":" + std::to_string(parsed.line) + "] " + trigger.message);
    }
}

TEST_F(LogFrame, ErrorStatementPrintsLineThenRecordsThenDumpsThenEmptiesTheFlexLog)
{
    for (const Trigger &trigger : kErrorTriggers) {
        SCOPED_TRACE(trigger.name);
        fake::reset();
        enableLines(true, true);
        trigger.run();

        const fake::AgentCore &core = fake::core();
        ASSERT_EQ(lineKinds(), (std::vector<std::string>{"direct", "dump"}));
        EXPECT_EQ(core.flexRecords, std::vector<std::string>{trigger.message});
        EXPECT_EQ(core.flexResets, 1);
        EXPECT_TRUE(core.flexText.empty());
        ASSERT_FALSE(core.calls.empty());
        EXPECT_EQ(core.calls.back(), "QX_FlexLogDataReset");

        // The direct line is asked and printed before the message is recorded;
        // the dump is asked after it, before the reset.
        ASSERT_EQ(asks_.size(), 2U);
        EXPECT_EQ(asks_[0].selector, 1U);
        EXPECT_EQ(asks_[0].recordsBefore, 0U);
        EXPECT_EQ(asks_[1].selector, 0U);
        EXPECT_EQ(asks_[1].linesBefore, 1U);
        EXPECT_EQ(asks_[1].recordsBefore, 1U);
        EXPECT_EQ(asks_[1].resetsBefore, 0);

        const fake::LogLine &dump = core.lines[1];
        PrintedLine direct = parseLine(core.lines[0].text);
        EXPECT_EQ(dump.level, kLevelError);
        EXPECT_EQ(dump.format, kDumpLineFormat);
        // The dump still holds the message, so it was printed before the reset.
        EXPECT_EQ(dump.text, std::string("<ERR") + kLteModuleName + ">" + callingThreadTag("qxtest") + "[" +
                                 trigger.function + ":" + std::to_string(direct.line) + "] dump flexlog:\n" +
                                 trigger.message);
    }
}

TEST_F(LogFrame, DumpShowsTheTrailOfPlainStatementsSinceTheLastError)
{
    kNoCarrier.run();
    kSinglePdnMode.run();
    EXPECT_EQ(fake::core().flexResets, 0);
    kNullMessage.run();
    kStoreFailed.run();

    std::vector<std::string> dumps;
    for (const fake::LogLine &line : fake::core().lines) {
        if (isDumpLine(line)) {
            dumps.push_back(parseLine(line.text).message);
        }
    }
    EXPECT_EQ(dumps, (std::vector<std::string>{
                         "dump flexlog:\nGet carrier failed\nGobiNet driver is single pdn mode\nLtePb is NULL.\n",
                         "dump flexlog:\nLte conf to json failed, ret = -22\n",
                     }));
    EXPECT_EQ(fake::core().flexResets, 2);
}

struct ErrorRuleCase {
    const char *name;
    int flexResult; // what QX_FlexLogSetFormatData answers
    bool directEnabled;
    bool dumpEnabled;
    bool hasLogFn;
    std::vector<std::string> printed;
    std::vector<uint32_t> asked;
};

TEST_F(LogFrame, ErrorStatementAlwaysEmptiesTheFlexLogAndDumpsOnlyARecordedMessage)
{
    const ErrorRuleCase cases[] = {
        {"all lines enabled", 0, true, true, true, {"direct", "dump"}, {1, 0}},
        {"direct line disabled", 0, false, true, true, {"dump"}, {1, 0}},
        {"dump line disabled", 0, true, false, true, {"direct"}, {1, 0}},
        {"both lines disabled", 0, false, false, true, {}, {1, 0}},
        {"flex log refuses", -1, true, true, true, {"direct"}, {1}},
        {"flex log refuses with a positive result", 1, true, true, true, {"direct"}, {1}},
        {"flex log refuses, direct line disabled", -1, false, true, true, {}, {1}},
        {"no log function", 0, true, true, false, {}, {1, 0}},
    };
    for (const Trigger &trigger : kErrorTriggers) {
        for (const ErrorRuleCase &c : cases) {
            SCOPED_TRACE(std::string(trigger.name) + ": " + c.name);
            fake::reset();
            enableLines(c.directEnabled, c.dumpEnabled);
            fake::core().flexRefuse = c.flexResult;
            fake::core().hasLogFn = c.hasLogFn;
            trigger.run();

            EXPECT_EQ(lineKinds(), c.printed);
            EXPECT_EQ(askedSelectors(), c.asked);
            EXPECT_EQ(fake::core().flexRecords.size(), c.flexResult == 0 ? 1U : 0U);
            EXPECT_EQ(fake::core().flexResets, 1);
        }
    }
}

struct PlainRuleCase {
    const char *name;
    int flexResult; // what QX_FlexLogSetFormatData answers
    bool directEnabled;
    bool hasLogFn;
    size_t printed;
};

TEST_F(LogFrame, PlainStatementRecordsBeforePrintingAndNeverDumpsOrEmpties)
{
    const PlainRuleCase cases[] = {
        {"direct line enabled", 0, true, true, 1},
        {"direct line disabled", 0, false, true, 0},
        {"flex log refuses", -1, true, true, 1},
        {"no log function", 0, true, false, 0},
    };
    for (const Trigger &trigger : kPlainTriggers) {
        for (const PlainRuleCase &c : cases) {
            SCOPED_TRACE(std::string(trigger.name) + ": " + c.name);
            fake::reset();
            enableLines(c.directEnabled, true);
            fake::core().flexRefuse = c.flexResult;
            fake::core().hasLogFn = c.hasLogFn;
            trigger.run();

            const fake::AgentCore &core = fake::core();
            EXPECT_EQ(lineKinds(), std::vector<std::string>(c.printed, "direct"));
            EXPECT_EQ(askedSelectors(), std::vector<uint32_t>{1});
            const size_t recorded = c.flexResult == 0 ? 1U : 0U;
            EXPECT_EQ(core.flexRecords.size(), recorded);
            ASSERT_EQ(asks_.size(), 1U);
            EXPECT_EQ(asks_[0].recordsBefore, recorded);
            EXPECT_EQ(core.flexResets, 0);
        }
    }
}

TEST_F(LogFrame, LineIsAskedForWithModule62TheLevelTheSelectorAndTheOperation)
{
    for (const Trigger &trigger : kAllTriggers) {
        SCOPED_TRACE(trigger.name);
        fake::reset();
        enableLines(true, true);
        trigger.run();

        const bool isError = trigger.level == kLevelError;
        ASSERT_EQ(asks_.size(), isError ? 2U : 1U);
        for (size_t i = 0; i < asks_.size(); i++) {
            EXPECT_EQ(asks_[i].moduleId, kLteLogModuleId);
            EXPECT_EQ(asks_[i].level, trigger.level);
            EXPECT_EQ(asks_[i].selector, i == 0 ? 1U : 0U);
            EXPECT_EQ(asks_[i].function, trigger.function);
        }
    }
}

TEST_F(LogFrame, WithoutLevelNameFunctionLinesBeginWithTheModuleName)
{
    for (const Trigger &trigger : kAllTriggers) {
        SCOPED_TRACE(trigger.name);
        fake::reset();
        fake::core().hasLevelName = false;
        trigger.run();

        ASSERT_FALSE(fake::core().lines.empty());
        for (const fake::LogLine &line : fake::core().lines) {
            EXPECT_EQ(line.text.rfind(std::string("<") + kLteModuleName + ">" + callingThreadTag("qxtest") + "[", 0),
                      0U)
                << line.text;
        }
    }
}

struct ThreadTagCase {
    const char *name; // nullptr: the name could not be read
    long pid;
    long tid;
    std::string tag;
};

TEST(ThreadTag, FormatsNameAndIdsAsTheyAreKnown)
{
    const std::string maxId = std::to_string(ULONG_MAX);
    const ThreadTagCase cases[] = {
        {"worker", 4321, 99, "[4321:99:worker]"},
        {nullptr, 4321, 99, "[4321:99]"},
        {"worker", 0, 99, "[99:worker]"},
        {nullptr, 0, 99, "[99]"},
        {"worker", 4321, 0, ""},
        {nullptr, 4321, 0, ""},
        {"worker", 0, 0, ""},
        {"fifteen-chars-x", 4321, 99, "[4321:99:fifteen-chars-x]"},
        // Ids are signed longs printed as unsigned decimals.
        {"worker", -1, -1, "[" + maxId + ":" + maxId + ":worker]"},
    };
    for (const ThreadTagCase &c : cases) {
        SCOPED_TRACE(c.tag.empty() ? "empty tag" : c.tag);
        char tag[QX_LOG_THREAD_TAG_SIZE];
        memset(tag, 'x', sizeof(tag)); // a stale tag must not survive
        QX_LogFormatThreadTag(tag, sizeof(tag), c.pid, c.tid, c.name);
        EXPECT_EQ(std::string(tag), c.tag);
    }
}

TEST(ThreadTag, TruncatesToItsBuffer)
{
    // Room for five characters and the terminator, so "[4321:99:worker]" has to end as "[4321",
    // cut off but still terminated.
    char tag[6];
    // Hidden from the optimizer, which would warn of the truncation checked here.
    volatile size_t size = sizeof(tag);
    QX_LogFormatThreadTag(tag, size, 4321, 99, "worker");
    EXPECT_EQ(std::string(tag), "[4321");
}

struct CallingThreadCase {
    const char *name;
    bool nameFound;
    bool onOtherThread;
};

TEST_F(LogFrame, StatementCarriesTheTagOfTheThreadThatMadeIt)
{
    const CallingThreadCase cases[] = {
        {"test thread, name found", true, false},
        {"test thread, name not found", false, false},
        {"other thread, name found", true, true},
        {"other thread, name not found", false, true},
    };
    for (const CallingThreadCase &c : cases) {
        SCOPED_TRACE(c.name);
        fake::reset();
        fake::core().threadNameFound = c.nameFound;
        fake::core().threadName = "cfg-worker-0015";
        std::string expectedTag;
        auto statement = [&expectedTag, &c] {
            expectedTag = callingThreadTag(c.nameFound ? "cfg-worker-0015" : nullptr);
            kNullMessage.run();
        };
        if (c.onOtherThread) {
            long testThreadId = callingThreadId();
            long otherThreadId = 0;
            std::thread other([&] {
                otherThreadId = callingThreadId();
                statement();
            });
            other.join();
            ASSERT_NE(otherThreadId, testThreadId);
        } else {
            statement();
        }

        ASSERT_EQ(fake::core().lines.size(), 2U);
        for (const fake::LogLine &line : fake::core().lines) {
            EXPECT_EQ(parseLine(line.text).threadTag, expectedTag) << line.text;
        }
    }
}

} // namespace
