// The state directory as a shared place: a wait for its lock that says whom
// it waits for and is bounded by --lock-wait, a named directory that is not
// there refused by the commands that only read, and dead writers' leftovers
// cleared by the next writer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "childProcess.h"
#include "qxPosix/FileLock.h"
#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

// Exit statuses expected of qxlte: 1 when a command ran and failed, 2 when its command line was
// not accepted.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Any stat failure counts as absent, and a symbolic link is followed, so a dangling one counts as
// absent too.
bool exists(const std::string &path)
{
    struct stat info = {};
    return stat(path.c_str(), &info) == 0;
}

// The change lock held by this test, as a qxlte holds it (its pid recorded
// in the lock file) or as another program would (a bare flock).
struct LockHolder {
    const char *name;
    // When false the lock file names nobody, so qxlte has to learn the holder's pid by another way
    // than reading its record.
    bool recordsPid;
    std::string says; // "%" stands for this test's pid
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LockHolder. Failure messages then show the row's name instead of its raw bytes.
void PrintTo(const LockHolder &holder, std::ostream *out)
{
    *out << holder.name;
}

const LockHolder kHolders[] = {
    {"AQxlteThatRecordedItsPid", true, "by another qxlte (pid %)"},
    {"AnotherProgramsFlock", false, "by pid % ("},
};

class QxlteLockWait : public ::testing::TestWithParam<LockHolder> {
  protected:
    // A fatal failure here keeps the test body from running. Without the lock held, qxlte would
    // have nothing to wait for and the tests would check the wrong thing.
    void SetUp() override
    {
        ASSERT_TRUE(
            qx::posix::FileLock::acquire(qxlte_.stateDir() + "/qxlte.lock", 0600, std::chrono::milliseconds(0), held_)
                .ok());
        if (GetParam().recordsPid) {
            ASSERT_TRUE(held_.recordHolder().ok());
        }
        says_ = GetParam().says;
        // Each row's text needs its "%": without one, find gives npos and replace throws. For pid
        // 4242 the first row becomes "by another qxlte (pid 4242)".
        says_.replace(says_.find('%'), 1, std::to_string(getpid()));
    }

    Qxlte qxlte_;
    // Declared after qxlte_, so it is destroyed before the object whose state directory it locks.
    qx::posix::FileLock held_;
    std::string says_;
};

// The bound lies past the one-second notice on purpose: of 1500 ms, 1000 are gone when the notice
// comes, which is why it must promise 500 ms more.
TEST_P(QxlteLockWait, SaysWhoHoldsItAfterASecondAndGivesUpAtTheBound)
{
    std::vector<std::string> args = {"--lock-wait", "1500", "apply", "--enable"};
    const auto started = std::chrono::steady_clock::now();
    Outcome outcome = qxlte_.run(args);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(outcome.status, kFailed) << describe(args, outcome);
    // "is locked" cannot match inside the failure text, which reads "is still locked", so a hit
    // for this string is the early notice and not the final error.
    const std::string notice = "qxlte: state directory " + qxlte_.stateDir() + " is locked " + says_;
    const std::string failure =
        "qxlte: state directory " + qxlte_.stateDir() + " is still locked after 1500 ms (--lock-wait 1500) " + says_;
    size_t noticeAt = outcome.err.find(notice);
    ASSERT_NE(noticeAt, std::string::npos) << describe(args, outcome);
    EXPECT_TRUE(holds(outcome.err.substr(noticeAt), "; waiting up to 500 ms more (--lock-wait 1500)\n")) << outcome.err;
    EXPECT_LT(noticeAt, outcome.err.find(failure)) << describe(args, outcome);
    // Only the bare flock has a holder that is not known as a qxlte, so the extra remark is asked
    // for in that row alone.
    if (!GetParam().recordsPid) {
        EXPECT_TRUE(holds(outcome.err, "), which is not a qxlte")) << outcome.err;
    }
    // The lower limit shows that the whole wait was spent before giving up. The upper one is wide,
    // to leave room for a slow machine while still catching a wait that ignores its bound.
    EXPECT_GE(took, std::chrono::milliseconds(1500));
    EXPECT_LT(took, std::chrono::seconds(20));
    // File names under interfaces/ are percent-encoded: %2F is a slash and %3A a colon, so this is
    // the file of Eth-channel1/0/0:0. Its absence shows that the refused apply stored nothing.
    EXPECT_EQ(snapshot(qxlte_.stateDir()).count("interfaces/Eth-channel1%2F0%2F0%3A0.json"), 0u);
}

// 300 ms end before the one-second notice is due, so the failure is the only message about the
// lock, and it must still name the holder.
TEST_P(QxlteLockWait, AShortWaitIsSilentUntilItFails)
{
    std::vector<std::string> args = {"--lock-wait", "300", "apply", "--enable"};
    Outcome outcome = qxlte_.run(args);
    EXPECT_EQ(outcome.status, kFailed) << describe(args, outcome);
    EXPECT_FALSE(holds(outcome.err, "waiting up to")) << outcome.err;
    EXPECT_TRUE(holds(outcome.err, "is still locked after 300 ms (--lock-wait 300) " + says_)) << outcome.err;
}

TEST_P(QxlteLockWait, ALockLetGoWhileSaidGoesOnWithTheCommand)
{
    // The release after 1500 ms falls between the notice at one second and the 60-second limit, so
    // the command both speaks and succeeds.
    std::thread letGo([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        held_.release();
    });
    std::vector<std::string> args = {"apply", "--enable"};
    Outcome outcome = qxlte_.run(args);
    // The thread uses held_, so it must have ended before the fixture is destroyed; destroying a
    // std::thread that is still joinable would also end the whole process.
    letGo.join();
    EXPECT_EQ(outcome.status, 0) << describe(args, outcome);
    EXPECT_TRUE(holds(outcome.err, says_ + "")) << outcome.err;
    // No --lock-wait is given, so this also fixes the default: 60000 ms less the second already
    // waited leaves 59 s.
    EXPECT_TRUE(holds(outcome.err, "; waiting up to 59 s more (--lock-wait 60000)\n")) << outcome.err;
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, which limits what a row's name may be.
INSTANTIATE_TEST_SUITE_P(Holders, QxlteLockWait, ::testing::ValuesIn(kHolders),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(QxlteLockWaitOption, IsBounded)
{
    Qxlte qxlte;
    // One past the upper limit, one below the lower, and a word. The "-1" must be taken as the
    // option's value, not as an option of its own.
    for (const char *value : {"3600001", "-1", "soon"}) {
        std::vector<std::string> args = {"--lock-wait", value, "apply", "--enable"};
        Outcome outcome = qxlte.run(args);
        EXPECT_EQ(outcome.status, kUsage) << describe(args, outcome);
        EXPECT_TRUE(holds(outcome.err,
                          "qxlte: --lock-wait must be a number from 0 to 3600000, not '" + std::string(value) + "'"))
            << outcome.err;
    }
}

// "@" stands for a scratch directory in which nothing else is.
struct MissingDir {
    const char *name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    // Compared with the whole of standard error once "@" is filled in, so no other line may come
    // with it.
    const char *error; // how the last line begins; nullptr for none
};

void PrintTo(const MissingDir &entry, std::ostream *out)
{
    *out << entry.name;
}

const MissingDir kMissingDirs[] = {
    {"NamedByTheOption",
     {"--state-dir", "@/state", "show"},
     {},
     kFailed,
     "qxlte: state directory @/state (named by --state-dir) does not exist"},
    {"NamedByTheOptionAsJson",
     {"--state-dir", "@/state", "show", "--json"},
     {},
     kFailed,
     "qxlte: state directory @/state (named by --state-dir) does not exist"},
    {"NamedByTheVariable",
     {"show"},
     {{"QXLTE_STATE_DIR", "@/state"}},
     kFailed,
     "qxlte: state directory @/state (named by $QXLTE_STATE_DIR) does not exist"},
    {"NamedButAFile",
     {"--state-dir", "@/file", "show"},
     {},
     kFailed,
     "qxlte: state directory @/file is not a directory"},
    {"TheDefaultNotThereYet", {"show"}, {{"QXLTE_STATE_DIR", ""}, {"XDG_STATE_HOME", "@/xdg"}}, 0, nullptr},
};

class QxlteMissingStateDir : public ::testing::TestWithParam<MissingDir> {};

TEST_P(QxlteMissingStateDir, IsAnErrorForAReaderWhenNamed)
{
    const MissingDir &entry = GetParam();
    Qxlte qxlte;
    TempDir scratch;
    writeFile(scratch.path() + "/file", "not a directory\n");
    // Fills in every "@", as in "@/state", and is used on arguments, environment and expected
    // error alike, so that all three name the same directory.
    auto place = [&](std::string text) {
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
            text.replace(at, 1, scratch.path());
        }
        return text;
    };
    std::vector<std::string> args;
    for (const std::string &arg : entry.args) {
        args.push_back(place(arg));
    }
    std::map<std::string, std::string> env;
    for (const auto &[name, value] : entry.env) {
        env[name] = place(value);
    }
    // Taken after the plain file is written, so that this file is not mistaken for something the
    // reader created.
    auto before = snapshot(scratch.path());

    Outcome outcome = qxlte.run(args, "", env);
    EXPECT_EQ(outcome.status, entry.status) << describe(args, outcome);
    if (entry.error != nullptr) {
        EXPECT_EQ(outcome.err, place(entry.error) + "\n") << describe(args, outcome);
        EXPECT_EQ(outcome.out, "");
    } else {
        EXPECT_TRUE(holds(outcome.out, "none yet")) << describe(args, outcome);
    }
    EXPECT_EQ(snapshot(scratch.path()), before) << "a reader created something";
    // The two places a reader might be tempted to create are also looked up by name, beside the
    // comparison of snapshots.
    EXPECT_FALSE(exists(scratch.path() + "/state"));
    EXPECT_FALSE(exists(scratch.path() + "/xdg"));
}

INSTANTIATE_TEST_SUITE_P(Cases, QxlteMissingStateDir, ::testing::ValuesIn(kMissingDirs),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

// Each file is written through a temporary beside it; the next writer in a
// directory clears every dead writer's, whichever file it was for.
TEST(QxlteStaleTemporaries, TheNextWriterInADirectoryRemovesEveryDeadWritersOnes)
{
    Qxlte qxlte;
    // A first apply leaves a state directory that a writer has already used, in which the
    // leftovers are then laid.
    ASSERT_EQ(qxlte.run({"apply", "--enable"}).status, 0);
    const std::string gone = std::to_string(qx::test::goneProcessId());
    const std::string live = std::to_string(getpid());
    const std::string interfaces = qxlte.stateDir() + "/interfaces/";
    struct Leftover {
        std::string path;
        bool removed;
    };
    // A temporary's name is the target file, ".qxtmp.", the writer's pid, a dot and six
    // characters. The rows differ from that in one point at a time: a live pid, or an ending of
    // five characters ("short"), must keep the file.
    const Leftover leftovers[] = {
        {interfaces + "Eth-channel1%2F0%2F0%3A0.json.qxtmp." + gone + ".AAAAAA", true},
        {interfaces + "Cellular1%2F0%2F0.json.qxtmp." + gone + ".BBBBBB", true},
        {interfaces + "Cellular1%2F0%2F0.json.qxtmp." + live + ".CCCCCC", false}, // this test writes it
        {interfaces + "Cellular1%2F0%2F0.json.qxtmp." + gone + ".short", false},  // not a temporary's name
        {interfaces + "notes.txt", false},
        {qxlte.stateDir() + "/notes.json.qxtmp." + gone + ".DDDDDD", true},
    };
    for (const Leftover &leftover : leftovers) {
        writeFile(leftover.path, "partial");
    }

    // The apply writes the channel's file; the monitor the router's state,
    // creating the LTE interfaces.
    ASSERT_EQ(qxlte.run({"apply", "--disable"}).status, 0);
    ASSERT_EQ(qxlte.run({"monitor", "--count", "1"}).status, 0);
    // Kept files matter as much as removed ones: a cleanup that took a live writer's temporary
    // would break a write still going on.
    for (const Leftover &leftover : leftovers) {
        EXPECT_EQ(exists(leftover.path), !leftover.removed) << leftover.path;
    }
}

} // namespace
} // namespace qx::cli::test
