// Bad input: one clear line on standard error, a non-zero exit status, and
// the state directory exactly as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qxlteMessages.h"
#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

// Runs the qxlte binary on input it must refuse and compares its exit status, its output and the
// state directory with what a table row expects. Three parameterized suites share one shape: a
// good apply fills the directory, the damage, if any, is planted, a snapshot is taken, the refused
// command runs, and a second snapshot must equal the first. The rows of kBadInputs spoil the
// arguments or standard input, while those of kBadFiles and kUnboundedFiles replace a file on
// disk. The snapshot has to follow the planting, or the planted file itself would count as a
// change. One further test covers a state directory that cannot be created.
constexpr int kFailed = 1;
// Expected where the command line itself is wrong. kFailed is for a well-formed command that fails
// on what it reads or reaches: "apply -- --enable" is legal and ends with kFailed, because the
// file named --enable does not exist.
constexpr int kUsage = 2;

// One row is one run of qxlte. The test feeds args and input to the process as they stand, so a
// row needs no code of its own.
struct BadInput {
    const char *name;
    std::vector<std::string> args;
    // Empty for the rows that read no message from standard input; the rows that use it pass "-"
    // as the file.
    std::string input; // standard input
    int status;
    // Compared as a prefix, so a row may stop where the wording depends on the system or a
    // library; those rows end in ": ". It must never be empty, since an empty prefix matches
    // everything.
    std::string message; // how the line on standard error begins
};

// A message that decodes but carries no single-PDN part. It gets past the decoding that stops the
// bytes ff ff ff, so the refusal has to come from QXCtrl_LtePbToConf, with EINVAL.
std::string lteEnableOnly()
{
    LteConf message = LTE_CONF__INIT;
    message.lteenable = 1;
    return encode(message);
}

// ctest lists a case by its name, not its bytes.
void PrintTo(const BadInput &bad, std::ostream *out)
{
    *out << bad.name;
}

// One APN, two ways in: as a flag it is a usage error (status 2), inside an encoded message the
// module refuses it with EOVERFLOW (status 1). It has to stay above kBadInputs, whose initializer
// concatenates it: objects of one file are constructed in order of definition, and a later one
// would be read before it exists.
const std::string kApn63(63, 'a');
// The documented bounds of what qxlte reads.
constexpr size_t kMessageLimit = 64 << 10;
// 16 << 20 is 16777216, the number spelled out in the expected texts of kUnboundedFiles; change
// both together. The type is off_t because the value ends up as a length for truncate.
constexpr off_t kStateFileLimit = 16 << 20;

// Numeric rows sit just past a bound where they can: port 65536 after 65535, index 4294967296
// after 4294967295, a 64-character interface name after 63, and kMessageLimit + 1 = 65537 bytes on
// standard input. The expected texts repeat the argument and the bounds literally, so a changed
// limit or wording in qxlte needs its row changed too.
const BadInput kBadInputs[] = {
    {"UndecodableMessage",
     {"apply", "-"},
     "\xff\xff\xff",
     kFailed,
     "qxlte: standard input: does not decode as an LteConf message (3 bytes)"},
    {"MessageWithoutSinglePdn",
     {"apply", "-"},
     lteEnableOnly(),
     kFailed,
     "qxlte: QXCtrl_LtePbToConf refused the configuration: EINVAL (-22); nothing stored"},
    {"ApnOf63Characters",
     {"apply", "--enable", "--apn", kApn63},
     "",
     kUsage,
     "qxlte: --apn \"" + kApn63 + "\" is not an APN network identifier (it has 63 characters): "},
    // The next argument is the value, whatever it looks like: here an APN
    // that breaks the rule, not the flag --disable.
    {"ApnThatLooksLikeAnOption",
     {"apply", "--enable", "--apn", "--disable"},
     "",
     kUsage,
     "qxlte: --apn \"--disable\" is not an APN network identifier (label 1 begins with '-'): "},
    {"EncodedApnOf63Characters",
     {"apply", "-"},
     encodeSinglePdn(true, kApn63),
     kFailed,
     "qxlte: QXCtrl_LtePbToConf refused the configuration: EOVERFLOW (-79); nothing stored"},
    {"UnknownCommand", {"frobnicate"}, "", kUsage, "qxlte: unknown command 'frobnicate' (see 'qxlte --help')"},
    {"UnknownOption", {"apply", "--bogus"}, "", kUsage, "qxlte: unknown option '--bogus' (see 'qxlte apply --help')"},
    {"UnknownShortOption", {"-x", "show"}, "", kUsage, "qxlte: unknown option '-x' (see 'qxlte show --help')"},
    {"OptionWithoutItsValue",
     {"apply", "--enable", "--apn"},
     "",
     kUsage,
     "qxlte: option '--apn' needs a value (APN) (see 'qxlte apply --help')"},
    {"FileAndFlagsTogether",
     {"apply", "--enable", "message.bin"},
     "",
     kUsage,
     "qxlte: give either a message file or --enable/--disable/--apn, not both"},
    {"NeitherEnableNorDisable",
     {"apply", "--apn", "cmnet"},
     "",
     kUsage,
     "qxlte: say --enable or --disable, or give an encoded LteConf message (see 'qxlte apply --help')"},
    {"MissingMessageFile",
     {"apply", "/nonexistent/message.bin"},
     "",
     kFailed,
     "qxlte: /nonexistent/message.bin: No such file or directory"},
    {"CountNotANumber",
     {"monitor", "--count", "many"},
     "",
     kUsage,
     "qxlte: --count must be a number from 0 to 1000000000, not 'many'"},
    {"UnknownFault", {"--sim-faults", "explode", "show"}, "", kUsage, "qxlte: --sim-faults: "},
    {"UnknownDevice",
     {"--device", "router7", "show"},
     "",
     kUsage,
     "qxlte: unknown device 'router7' (expected 'sim' or 'netconf://[user@]host[:port]')"},
    {"NetconfTargetWithoutHost",
     {"--device", "netconf://", "apply", "--enable"},
     "",
     kUsage,
     "qxlte: --device: 'netconf://' is not netconf://[user@]host[:port]: "},
    {"NetconfPortOutOfRange",
     {"--device", "netconf://root@router:65536", "show"},
     "",
     kUsage,
     "qxlte: --device: 'netconf://root@router:65536' is not netconf://[user@]host[:port]: "},
    {"NetconfOptionOnTheSimulator",
     {"--known-hosts", "hosts", "show"},
     "",
     kUsage,
     "qxlte: --known-hosts applies to a netconf:// device only"},
    {"SimulatorOptionOverNetconf",
     {"--device", "netconf://router", "--sim-faults", "fail-request=1", "apply", "--enable"},
     "",
     kUsage,
     "qxlte: --sim-faults applies to --device sim only"},
    {"DemoOverNetconf",
     {"--device", "netconf://router", "demo"},
     "",
     kUsage,
     "qxlte: 'qxlte demo' runs on the simulated router only; it does not take --device netconf://router"},
    {"NetconfRouterNotListening",
     {"--device", "netconf://nobody@127.0.0.1:1", "apply", "--disable"},
     "",
     kFailed,
     "qxlte: no NETCONF session with netconf://nobody@127.0.0.1:1: cannot connect to nobody@127.0.0.1:1: "},
    {"StrayArgument", {"show", "extra"}, "", kUsage, "qxlte: unexpected argument 'extra' (see 'qxlte show --help')"},
    {"DialerWithoutAction", {"dialer"}, "", kUsage, "qxlte: 'dialer' needs its action: 'dialer list' or 'dialer stop'"},
    {"FlagGivenAValue",
     {"apply", "--enable=yes"},
     "",
     kUsage,
     "qxlte: option '--enable' takes no value (see 'qxlte apply --help')"},
    {"ShortOptionWithoutItsValue",
     {"apply", "--enable", "-i"},
     "",
     kUsage,
     "qxlte: option '-i' needs a value (NAME) (see 'qxlte apply --help')"},
    {"ShortOptionWithoutItsValueInABundle",
     {"apply", "--enable", "-vi"},
     "",
     kUsage,
     "qxlte: option '-i' needs a value (NAME) (see 'qxlte apply --help')"},
    {"AbbreviatedOption", {"apply", "--ena"}, "", kUsage, "qxlte: unknown option '--ena' (see 'qxlte apply --help')"},
    {"AmbiguousAbbreviation", {"apply", "--e"}, "", kUsage, "qxlte: unknown option '--e' (see 'qxlte apply --help')"},
    {"AbbreviatedGlobalOption",
     {"--state=/tmp", "show"},
     "",
     kUsage,
     "qxlte: unknown option '--state' (see 'qxlte show --help')"},
    {"AbbreviatedOptionWithValue",
     {"show", "--col=always"},
     "",
     kUsage,
     "qxlte: unknown option '--col' (see 'qxlte show --help')"},
    {"AbbreviatedHelp", {"--hel"}, "", kUsage, "qxlte: unknown option '--hel' (see 'qxlte --help')"},
    {"OptionOfAnotherCommand",
     {"show", "--enable"},
     "",
     kUsage,
     "qxlte: unknown option '--enable' (see 'qxlte show --help')"},
    {"VersionGivenAValue",
     {"--version=1"},
     "",
     kUsage,
     "qxlte: option '--version' takes no value (see 'qxlte --help')"},
    {"OperandAfterDoubleDash", {"apply", "--", "--enable"}, "", kFailed, "qxlte: --enable: No such file or directory"},
    {"StrayArgumentAfterDoubleDash",
     {"show", "--", "extra"},
     "",
     kUsage,
     "qxlte: unexpected argument 'extra' (see 'qxlte show --help')"},
    {"SecondMessageFile", {"apply", "a", "b"}, "", kUsage, "qxlte: unexpected argument 'b' (see 'qxlte apply --help')"},
    {"UnknownDialerAction",
     {"dialer", "go"},
     "",
     kUsage,
     "qxlte: unknown dialer command 'go' (expected 'dialer list' or 'dialer stop')"},
    {"StrayDialerArgument",
     {"dialer", "stop", "extra"},
     "",
     kUsage,
     "qxlte: unexpected argument 'extra' (see 'qxlte dialer stop --help')"},
    {"HelpForAnUnknownCommand",
     {"help", "frobnicate"},
     "",
     kUsage,
     "qxlte: unknown command 'frobnicate' (see 'qxlte --help')"},
    {"VerboseAndQuiet", {"-v", "-q", "show"}, "", kUsage, "qxlte: --verbose and --quiet contradict each other"},
    {"VerboseAndQuietBundled", {"show", "-vq"}, "", kUsage, "qxlte: --verbose and --quiet contradict each other"},
    {"UnknownLogLevel",
     {"--log-level", "loud", "show"},
     "",
     kUsage,
     "qxlte: --log-level must be one of info, notice, warning, error, off, not 'loud'"},
    {"UnknownColourMode",
     {"show", "--color=sometimes"},
     "",
     kUsage,
     "qxlte: --color must be auto, always or never, not 'sometimes'"},
    {"ReplyTimeoutZero",
     {"--device", "netconf://router", "--reply-timeout", "0", "show"},
     "",
     kUsage,
     "qxlte: --reply-timeout must be a number from 1 to 600000, not '0'"},
    {"ConnectTimeoutNotANumber",
     {"--device", "netconf://router", "--connect-timeout=abc", "show"},
     "",
     kUsage,
     "qxlte: --connect-timeout must be a number from 1 to 600000, not 'abc'"},
    {"IntervalZero",
     {"monitor", "--interval", "0"},
     "",
     kUsage,
     "qxlte: --interval must be a number from 1 to 3600000, not '0'"},
    {"ChannelIndexZero",
     {"requests", "--channel-index", "0"},
     "",
     kUsage,
     "qxlte: --channel-index must be a number from 1 to 4294967295, not '0'"},
    {"CellularIndexBeyond32Bits",
     {"requests", "--cellular-index", "4294967296"},
     "",
     kUsage,
     "qxlte: --cellular-index must be a number from 1 to 4294967295, not '4294967296'"},
    {"SameIndexForBothInterfaces",
     {"requests", "--channel-index", "5", "--cellular-index=5"},
     "",
     kUsage,
     "qxlte: --channel-index and --cellular-index must differ: they index two interfaces"},
    {"UnknownBootItem",
     {"--sim-boot", "bogus", "apply", "--disable"},
     "",
     kUsage,
     "qxlte: --sim-boot: bad item \"bogus\": expected no-cellular, cellular-index=N or channel-index=N"},
    {"InterfaceNameTooLong",
     {"apply", "--interface=" + std::string(64, 'x'), "--enable"},
     "",
     kUsage,
     "qxlte: an interface name must be 1 to 63 characters long"},
    {"DemoWithABootVariant",
     {"--sim-boot", "no-cellular", "demo"},
     "",
     kUsage,
     "qxlte: 'qxlte demo' runs on a fresh simulated router as it boots; it does not take --sim-boot"},
    {"DemoWithFaults",
     {"demo", "--sim-faults", "fail-request=1"},
     "",
     kUsage,
     "qxlte: 'qxlte demo' runs on a fresh simulated router as it boots; it does not take --sim-faults"},
    {"RequestsWithABootVariant",
     {"--sim-boot", "cellular-index=9", "requests"},
     "",
     kUsage,
     "qxlte: 'qxlte requests' builds the texts on a router in memory with the indexes it is given; it does not take "
     "--sim-boot"},
    {"RequestsWithFaults",
     {"--sim-faults", "fail-request=1", "requests"},
     "",
     kUsage,
     "qxlte: 'qxlte requests' builds the texts on a router in memory with the indexes it is given; it does not take "
     "--sim-faults"},
    // A reboot would rewrite the router's state: the snapshot below sees it.
    {"ShowWithABoot",
     {"--sim-boot", "default", "show"},
     "",
     kUsage,
     "qxlte: 'qxlte show' changes nothing, so it does not take --sim-boot (apply and monitor do)"},
    {"FaultListOfEmptyItems",
     {"--sim-faults", ",,,", "apply", "--disable"},
     "",
     kUsage,
     "qxlte: --sim-faults: empty item in \",,,\": items are separated by single commas"},
    {"FaultOnATableTheRouterHasNot",
     {"--sim-faults", "fail-table=NOPE", "apply", "--disable"},
     "",
     kUsage,
     "qxlte: --sim-faults: bad item \"fail-table=NOPE\": expected a module or MODULE/TABLE the router knows"},
    {"MessageFromADevice",
     {"apply", "/dev/zero"},
     "",
     kFailed,
     "qxlte: /dev/zero: not a regular file (a pipe or device is read as standard input, '-')"},
    {"MessageOverTheLimitOnStandardInput",
     {"apply", "-"},
     std::string(kMessageLimit + 1, '\n'),
     kFailed,
     "qxlte: standard input: larger than 65536 bytes, the most an encoded message may be"},
    {"EmptyInterfaceName",
     {"apply", "--interface", "", "--enable"},
     "",
     kUsage,
     "qxlte: an interface name must be 1 to 63 characters long"},
};

// Holds nothing: it only ties the BadInput parameter to the suite. The Qxlte object is made in the
// test body, so each case has its own.
class QxlteBadInput : public ::testing::TestWithParam<BadInput> {};

// Uses EXPECT after the run, so that one failing case reports status, message and state together.
// The ASSERTs before it guard the set-up, without which the later comparisons would mean little.
TEST_P(QxlteBadInput, FailsWithOneLineAndLeavesTheStateAsItWas)
{
    const BadInput &bad = GetParam();
    Qxlte qxlte;
    // A good configuration goes in first, so that there are stored files which a bad run could
    // overwrite or remove.
    ASSERT_EQ(qxlte.run({"apply", "--enable", "--apn", "cmnet"}).status, 0);
    auto before = snapshot(qxlte.stateDir());
    // With an empty directory the final comparison could notice an added file, but never a damaged
    // or deleted one.
    ASSERT_FALSE(before.empty());

    Outcome outcome = qxlte.run(bad.args, bad.input);
    EXPECT_EQ(outcome.status, bad.status) << describe(bad.args, outcome);
    // The tool's own line is the last one; the module's log lines may precede it.
    size_t lastLine = outcome.err.rfind('\n', outcome.err.size() - 2);
    // The search for the previous newline starts at size - 2 to skip the one that closes the
    // output. For "a\nqxlte: x\n", 11 bytes long, it starts at 9, finds position 1, and the line
    // is "qxlte: x\n" from position 2. With a single line nothing is found and the text is taken
    // from 0. Empty output gives an empty line, which fails the prefix check below.
    std::string line = outcome.err.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
    // rfind with position 0 can match only at the very start, so this is a "begins with" test. It
    // also catches a message that spills over a second line, as the last line would then begin
    // differently.
    EXPECT_EQ(line.rfind(bad.message, 0), 0u) << "expected a line beginning " << bad.message << "\n"
                                              << describe(bad.args, outcome);
    // The line must end with its newline. Without one, find returns npos, which differs from size
    // - 1 for any non-empty line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_EQ(snapshot(qxlte.stateDir()), before);
}

// The row's name becomes the last part of the test name. GoogleTest requires these to be unique
// within the suite and made of letters, digits and underscores only, which a new row has to
// respect.
INSTANTIATE_TEST_SUITE_P(Cases, QxlteBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

// A regular file stands where a parent directory is needed. Creating a directory below it fails
// whatever the user's permissions, so the test also holds when run as root, where a read-only
// directory would not stop the write.
TEST(QxlteBadState, StateDirectoryThatCannotBeWrittenIsNamed)
{
    Qxlte qxlte;
    std::string blocker = qxlte.stateDir() + "/a-file";
    writeFile(blocker, "not a directory\n");
    std::vector<std::string> args = {"--state-dir", blocker + "/state", "apply", "--enable"};
    Outcome outcome = qxlte.run(args);
    EXPECT_EQ(outcome.status, kFailed) << describe(args, outcome);
    // Searched anywhere in the output, and only up to "cannot be created", so log lines before it
    // and the system's reason after it do not matter.
    EXPECT_NE(outcome.err.find("qxlte: state directory " + blocker + "/state cannot be created"), std::string::npos)
        << outcome.err;
    // The obstacle must survive too: qxlte may not clear the path by replacing the file.
    EXPECT_EQ(readFile(blocker), "not a directory\n");
}

// A corrupt or unreadable file is named, left as it is, and nothing else is
// written in its place.
struct BadFile {
    const char *name;
    const char *relativePath;
    bool asDirectory; // a directory where the file should be: exists, but cannot be read
    // Not used when asDirectory is true; the row then leaves it empty.
    const char *content;
    // Looked for separately from the path, so other words may stand between the two in the output.
    const char *reason;
};

// GoogleTest finds this overload through argument-dependent lookup, so it must stay in the
// namespace of BadFile.
void PrintTo(const BadFile &bad, std::ostream *out)
{
    *out << bad.name;
}

// The interface file's name is the interface name percent-encoded: %2F is a slash and %3A a colon,
// giving Eth-channel1/0/0:0. The rows fail at different depths: text that is cut off, JSON that
// parses but is an array, a path that cannot be read as a file, and a JSON object that qxlte
// refuses as router state.
const BadFile kBadFiles[] = {
    {"TruncatedInterfaceObject", "interfaces/Eth-channel1%2F0%2F0%3A0.json", false, "{\"lteEnable\": tru",
     "not valid JSON"},
    {"InterfaceObjectNotAnObject", "interfaces/Eth-channel1%2F0%2F0%3A0.json", false, "[1, 2]\n", "not a JSON object"},
    {"UnreadableInterfaceObject", "interfaces/Eth-channel1%2F0%2F0%3A0.json", true, "", "Is a directory"},
    {"CorruptRouterState", "router.json", false, "{\"format\": 7}\n", "the file is left as it is"},
};

class QxlteBadFile : public ::testing::TestWithParam<BadFile> {};

// Covers a command that writes and one that only reads, because both load the stored files and
// neither may repair or replace a bad one.
TEST_P(QxlteBadFile, ApplyAndShowNameTheFileAndLeaveItAlone)
{
    const BadFile &bad = GetParam();
    Qxlte qxlte;
    // Creates the directory tree and the genuine files, so the damage lands at a path qxlte really
    // uses.
    ASSERT_EQ(qxlte.run({"apply", "--enable"}).status, 0);
    std::string path = qxlte.stateDir() + "/" + bad.relativePath;
    (void)std::remove(path.c_str());
    if (bad.asDirectory) {
        // mkdir fails on an existing path, which is why the stored file is removed before this.
        // Opening a directory for reading succeeds on Linux and the read then fails with EISDIR,
        // the "Is a directory" of the row.
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    } else {
        writeFile(path, bad.content);
    }
    auto before = snapshot(qxlte.stateDir());

    // Both commands run on the same directory, one after the other. The second still meets the
    // planted damage only because the first left it alone.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"apply", "--disable"}, std::vector<std::string>{"show"}}) {
        Outcome outcome = qxlte.run(args);
        EXPECT_EQ(outcome.status, kFailed) << describe(args, outcome);
        // Joined because the two commands do not report on the same stream.
        std::string all = outcome.out + outcome.err;
        EXPECT_NE(all.find(path + ": "), std::string::npos) << describe(args, outcome);
        EXPECT_NE(all.find(bad.reason), std::string::npos) << describe(args, outcome);
        // Checked inside the loop, so a change is blamed on the command that made it.
        EXPECT_EQ(snapshot(qxlte.stateDir()), before) << describe(args, outcome);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, QxlteBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

// Input without bounds: a FIFO would block every command (nobody writes to
// it), a file over its limit would be read whole. Each is refused at once
// (a run that blocked would end by its alarm, not with status 1).
enum class Unbounded { Fifo, OverTheLimit };

// The row says which kind of file to plant and which command has to meet it; the test builds the
// file from kind and limit.
struct UnboundedFile {
    const char *name;
    const char *relativePath; // in the state directory
    Unbounded kind;
    // In bytes, and read only for OverTheLimit, where the planted file is one byte longer. The
    // Fifo rows put 0.
    off_t limit;
    std::vector<std::string> args; // "@" stands for the file's path
    // Must follow the path and ": " directly, a stricter match than BadFile::reason gets.
    const char *reason;
};

void PrintTo(const UnboundedFile &bad, std::ostream *out)
{
    *out << bad.name;
}

const char kInterfaceFile[] = "interfaces/Eth-channel1%2F0%2F0%3A0.json";
// Each of the three files qxlte reads here, the message, the interface file and the router state,
// appears once as a FIFO and once over its limit. The message has the smaller limit, 65536 bytes
// against 16777216.
const UnboundedFile kUnboundedFiles[] = {
    {"MessageFifo", "message.bin", Unbounded::Fifo, 0, {"apply", "@"}, "not a regular file"},
    {"MessageOverItsLimit",
     "message.bin",
     Unbounded::OverTheLimit,
     kMessageLimit,
     {"apply", "@"},
     "larger than 65536 bytes, the most an encoded message may be"},
    {"InterfaceFileFifo", kInterfaceFile, Unbounded::Fifo, 0, {"show"}, "not a regular file"},
    {"InterfaceFileOverItsLimit",
     kInterfaceFile,
     Unbounded::OverTheLimit,
     kStateFileLimit,
     {"apply", "--disable"},
     "larger than 16777216 bytes"},
    {"RouterStateFifo", "router.json", Unbounded::Fifo, 0, {"apply", "--disable"}, "not a regular file"},
    {"RouterStateOverItsLimit",
     "router.json",
     Unbounded::OverTheLimit,
     kStateFileLimit,
     {"show"},
     "larger than 16777216 bytes, the most a state file may hold"},
};

class QxlteUnboundedFile : public ::testing::TestWithParam<UnboundedFile> {};

// The good apply comes first for the same reason as in the other suites. The file is then swapped
// for one that must be turned down by its type or size, before its content counts.
TEST_P(QxlteUnboundedFile, IsRefusedAtOnceWithItsLimitNamed)
{
    const UnboundedFile &bad = GetParam();
    Qxlte qxlte;
    ASSERT_EQ(qxlte.run({"apply", "--enable"}).status, 0);
    std::string path = qxlte.stateDir() + "/" + bad.relativePath;
    (void)std::remove(path.c_str());
    if (bad.kind == Unbounded::Fifo) {
        // The stored file has to be gone by now, as mkfifo does not replace an existing path.
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else {
        // Sparse: one byte over the limit costs no disk.
        writeFile(path, "{}");
        // truncate lengthens the file here: the two bytes written grow to 65537 or 16777217, the
        // rest reading as zeros. Exactly limit bytes would still be allowed, hence the + 1.
        ASSERT_EQ(truncate(path.c_str(), bad.limit + 1), 0);
    }
    auto before = snapshot(qxlte.stateDir());
    // A copy, since the parameter is const and the real path is known only now that the state
    // directory exists.
    std::vector<std::string> args = bad.args;
    for (std::string &arg : args) {
        arg = arg == "@" ? path : arg;
    }
    Outcome outcome = qxlte.run(args);
    EXPECT_EQ(outcome.status, kFailed) << describe(args, outcome);
    // show names a bad stored file among its output, the others on standard error.
    EXPECT_NE((outcome.out + outcome.err).find(path + ": " + bad.reason), std::string::npos) << describe(args, outcome);
    // Also shows that a refused FIFO or oversized file is neither removed nor rewritten.
    EXPECT_EQ(snapshot(qxlte.stateDir()), before) << describe(args, outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, QxlteUnboundedFile, ::testing::ValuesIn(kUnboundedFiles),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

} // namespace
} // namespace qx::cli::test
