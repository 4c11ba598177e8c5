// What apply takes before it stores anything: the interface the module
// applies to (others with --store-only only), APNs of the network
// identifier's form when typed, and messages it can convert or explain.
#include <gtest/gtest.h>

#include "qxlteMessages.h"
#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr char kChannelFile[] = "interfaces/Eth-channel1%2F0%2F0%3A0.json";
// The rule's wording, expected both when a typed APN is refused and when an encoded one is applied
// with a warning.
constexpr char kApnRuleWords[] = "labels of letters, digits and hyphens, each beginning and ending with a letter or "
                                 "digit, separated by dots, at most 62 characters";

bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

struct InterfaceCase {
    const char *name;
    std::vector<std::string> args; // after "apply --enable"
    int status;
    // Also selects the branch in the test: nullptr means that the state directory must stay empty
    // and that error must be set.
    const char *stored; // the file written, or nullptr for none
    const char *error;  // in standard error when refused
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of
// InterfaceCase; without it a failure would print the struct's raw bytes.
void PrintTo(const InterfaceCase &entry, std::ostream *out)
{
    *out << entry.name;
}

// The default channel needs no option, and its name must match in full: both ":1" and the name
// without ":0" are refused. Any other name is taken with --store-only, even a path: "../../etc/x"
// has its dots and slashes encoded to %2E%2E%2F%2E%2E%2Fetc%2Fx, one file name that cannot climb
// out of interfaces/. The channel itself with --store-only is refused as well.
const InterfaceCase kInterfaceCases[] = {
    {"TheChannelByDefault", {}, 0, kChannelFile, nullptr},
    {"TheChannelByName", {"-i", "Eth-channel1/0/0:0"}, 0, kChannelFile, nullptr},
    {"TheCellularInterface", {"-i", "Cellular1/0/0"}, kUsage, nullptr, "give --store-only"},
    {"ATypoOfTheChannel", {"--interface", "Eth-channel1/0/0:1"}, kUsage, nullptr, "give --store-only"},
    {"ThePrefixOfTheChannel", {"--interface", "Eth-channel1/0/0"}, kUsage, nullptr, "give --store-only"},
    {"APathOutOfTheDirectory", {"-i", "../../etc/x"}, kUsage, nullptr, "give --store-only"},
    {"TheCellularInterfaceStoredOnly",
     {"-i", "Cellular1/0/0", "--store-only"},
     0,
     "interfaces/Cellular1%2F0%2F0.json",
     nullptr},
    {"APathStoredOnlyStaysInside",
     {"--store-only", "-i", "../../etc/x"},
     0,
     "interfaces/%2E%2E%2F%2E%2E%2Fetc%2Fx.json",
     nullptr},
    {"TheChannelStoredOnly",
     {"--store-only"},
     kUsage,
     nullptr,
     "Eth-channel1/0/0:0 is applied (leave --store-only out)"},
};

class QxlteApplyInterface : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(QxlteApplyInterface, TakesTheModulesInterfaceAndOthersOnlyToStore)
{
    const InterfaceCase &entry = GetParam();
    Qxlte qxlte;
    std::vector<std::string> args = {"apply", "--enable"};
    // The case's own options follow "apply --enable", so an empty list tests the default
    // interface.
    args.insert(args.end(), entry.args.begin(), entry.args.end());
    Outcome outcome = qxlte.run(args);
    EXPECT_EQ(outcome.status, entry.status) << describe(args, outcome);
    auto files = snapshot(qxlte.stateDir());
    if (entry.stored != nullptr) {
        EXPECT_EQ(files.count(entry.stored), 1u) << describe(args, outcome);
    } else {
        EXPECT_TRUE(files.empty()) << "a refused apply wrote something\n" << describe(args, outcome);
        EXPECT_TRUE(holds(outcome.err, entry.error)) << describe(args, outcome);
        // A refusal goes to standard error alone; standard output must stay empty.
        EXPECT_EQ(outcome.out, "");
    }
}

// The name becomes part of the test's name, where GoogleTest takes letters, digits and
// underscores, so names in the table must be unique and have no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, QxlteApplyInterface, ::testing::ValuesIn(kInterfaceCases),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

struct ApnCase {
    const char *name;
    std::string apn;
    // The text expected between the parentheses of the error, without the parentheses themselves.
    const char *breach; // why it is refused, or nullptr when it is an APN
};

void PrintTo(const ApnCase &entry, std::ostream *out)
{
    *out << entry.name;
}

// Offsets count bytes from 0 and labels count from 1: '_' in "my_apn" is at offset 2, and
// "cm..net" splits into "cm", "" and "net", so label 2 is the empty one. A leading dot empties
// label 1, a trailing dot the label after it. Lengths of 62 and 63 stand on either side of the
// limit. The empty APN is accepted and asks for the carrier's default.
const ApnCase kApnCases[] = {
    {"OneLabel", "cmnet", nullptr},
    {"OneCharacter", "a", nullptr},
    {"LabelsWithHyphensAndDigits", "CMNET.mnc001.mcc460.gprs-1", nullptr},
    {"SixtyTwoCharacters", std::string(62, 'a'), nullptr},
    {"NoneForTheCarriersDefault", "", nullptr},
    {"SixtyThreeCharacters", std::string(63, 'a'), "it has 63 characters"},
    {"AnUnderscore", "my_apn", "'_' at offset 2"},
    {"ASpace", "my apn", "byte 0x20 at offset 2"},
    {"BeyondAscii", "\xe4\xb8\xad\xe5\x9b\xbd", "byte 0xe4 at offset 0"},
    {"LeadingDot", ".cmnet", "label 1 is empty"},
    {"TrailingDot", "cmnet.", "label 2 is empty"},
    {"TwoDots", "cm..net", "label 2 is empty"},
    {"LabelBeginningWithAHyphen", "cmnet.-gprs", "label 2 begins with '-'"},
    {"LabelEndingWithAHyphen", "cmnet-", "label 1 ends with '-'"},
};

class QxlteTypedApn : public ::testing::TestWithParam<ApnCase> {};

TEST_P(QxlteTypedApn, IsAnApnNetworkIdentifierOrRefusedNamingTheRule)
{
    const ApnCase &entry = GetParam();
    Qxlte qxlte;
    // The APN is an argument of its own, so the empty one still reaches the command as a value.
    std::vector<std::string> args = {"apply", "--enable", "--apn", entry.apn};
    Outcome outcome = qxlte.run(args);
    if (entry.breach == nullptr) {
        EXPECT_EQ(outcome.status, 0) << describe(args, outcome);
        // The APN can be compared without JSON escaping, because the accepted cases hold nothing
        // but letters, digits, dots and hyphens.
        EXPECT_TRUE(holds(readFile(qxlte.stateDir() + "/" + kChannelFile), "\"apn\": \"" + entry.apn + "\""));
        return;
    }
    EXPECT_EQ(outcome.status, kUsage) << describe(args, outcome);
    // Both parentheses are matched, so the breach must be the whole reason given and not just a
    // part of it.
    EXPECT_TRUE(holds(outcome.err, "is not an APN network identifier (" + std::string(entry.breach) + ")"))
        << describe(args, outcome);
    EXPECT_TRUE(holds(outcome.err, kApnRuleWords)) << describe(args, outcome);
    EXPECT_TRUE(snapshot(qxlte.stateDir()).empty()) << describe(args, outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, QxlteTypedApn, ::testing::ValuesIn(kApnCases),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

// The controller's APN is the controller's: applied as the module takes it,
// with the rule named on standard error.
TEST(QxlteEncodedApn, ThatBreaksTheRuleIsAppliedWithAWarning)
{
    Qxlte qxlte;
    // The argument "-" has apply take an encoded message, here given as the run's input, in place
    // of typed options.
    Outcome outcome = qxlte.run({"apply", "-"}, encodeSinglePdn(true, "my_apn"));
    EXPECT_EQ(outcome.status, 0) << describe({"apply", "-"}, outcome);
    EXPECT_TRUE(holds(outcome.err, "qxlte: warning: singlePdn.apn \"my_apn\" is not an APN network identifier "
                                   "('_' at offset 2): "))
        << outcome.err;
    EXPECT_TRUE(holds(outcome.err, kApnRuleWords)) << outcome.err;
    EXPECT_TRUE(holds(outcome.out, "converted:  single-PDN, Enable TRUE, Apn \"my_apn\"")) << outcome.out;
    // The APN is stored as it was sent; the warning changes nothing in it.
    EXPECT_TRUE(holds(readFile(qxlte.stateDir() + "/" + kChannelFile), "\"apn\": \"my_apn\""));

    // The counterpart: without it, a warning printed for every encoded APN would pass the checks
    // above.
    Outcome good = qxlte.run({"apply", "-"}, encodeSinglePdn(true, "cmnet"));
    EXPECT_EQ(good.status, 0);
    EXPECT_FALSE(holds(good.err, "warning")) << good.err;
}

// A multi-PDN part alone: shown whole, converted by the module, and its
// refusal explained.
TEST(QxlteMultiPdn, OnlyMessageIsShownWholeAndItsRefusalExplained)
{
    // The generated initializer sets the descriptor and defaults that protobuf-c needs before a
    // message can be packed.
    MultiPdnParam multi = MULTI_PDN_PARAM__INIT;
    multi.enable = 1;
    // Generated string fields are plain char pointers, hence the cast; the literal must not be
    // written to or freed through it.
    multi.apn = const_cast<char *>("cmnet");
    multi.index = 2;
    LteConf message = LTE_CONF__INIT;
    // The message just points at the local multi, which must live until encode has run. The
    // initializer leaves the single-PDN part unset, so this part travels alone.
    message.multipdn = &multi;
    Qxlte qxlte;
    Outcome outcome = qxlte.run({"apply", "-"}, encode(message));
    // The command line is in order and it is the module that refuses, so the status is 1 and not
    // 2.
    EXPECT_EQ(outcome.status, kFailed) << describe({"apply", "-"}, outcome);
    EXPECT_TRUE(holds(outcome.out, "LteConf { multiPdn { enable: true, apn: \"cmnet\", index: 2 } }")) << outcome.out;
    // The newline at the end of the match makes "nothing stored" the last words of the line.
    EXPECT_TRUE(holds(outcome.err, "qxlte: QXCtrl_LtePbToConf refused the configuration: EINVAL (-22): only "
                                   "single-PDN configurations are handled; nothing stored\n"))
        << outcome.err;
    EXPECT_TRUE(snapshot(qxlte.stateDir()).empty());
}

// The hint names the project's own message and .proto file.
TEST(QxlteUndecodable, MessageSaysHowToMakeOne)
{
    Qxlte qxlte;
    // Each of these bytes has its continuation bit set, so as protobuf the first field's tag never
    // ends and decoding must fail.
    Outcome outcome = qxlte.run({"apply", "-"}, "\xff\xff\xff");
    EXPECT_EQ(outcome.status, kFailed);
    const std::string command = "protoc-c --encode=LteConf -I<protodir> quorvexMsg.proto < text > file";
    EXPECT_TRUE(holds(outcome.err, command)) << outcome.err;
    // Ties the hint to the real definition: renaming the message in the .proto file makes this
    // fail until the hint follows. The leading newline asks for the definition at the start of a
    // line, not a mention within one.
    EXPECT_TRUE(holds(readFile(QXLTE_PROTO_FILE), "\nmessage LteConf {")) << QXLTE_PROTO_FILE;
}

} // namespace
} // namespace qx::cli::test
