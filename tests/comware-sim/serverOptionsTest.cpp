// qxcomware-sim's command line: what each option sets, the refusals word for
// word, and a help that lists every option.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ServerOptions.h"

namespace qx::sim::test {
namespace {

// Takes args by value because argv needs writable strings that stay in place while the pointers
// are in use. The program name is inserted first and argv ends with a null that the count leaves
// out: {"--state", "f"} gives a count of 3 and four pointers.
ParseOutcome parse(std::vector<std::string> args, ServerOptions &options, std::string &error)
{
    args.insert(args.begin(), "qxcomware-sim");
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    return parseServerOptions(static_cast<int>(args.size()), argv.data(), options, error);
}

TEST(ServerOptions, SetsWhatEachOptionSays)
{
    ServerOptions options;
    std::string error;
    // Mixes the two spellings, value as the next argument and value after "=". The first
    // --max-chunk is the largest size allowed, and the second replaces it; 0016 is read as decimal
    // 16, not as octal 14.
    ASSERT_EQ(parse({"--state", "router.json", "--boot=cellular-index=7", "--faults", "fail-request=2", "--base10-only",
                     "--max-chunk", "1073741824", "--record", "rpcs", "--misbehave", "stall-at=3", "--max-chunk=0016"},
                    options, error),
              ParseOutcome::Run)
        << error;
    EXPECT_EQ(options.statePath, "router.json");
    EXPECT_EQ(options.bootText, "cellular-index=7");
    EXPECT_EQ(options.faultText, "fail-request=2");
    EXPECT_FALSE(options.offerBase11);
    EXPECT_EQ(options.maxChunkBytes, 16u); // the last one given
    EXPECT_EQ(options.recordPath, "rpcs");
    EXPECT_EQ(options.misbehaviour.stallAt, 3u);
}

// A chunk size of 0 can only mean that none was given, since --max-chunk 0 is refused.
TEST(ServerOptions, HasItsDefaultsWithoutOptions)
{
    ServerOptions options;
    std::string error;
    ASSERT_EQ(parse({}, options, error), ParseOutcome::Run);
    EXPECT_TRUE(options.statePath.empty());
    EXPECT_TRUE(options.offerBase11);
    EXPECT_EQ(options.maxChunkBytes, 0u);
}

// In the second case the help comes after another option with its value, so parsing must still
// report Help when options were set before it.
TEST(ServerOptions, HelpWhereverItStands)
{
    ServerOptions options;
    std::string error;
    EXPECT_EQ(parse({"--help"}, options, error), ParseOutcome::Help);
    EXPECT_EQ(parse({"--state", "f", "--help"}, options, error), ParseOutcome::Help);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct RefusalCase {
    const char *name;
    std::vector<std::string> args;
    const char *error; // whole, or its start when it ends in "..."
};

// Unique prefixes such as --sta are refused, although getopt_long by itself would accept them. The
// chunk rows sit just outside both ends of the range, 0 and 1073741825. BadChunkBeforeAGoodOne
// shows that each value is checked as it is read, not just the last one that counts.
const RefusalCase kRefusals[] = {
    {"UnknownOption", {"--bogus"}, "unknown or incomplete option --bogus"},
    {"Abbreviation", {"--sta", "f"}, "unknown or incomplete option --sta"},
    {"ShortOption", {"-s"}, "unknown or incomplete option -s"},
    {"MissingValue", {"--state"}, "unknown or incomplete option --state"},
    {"ValueOnAFlag", {"--base10-only=yes"}, "unknown or incomplete option --base10-only=yes"},
    {"Operand", {"--base10-only", "extra"}, "unexpected argument extra"},
    {"OptionAfterDoubleDash", {"--", "--state"}, "unexpected argument --state"},
    {"ChunkOfZero", {"--max-chunk", "0"}, "--max-chunk: not a size from 1 to 1073741824: 0"},
    {"ChunkOverTheMost", {"--max-chunk", "1073741825"}, "--max-chunk: not a size from 1 to 1073741824: 1073741825"},
    {"ChunkWithSign", {"--max-chunk", "+5"}, "--max-chunk: not a size from 1 to 1073741824: +5"},
    {"ChunkNegative", {"--max-chunk=-1"}, "--max-chunk: not a size from 1 to 1073741824: -1"},
    {"ChunkNotANumber", {"--max-chunk", "4k"}, "--max-chunk: not a size from 1 to 1073741824: 4k"},
    {"BadChunkBeforeAGoodOne",
     {"--max-chunk", "x", "--max-chunk", "5"},
     "--max-chunk: not a size from 1 to 1073741824: x"},
    {"BadMisbehaviour", {"--misbehave", "stall-at=0"}, "--misbehave: bad misbehaviour 'stall-at=0' (..."},
    {"BadBoot", {"--boot", "nonsense"}, "--boot: ..."},
    {"BadFaults", {"--faults", "nonsense"}, "--faults: ..."},
};

// Makes each row of kRefusals a test of its own, so one wrong message does not hide the others.
class ServerOptionRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ServerOptionRefusal, SaysWhatIsWrong)
{
    const RefusalCase &c = GetParam();
    ServerOptions options;
    std::string error;
    ASSERT_EQ(parse(c.args, options, error), ParseOutcome::Error);
    std::string expected = c.error;
    // "--boot: ..." is cut to "--boot: ", and only the first 8 characters of the error are
    // compared. This leaves the wording after it to the parser of that value.
    if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
        expected.resize(expected.size() - 3);
        EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
    } else {
        EXPECT_EQ(error, expected);
    }
}

// Names each test after its row instead of its index, so a failure tells which refusal it was.
INSTANTIATE_TEST_SUITE_P(Args, ServerOptionRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

// Keep the list of options here in step with the command line: an option missing from it is not
// noticed by this test.
TEST(ServerUsage, ListsEveryOptionWithinEightyColumns)
{
    std::string usage = usageText();
    for (const char *option : {"--state FILE", "--boot TEXT", "--faults TEXT", "--base10-only", "--max-chunk BYTES",
                               "--record FILE", "--misbehave LIST", "--help"}) {
        // The two spaces before and the one after make sure that the option stands as an entry of
        // its own, with its value name complete, and is not just mentioned inside another word.
        EXPECT_NE(usage.find(std::string("  ") + option + " "), std::string::npos) << option << " in\n" << usage;
    }
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
    }
}

} // namespace
} // namespace qx::sim::test
