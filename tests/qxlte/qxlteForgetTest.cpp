// qxlte forget: the one interface's stored configuration goes, under the
// state directory's lock; nothing stored is said, not passed over.
#include <gtest/gtest.h>

#include <chrono>

#include "qxPosix/FileLock.h"
#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

// Exit status for a well-formed command that could not be carried out; a wrong command line exits
// with 2 instead.
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr char kChannel[] = "Eth-channel1/0/0:0";
// The interface name with '/' written as %2F and ':' as %3A, so it forms one file name under
// interfaces/.
constexpr char kChannelFile[] = "interfaces/Eth-channel1%2F0%2F0%3A0.json";
constexpr char kCellularFile[] = "interfaces/Cellular1%2F0%2F0.json";

bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class QxlteForget : public ::testing::Test {
  protected:
    // Stores two interfaces, so a test can remove one and see that the other stays. A failed
    // ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_EQ(qxlte_.run({"apply", "--enable", "--apn", "cmnet"}).status, 0);
        // This interface is not the one the module applies to, so apply takes it with
        // --store-only.
        ASSERT_EQ(qxlte_.run({"apply", "-i", "Cellular1/0/0", "--store-only", "--disable"}).status, 0);
    }

    Qxlte qxlte_;
};

TEST_F(QxlteForget, RemovesOnlyThatInterfacesConfiguration)
{
    auto before = snapshot(qxlte_.stateDir());
    std::vector<std::string> args = {"forget", "-i", kChannel};
    Outcome outcome = qxlte_.run(args);
    ASSERT_EQ(outcome.status, 0) << describe(args, outcome);
    EXPECT_TRUE(holds(outcome.out, "Eth-channel1/0/0:0: removed " + qxlte_.stateDir() + "/" + kChannelFile))
        << outcome.out;

    auto after = snapshot(qxlte_.stateDir());
    // Taking the one expected loss out of the earlier snapshot turns the comparison into a check
    // on everything else: a file added, changed or lost besides it makes the two differ.
    before.erase(kChannelFile);
    EXPECT_EQ(after, before) << "forget touched more than the one file";
    // The comparison would also hold if neither snapshot had this file, so its presence is checked
    // by itself.
    EXPECT_EQ(after.count(kCellularFile), 1u);
    Outcome shown = qxlte_.run({"show"});
    // The two spaces are part of the match, so the name followed by anything else in the output
    // does not count.
    EXPECT_FALSE(holds(shown.out, "Eth-channel1/0/0:0  ")) << shown.out;
    EXPECT_TRUE(holds(shown.out, "Cellular1/0/0  ")) << shown.out;
}

struct Refusal {
    const char *name;
    std::vector<std::string> args;
    int status;
    const char *error;
};

void PrintTo(const Refusal &refusal, std::ostream *out)
{
    *out << refusal.name;
}

const Refusal kRefusals[] = {
    {"NothingStored", {"forget", "-i", "Eth-channel1/0/1"}, kFailed, "qxlte: nothing is stored for Eth-channel1/0/1"},
    {"NoInterfaceNamed", {"forget"}, kUsage, "qxlte: say whose configuration goes: --interface NAME"},
    {"EmptyName", {"forget", "--interface="}, kUsage, "qxlte: an interface name must be 1 to 63 characters long"},
    {"AnOperand", {"forget", "-i", kChannel, "extra"}, kUsage, "qxlte: unexpected argument 'extra'"},
};

// Takes WithParamInterface and not TestWithParam, because QxlteForget already derives from
// ::testing::Test and a second Test base would be ambiguous.
class QxlteForgetRefuses : public QxlteForget, public ::testing::WithParamInterface<Refusal> {};

TEST_P(QxlteForgetRefuses, SaysWhyAndLeavesTheStateAsItWas)
{
    const Refusal &refusal = GetParam();
    auto before = snapshot(qxlte_.stateDir());
    Outcome outcome = qxlte_.run(refusal.args);
    EXPECT_EQ(outcome.status, refusal.status) << describe(refusal.args, outcome);
    EXPECT_TRUE(holds(outcome.err, refusal.error)) << describe(refusal.args, outcome);
    EXPECT_EQ(snapshot(qxlte_.stateDir()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, QxlteForgetRefuses, ::testing::ValuesIn(kRefusals),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST_F(QxlteForget, ASecondForgetOfTheSameInterfaceSaysNothingIsStored)
{
    // The first forget must succeed, or the refusal of the second would not show that the file had
    // gone.
    ASSERT_EQ(qxlte_.run({"forget", "-i", "Cellular1/0/0"}).status, 0);
    Outcome again = qxlte_.run({"forget", "-i", "Cellular1/0/0"});
    EXPECT_EQ(again.status, kFailed);
    EXPECT_TRUE(holds(again.err, "qxlte: nothing is stored for Cellular1/0/0")) << again.err;
}

// A directory that is not there holds nothing, and is not made for it.
TEST(QxlteForgetNoState, InADirectoryThatIsNotThereSaysSoAndCreatesNothing)
{
    // Used without the fixture, so nothing has been stored and the closing snapshot can be
    // expected to be empty.
    Qxlte qxlte;
    std::string missing = qxlte.stateDir() + "/missing";
    std::vector<std::string> args = {"--state-dir", missing, "forget", "-i", kChannel};
    Outcome outcome = qxlte.run(args);
    EXPECT_EQ(outcome.status, kFailed) << describe(args, outcome);
    EXPECT_TRUE(holds(outcome.err, "state directory " + missing + " does not exist")) << outcome.err;
    EXPECT_TRUE(snapshot(qxlte.stateDir()).empty());
}

TEST_F(QxlteForget, WaitsForTheChangeLockAndRemovesNothingWithoutIt)
{
    qx::posix::FileLock held;
    ASSERT_TRUE(
        qx::posix::FileLock::acquire(qxlte_.stateDir() + "/qxlte.lock", 0600, std::chrono::milliseconds(0), held).ok());
    // Taken after the lock is acquired, so that a lock file made by acquire is in both snapshots.
    auto before = snapshot(qxlte_.stateDir());
    // A short wait ends the run soon, since the test holds the lock throughout; the error must
    // quote the same 100 ms.
    std::vector<std::string> args = {"--lock-wait", "100", "forget", "-i", kChannel};
    Outcome outcome = qxlte_.run(args);
    EXPECT_EQ(outcome.status, kFailed) << describe(args, outcome);
    EXPECT_TRUE(holds(outcome.err, "is still locked after 100 ms")) << outcome.err;
    EXPECT_EQ(snapshot(qxlte_.stateDir()), before);
}

} // namespace
} // namespace qx::cli::test
