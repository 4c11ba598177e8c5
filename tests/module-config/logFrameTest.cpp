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
    const char *Name;
    uint32_t Level;
    const char *LevelName; // as the fake agent core names the level
    const char *Function;
    // The format as the module passes it, without the line prefix. It differs from Message only
    // where the statement has arguments: "ret = %d" against "ret = -22".
    const char *MessageFormat;
    const char *Message; // the message as printed
    // Has to produce exactly one statement and bring its own input, because the tests call it
    // right after fake::Reset.
    std::function<void()> Run;
};

void RunNullMessageIntake()
{
    QXCTRL_LTE_CONF conf = SentinelConf();
    EXPECT_EQ(QXCtrl_LtePbToConf(nullptr, &conf), kInvalid);
}

void RunStoreOfNoneType()
{
    // The type set on the next line is the one thing wrong with this record, so the store fails
    // with -22 and logs that code.
    QXCTRL_LTE_CONF conf = SinglePdn(TRUE, "cmnet");
    conf.LteType = QXCTRL_LTE_TYPE_NONE;
    json_object *layer3 = json_object_new_object();
    EXPECT_EQ(QXCtrl_LteConfToJson(&conf, layer3), kInvalid);
    json_object_put(layer3);
}

void RunRestoreWithoutCarrier()
{
    QXCTRL_LTE_SINGLE_PDN_CONF conf = SentinelConf().SinglePdnConf;
    // The switch is there, so the restore gets as far as the carrier. A missing carrier is worth a
    // warning but no failure, hence the expected 0.
    json_object *layer3 = json_tokener_parse(R"({"lteEnable":true})");
    EXPECT_EQ(QXCtrl_LteSinglePdnJsonToConf(layer3, &conf), 0);
    json_object_put(layer3);
}

void RunSinglePdnModeDetection()
{
    // Written on each run, so the trigger does not depend on files that an earlier test left in
    // the fake.
    fake::Core().Files["/sys/module/GobiNet/parameters/qcrmcall_mode"] = "1";
    fake::Core().Files["/sys/module/GobiNet/parameters/qmap_mode"] = "0";
    EXPECT_EQ(QXCtrl_LteGetGobiNetMode(), QXCTRL_LTE_TYPE_SINGLE_PDN);
}

const Trigger kNullMessage = {
    "error without arguments", kLevelError,          "ERR", "QXCtrl_LtePbToConf", "LtePb is NULL.\n",
    "LtePb is NULL.\n",        RunNullMessageIntake,
};
const Trigger kStoreFailed = {"error with an argument",
                              kLevelError,
                              "ERR",
                              "QXCtrl_LteConfToJson",
                              "Lte conf to json failed, ret = %d\n",
                              "Lte conf to json failed, ret = -22\n",
                              RunStoreOfNoneType};
const Trigger kNoCarrier = {"warning",
                            kLevelWarning,
                            "WARN",
                            "QXCtrl_LteSinglePdnJsonToConf",
                            "Get carrier failed\n",
                            "Get carrier failed\n",
                            RunRestoreWithoutCarrier};
const Trigger kSinglePdnMode = {"notice",
                                kLevelNotice,
                                "NOTICE",
                                "QXCtrl_LteGetGobiNetMode",
                                "GobiNet driver is single pdn mode\n",
                                "GobiNet driver is single pdn mode\n",
                                RunSinglePdnModeDetection};

// Split by what the statement does after printing: errors may dump and then empty the flex log,
// warnings and notices do neither. These arrays copy the triggers, so they must stay below them in
// the file to be initialized after them.
const Trigger kErrorTriggers[] = {kNullMessage, kStoreFailed};
const Trigger kPlainTriggers[] = {kNoCarrier, kSinglePdnMode};
const Trigger kAllTriggers[] = {kNullMessage, kStoreFailed, kNoCarrier, kSinglePdnMode};

// What the agent core saw when the module asked whether to print a line.
struct LogTestAsk {
    uint32_t ModuleId;
    uint32_t Level;
    uint32_t Selector;
    std::string Function;
    // The three counts are taken at the moment of the question, and the tests read the order of
    // steps from them. RecordsBefore 1 means that the message was recorded before the module
    // asked.
    size_t LinesBefore;
    size_t RecordsBefore;
    int ResetsBefore;
};

class LogFrame : public ModuleTest {
  protected:
    // Scripts QX_LogTest: the direct line (selector 1) and the dump line
    // (selector 0) each enabled or not; every question is recorded.
    void EnableLines(bool Direct, bool Dump)
    {
        // asks_ belongs to the fixture and not to the fake, so fake::Reset does not empty it.
        // Without this line the questions of one case would run into the next. The lambda below
        // captures this and is valid only as long as the fixture.
        asks_.clear();
        fake::Core().LogTest = [this, Direct, Dump](uint32_t ModuleId, uint32_t Level, uint32_t Selector,
                                                    const char *Func) {
            const fake::AgentCore &core = fake::Core();
            // A null Func is replaced because building a std::string from a null pointer is
            // undefined.
            asks_.push_back({ModuleId, Level, Selector, Func != nullptr ? Func : "<null>", core.Lines.size(),
                             core.FlexRecords.size(), core.FlexResets});
            // A selector other than 1 is answered like the dump line; the tests check the
            // selectors themselves through asks_.
            return (Selector == 1 ? Direct : Dump) ? 1 : 0;
        };
    }

    std::vector<uint32_t> AskedSelectors() const
    {
        // Keeps the order of the questions, so {1, 0} means that the direct line was asked before
        // the dump.
        std::vector<uint32_t> out;
        for (const LogTestAsk &ask : asks_) {
            out.push_back(ask.Selector);
        }
        return out;
    }

    std::vector<LogTestAsk> asks_;
};

std::vector<std::string> LineKinds()
{
    // Keeps the order of printing, so one comparison checks both which lines came out and in what
    // order.
    std::vector<std::string> out;
    for (const fake::LogLine &line : fake::Core().Lines) {
        out.push_back(IsDumpLine(line) ? "dump" : "direct");
    }
    return out;
}

TEST_F(LogFrame, DirectLineReadsLevelModuleThreadOperationLineAndMessage)
{
    for (const Trigger &trigger : kAllTriggers) {
        SCOPED_TRACE(trigger.Name);
        fake::Reset();
        trigger.Run();

        ASSERT_FALSE(fake::Core().Lines.empty());
        // For the error triggers a dump follows, so the direct line is the first one and not
        // necessarily the only one.
        const fake::LogLine &line = fake::Core().Lines.front();
        // The prefix and the message have to arrive as one format string, in a single call to the
        // log function.
        EXPECT_EQ(line.Format, std::string(kLinePrefixFormat) + trigger.MessageFormat);
        EXPECT_EQ(line.Level, trigger.Level);
        EXPECT_EQ(line.Tag, "qxagent"); // the agent core's tag goes first
        PrintedLine parsed = ParseLine(line.Text);
        ASSERT_TRUE(parsed.Parsed) << line.Text;
        // The number is read back from the line, as the test cannot know where the statement
        // stands in the module. The next check builds the complete text around it, so whatever
        // else differs still fails.
        EXPECT_GT(parsed.Line, 0);
        EXPECT_EQ(line.Text, std::string("<") + trigger.LevelName + kLteModuleName + ">" + CallingThreadTag("qxtest") +
                                 "[" + trigger.Function + ":" + std::to_string(parsed.Line) + "] " + trigger.Message);
    }
}

TEST_F(LogFrame, ErrorStatementPrintsLineThenRecordsThenDumpsThenEmptiesTheFlexLog)
{
    for (const Trigger &trigger : kErrorTriggers) {
        SCOPED_TRACE(trigger.Name);
        fake::Reset();
        // Both lines enabled, so that both questions and both printed lines can be put in order.
        EnableLines(true, true);
        trigger.Run();

        const fake::AgentCore &core = fake::Core();
        ASSERT_EQ(LineKinds(), (std::vector<std::string>{"direct", "dump"}));
        EXPECT_EQ(core.FlexRecords, std::vector<std::string>{trigger.Message});
        EXPECT_EQ(core.FlexResets, 1);
        EXPECT_TRUE(core.FlexText.empty());
        ASSERT_FALSE(core.Calls.empty());
        // The reset has to be the last call of all; a dump after it would find the flex log empty.
        EXPECT_EQ(core.Calls.back(), "QX_FlexLogDataReset");

        // The direct line is asked and printed before the message is recorded;
        // the dump is asked after it, before the reset.
        ASSERT_EQ(asks_.size(), 2U);
        EXPECT_EQ(asks_[0].Selector, 1U);
        EXPECT_EQ(asks_[0].RecordsBefore, 0U);
        EXPECT_EQ(asks_[1].Selector, 0U);
        EXPECT_EQ(asks_[1].LinesBefore, 1U);
        EXPECT_EQ(asks_[1].RecordsBefore, 1U);
        EXPECT_EQ(asks_[1].ResetsBefore, 0);

        const fake::LogLine &dump = core.Lines[1];
        // Parsed for its line number: the dump must name the same source line as the direct line
        // of the same statement.
        PrintedLine direct = ParseLine(core.Lines[0].Text);
        EXPECT_EQ(dump.Level, kLevelError);
        EXPECT_EQ(dump.Format, kDumpLineFormat);
        // The dump still holds the message, so it was printed before the reset.
        EXPECT_EQ(dump.Text, std::string("<ERR") + kLteModuleName + ">" + CallingThreadTag("qxtest") + "[" +
                                 trigger.Function + ":" + std::to_string(direct.Line) + "] dump flexlog:\n" +
                                 trigger.Message);
    }
}

TEST_F(LogFrame, DumpShowsTheTrailOfPlainStatementsSinceTheLastError)
{
    // No reset of the fake between the four runs, so their messages collect in the flex log as
    // they would in the agent.
    kNoCarrier.Run();
    kSinglePdnMode.Run();
    EXPECT_EQ(fake::Core().FlexResets, 0);
    kNullMessage.Run();
    kStoreFailed.Run();

    std::vector<std::string> dumps;
    for (const fake::LogLine &line : fake::Core().Lines) {
        if (IsDumpLine(line)) {
            dumps.push_back(ParseLine(line.Text).Message);
        }
    }
    // The first dump carries the two plain messages and the error that caused it. The second
    // carries its own message alone, which shows that the first error emptied the log.
    EXPECT_EQ(dumps, (std::vector<std::string>{
                         "dump flexlog:\nGet carrier failed\nGobiNet driver is single pdn mode\nLtePb is NULL.\n",
                         "dump flexlog:\nLte conf to json failed, ret = -22\n",
                     }));
    EXPECT_EQ(fake::Core().FlexResets, 2);
}

struct ErrorRuleCase {
    const char *Name;
    int FlexResult; // what QX_FlexLogSetFormatData answers
    bool DirectEnabled;
    bool DumpEnabled;
    bool HasLogFn;
    std::vector<std::string> Printed;
    // Selectors in the order asked. A refused record leaves {1}, as the dump is then not asked for
    // at all. Without a log function both are still asked, and nothing is printed.
    std::vector<uint32_t> Asked;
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
            SCOPED_TRACE(std::string(trigger.Name) + ": " + c.Name);
            fake::Reset();
            EnableLines(c.DirectEnabled, c.DumpEnabled);
            // Set after fake::Reset, like the log function below and the answers above, so each
            // case starts from the defaults and changes what it names.
            fake::Core().FlexRefuse = c.FlexResult;
            fake::Core().HasLogFn = c.HasLogFn;
            trigger.Run();

            EXPECT_EQ(LineKinds(), c.Printed);
            EXPECT_EQ(AskedSelectors(), c.Asked);
            EXPECT_EQ(fake::Core().FlexRecords.size(), c.FlexResult == 0 ? 1U : 0U);
            // One reset in each of the eight cases, even when the flex log refused the message or
            // no line was printed.
            EXPECT_EQ(fake::Core().FlexResets, 1);
        }
    }
}

struct PlainRuleCase {
    const char *Name;
    int FlexResult; // what QX_FlexLogSetFormatData answers
    bool DirectEnabled;
    bool HasLogFn;
    // How many direct lines must come out, 0 or 1. There is no field for dumps, because no case
    // may print one.
    size_t Printed;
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
            SCOPED_TRACE(std::string(trigger.Name) + ": " + c.Name);
            fake::Reset();
            // The dump line stays enabled throughout, so a missing dump comes from the statement
            // itself and not from the answer it got.
            EnableLines(c.DirectEnabled, true);
            fake::Core().FlexRefuse = c.FlexResult;
            fake::Core().HasLogFn = c.HasLogFn;
            trigger.Run();

            const fake::AgentCore &core = fake::Core();
            // The count constructor: 1 gives {"direct"} and 0 an empty list, so a dump line would
            // fail the comparison in either case.
            EXPECT_EQ(LineKinds(), std::vector<std::string>(c.Printed, "direct"));
            EXPECT_EQ(AskedSelectors(), std::vector<uint32_t>{1});
            const size_t recorded = c.FlexResult == 0 ? 1U : 0U;
            EXPECT_EQ(core.FlexRecords.size(), recorded);
            ASSERT_EQ(asks_.size(), 1U);
            // The reverse of an error statement, which asks before it records. Here the message is
            // in the flex log by the time of the question, or 0 records are there if it was
            // refused.
            EXPECT_EQ(asks_[0].RecordsBefore, recorded);
            EXPECT_EQ(core.FlexResets, 0);
        }
    }
}

TEST_F(LogFrame, LineIsAskedForWithModule62TheLevelTheSelectorAndTheOperation)
{
    for (const Trigger &trigger : kAllTriggers) {
        SCOPED_TRACE(trigger.Name);
        fake::Reset();
        EnableLines(true, true);
        trigger.Run();

        const bool isError = trigger.Level == kLevelError;
        // An error asks twice, for the direct line and for the dump; a warning or a notice asks
        // once. The size is asserted so that the loop below checks a known number of questions.
        ASSERT_EQ(asks_.size(), isError ? 2U : 1U);
        for (size_t i = 0; i < asks_.size(); i++) {
            EXPECT_EQ(asks_[i].ModuleId, kLteLogModuleId);
            EXPECT_EQ(asks_[i].Level, trigger.Level);
            // The first question is for the direct line and the second, which only errors have,
            // for the dump.
            EXPECT_EQ(asks_[i].Selector, i == 0 ? 1U : 0U);
            EXPECT_EQ(asks_[i].Function, trigger.Function);
        }
    }
}

TEST_F(LogFrame, WithoutLevelNameFunctionLinesBeginWithTheModuleName)
{
    for (const Trigger &trigger : kAllTriggers) {
        SCOPED_TRACE(trigger.Name);
        fake::Reset();
        fake::Core().HasLevelName = false;
        trigger.Run();

        ASSERT_FALSE(fake::Core().Lines.empty());
        for (const fake::LogLine &line : fake::Core().Lines) {
            // Searching backwards from position 0 can match at the start alone, so this tests for
            // a prefix; it gives 0 on a match and npos otherwise. For the error triggers the dump
            // line has to begin the same way.
            EXPECT_EQ(line.Text.rfind(std::string("<") + kLteModuleName + ">" + CallingThreadTag("qxtest") + "[", 0),
                      0U)
                << line.Text;
        }
    }
}

struct ThreadTagCase {
    const char *Name; // nullptr: the name could not be read
    // 0 means that the id is not known and leaves it out: 0 and 99 give "[99:worker]". A Tid of 0
    // is different, as it makes the complete tag empty whatever else is known.
    long Pid;
    long Tid;
    std::string Tag;
};

TEST(ThreadTag, FormatsNameAndIdsAsTheyAreKnown)
{
    // The tag prints ids as unsigned long, so -1 comes out as ULONG_MAX. Its digits depend on the
    // width of long, hence computed and not written out.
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
        // Labelled by the expected tag, because Name is null in some rows and could not be turned
        // into a string.
        SCOPED_TRACE(c.Tag.empty() ? "empty tag" : c.Tag);
        char tag[QX_LOG_THREAD_TAG_SIZE];
        memset(tag, 'x', sizeof(tag)); // a stale tag must not survive
        QX_LogFormatThreadTag(tag, sizeof(tag), c.Pid, c.Tid, c.Name);
        EXPECT_EQ(std::string(tag), c.Tag);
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
    const char *Name;
    bool NameFound;
    bool OnOtherThread;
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
        SCOPED_TRACE(c.Name);
        fake::Reset();
        fake::Core().ThreadNameFound = c.NameFound;
        // Fifteen characters, the most that a Linux thread name can hold, so the tag must not cut
        // it short.
        fake::Core().ThreadName = "cfg-worker-0015";
        std::string expectedTag;
        // The expected tag is worked out inside the lambda, on the thread that then makes the
        // statement. Computed outside, it would carry the test thread's id and be wrong for the
        // cases on another thread.
        auto statement = [&expectedTag, &c] {
            expectedTag = CallingThreadTag(c.NameFound ? "cfg-worker-0015" : nullptr);
            kNullMessage.Run();
        };
        if (c.OnOtherThread) {
            long testThreadId = CallingThreadId();
            long otherThreadId = 0;
            std::thread other([&] {
                otherThreadId = CallingThreadId();
                statement();
            });
            // Joining first makes otherThreadId, expectedTag and the fake's lines complete before
            // the test thread reads them.
            other.join();
            // If both ids were equal, the case would prove nothing about whose tag the line
            // carries.
            ASSERT_NE(otherThreadId, testThreadId);
        } else {
            statement();
        }

        // An error statement prints the direct line and the dump, and both have to carry the tag
        // of the thread that made it.
        ASSERT_EQ(fake::Core().Lines.size(), 2U);
        for (const fake::LogLine &line : fake::Core().Lines) {
            EXPECT_EQ(ParseLine(line.Text).ThreadTag, expectedTag) << line.Text;
        }
    }
}

} // namespace
