// qxlte against a hostile router: the served simulator misbehaves (hello,
// framing, size, message-id, encoding, pace) at the session's hello, the
// first lookup, a request whose result the module does not examine
// (CHANNEL_DOWN) or one it does (CHANNEL_UP). Every row must end in time,
// within a memory ceiling, with a bounded log, exit 1, say what failed, and
// leave the stored configuration as a failed apply leaves it. A router that
// stalls the SSH handshake itself must not keep a stop signal waiting.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <pwd.h>
#include <thread>
#include <unistd.h>

#include "qxlteProcess.h"
#include "sshdServer.h"
#include "stalledSshServer.h"

namespace qx::agent::test {
namespace {

using qx::cli::test::Outcome;
using qx::cli::test::Qxlte;

// The connect time-out is the default: a loaded machine may take seconds for
// an SSH set-up. The reply time-out is short to keep the slow rows quick.
// Each row's bound is generous over them.
constexpr char kConnectMs[] = "10000";
constexpr char kReplyMs[] = "4000";
// The whole command's bound (qxlte --deadline): no row may outlive it by
// more than the slack of a loaded machine.
constexpr char kDeadlineMs[] = "20000";
// qxlte's peak resident set in the normal build (the largest child's, in
// KiB): 11-17 MiB measured against every row, a reply of 5000 rpc-errors the
// largest; before the bounds a hostile reply took it past 100 MiB. The
// sanitizer build checks memory its own way.
constexpr long kPeakMemoryCeilingKiB = 32L * 1024;
// The log of one command against any row; before the bounds one reply of
// rpc-errors wrote 71,484 lines.
constexpr size_t kMaxStderrLines = 80;

constexpr char kChannelFile[] = "interfaces/Eth-channel1%2F0%2F0%3A0.json";

// Where the router misbehaves in `apply --force --enable --apn ctnet` on a
// set-up router: rpcs 1-3 are lookups, 4 CHANNEL_DOWN, 5 a lookup, 6
// CHANNEL_UP (counted in each session).
enum class Stage { Hello, FirstLookup, UnexaminedRequest, ExaminedRequest };

struct HostileRow { // NOLINT(clang-analyzer-optin.performance.Padding): a table row, fields in reading order
    const char *name;
    const char *misbehave; // @: the rpc of the stage
    Stage stage;
    const char *cause;   // in the log: what the client made of it
    const char *summary; // in the output: the truth about the requests ("" for none)
    int maxSeconds;      // the row's time bound
};

void PrintTo(const HostileRow &row, std::ostream *out)
{
    *out << row.name;
}

int rpcOf(Stage stage)
{
    switch (stage) {
    case Stage::FirstLookup: return 1;
    case Stage::UnexaminedRequest: return 4;
    case Stage::ExaminedRequest: return 6;
    default: return 0;
    }
}

const char *stageName(Stage stage)
{
    switch (stage) {
    case Stage::Hello: return "AtHello";
    case Stage::FirstLookup: return "AtFirstLookup";
    case Stage::UnexaminedRequest: return "AtUnexaminedRequest";
    default: return "AtExaminedRequest";
    }
}

constexpr char kTooLong[] = "makes the message longer than 1048576 bytes";
// The summary names the request the router left unanswered or refused (with
// the channel's hold-off after a failure, the ones not sent after it too).
constexpr char kUnanswered[] = " unanswered";
constexpr char kRefused[] = "1 refused";

// Lookups that fail make the module find no interface: nothing is sent.
#define AT_EACH_STAGE(Name, Misbehave, Cause, Seconds)                                                                 \
    {Name, Misbehave, Stage::FirstLookup, Cause, "", Seconds},                                                         \
        {Name, Misbehave, Stage::UnexaminedRequest, Cause, kUnanswered, Seconds},                                      \
    {                                                                                                                  \
        Name, Misbehave, Stage::ExaminedRequest, Cause, kUnanswered, Seconds                                           \
    }

const HostileRow kRows[] = {
    {"NeverSendsHello", "no-hello", Stage::Hello, "no hello from", "", 40},
    {"HelloWithoutBase", "no-base-hello", Stage::Hello, "offers no NETCONF base version", "", 40},
    {"EndlessHello", "endless-hello", Stage::Hello, "longer than 65536 bytes without an end marker", "", 40},
    AT_EACH_STAGE("EndlessReply", "endless-reply-at=@", kTooLong, 40),
    AT_EACH_STAGE("HugeChunk", "huge-chunk-at=@", "chunk of 4000000000 bytes", 40),
    AT_EACH_STAGE("HundredMegabyteReply", "long-reply-at=@:100", kTooLong, 40),
    AT_EACH_STAGE("WrongMessageId", "wrong-id-at=@", "answers message-id", 40),
    AT_EACH_STAGE("NoMessageId", "no-id-at=@", "carries no message-id", 40),
    AT_EACH_STAGE("CloseMidReply", "cut-at=@", "the router closed the session", 40),
    AT_EACH_STAGE("OneByteASecond", "trickle-at=@:1000", "no reply from", 40),
    AT_EACH_STAGE("UndeclaredEncoding", "bad-encoding-at=@", "libxml2: encoder error", 40),
    {"ThousandsOfRpcErrors", "errors-at=@:5000", Stage::FirstLookup, "5000 rpc-errors from", "", 40},
    {"ThousandsOfRpcErrors", "errors-at=@:5000", Stage::UnexaminedRequest, "5000 rpc-errors from", kRefused, 40},
    {"ThousandsOfRpcErrors", "errors-at=@:5000", Stage::ExaminedRequest, "5000 rpc-errors from", kRefused, 40},
};

std::string misbehave(const HostileRow &row)
{
    std::string text = row.misbehave;
    size_t at = text.find('@');
    return at == std::string::npos ? text : text.replace(at, 1, std::to_string(rpcOf(row.stage)));
}

bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

size_t lineCount(const std::string &text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string currentUser()
{
    const passwd *entry = getpwuid(getuid());
    return entry != nullptr ? entry->pw_name : "";
}

void copyFile(const std::string &from, const std::string &to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
}

class HostileRouter : public testing::TestWithParam<HostileRow> {
  protected:
    // A set-up router with LTE enabled on APN cmnet, made on --device sim and
    // handed to the served router through its state file.
    void setUpRouter(const SshdServer &server)
    {
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{"--sim-boot", kServedBoot, "apply", "--enable", "--apn", "cmnet"},
              std::vector<std::string>{"monitor", "--count", "1", "--interval", "1"}}) {
            Outcome done = qxlte.run(args);
            ASSERT_EQ(done.status, 0) << qx::cli::test::describe(args, done);
        }
        copyFile(qxlte.stateDir() + "/router.json", server.stateFile());
    }

    Qxlte qxlte;
};

TEST_P(HostileRouter, FailsInTimeWithinBoundsAndTellsTheTruth)
{
    const HostileRow &row = GetParam();
    auto server = SshdServer::start({"--misbehave", misbehave(row)});
    ASSERT_NE(server, nullptr);
    ASSERT_NO_FATAL_FAILURE(setUpRouter(*server));
    std::string routerBefore = server->servedStateJson();

    std::string target = "netconf://" + currentUser() + "@127.0.0.1:" + std::to_string(server->port());
    std::vector<std::string> args = {"--device",
                                     target,
                                     "--identity",
                                     server->identityFile(),
                                     "--known-hosts",
                                     server->knownHostsFile(),
                                     "--connect-timeout",
                                     kConnectMs,
                                     "--reply-timeout",
                                     kReplyMs,
                                     "--deadline",
                                     kDeadlineMs,
                                     "apply",
                                     "--force",
                                     "--enable",
                                     "--apn",
                                     "ctnet"};
    auto started = std::chrono::steady_clock::now();
    Outcome applied = qxlte.run(args);
    auto took = std::chrono::steady_clock::now() - started;
    std::string described = qx::cli::test::describe(args, applied);

    EXPECT_EQ(applied.status, 1) << described;
    EXPECT_TRUE(holds(applied.err, row.cause)) << described;
    EXPECT_LT(took, std::chrono::seconds(row.maxSeconds)) << described;
    RecordProperty("took_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    RecordProperty("stderr_lines", static_cast<int>(lineCount(applied.err)));
    EXPECT_LE(lineCount(applied.err), kMaxStderrLines) << described;
    // libxml2's own channel never writes: only the log sink does.
    EXPECT_FALSE(holds(applied.err, "encoding error :")) << described;
    EXPECT_FALSE(holds(applied.err, "I/O error :")) << described;
#if !defined(__SANITIZE_ADDRESS__)
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, kPeakMemoryCeilingKiB) << described;
    RecordProperty("peak_rss_kib", static_cast<int>(usage.ru_maxrss));
#endif
    if (*row.summary != '\0') {
        EXPECT_TRUE(holds(applied.out + applied.err, row.summary)) << described;
    } else {
        // Nothing reached the router.
        EXPECT_EQ(server->servedStateJson(), routerBefore);
    }
    // The new setting is stored once a session is open, whatever the router
    // did then; without a session the command stops before.
    std::string stored = qx::cli::test::readFile(qxlte.stateDir() + "/" + kChannelFile);
    EXPECT_TRUE(holds(stored, row.stage == Stage::Hello ? "\"cmnet\"" : "\"ctnet\"")) << stored;
}

INSTANTIATE_TEST_SUITE_P(NetconfSsh, HostileRouter, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<HostileRow> &testInfo) {
                             return std::string(testInfo.param.name) + stageName(testInfo.param.stage);
                         });

// A router that takes the connection and stalls the handshake holds monitor
// in its connect wait (the connect time-out far off) when SIGINT comes: the
// signal's cancel ends the wait, and monitor fails the connection as its
// own (exit 1), not by a second signal (130).
class StalledHandshakeStop : public testing::TestWithParam<Stall> {};

TEST_P(StalledHandshakeStop, SigintEndsMonitorAtOnce)
{
    // Time to reach the handshake's wait once the connection is taken.
    constexpr auto kSettle = std::chrono::milliseconds(200);
    // Proof that the connect time-out was not waited for, not a speed goal.
    constexpr auto kStopBound = std::chrono::seconds(2);
    auto server = StalledSshServer::start(GetParam());
    ASSERT_NE(server, nullptr);
    Qxlte qxlte;
    std::vector<std::string> args = {"--device",
                                     "netconf://127.0.0.1:" + std::to_string(server->port()),
                                     "--known-hosts",
                                     qxlte.stateDir() + "/known_hosts",
                                     "--connect-timeout",
                                     "60000",
                                     "monitor",
                                     "--interval",
                                     "1000",
                                     "--no-restore"};
    Qxlte::Background monitor = qxlte.start(args);
    ASSERT_GT(monitor.pid, 0);
    // Bounded: the connection comes within a second on an idle machine.
    for (int i = 0; i < 1000 && server->accepted() == 0; i++) {
        usleep(10000);
    }
    bool connected = server->accepted() > 0;
    if (connected) {
        std::this_thread::sleep_for(kSettle);
    }
    auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(monitor.pid, SIGINT), 0);
    Outcome stopped = Qxlte::finish(monitor);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
    ASSERT_TRUE(connected) << "qxlte never connected";
    RecordProperty("took_ms", static_cast<int>(took.count()));
    EXPECT_LT(took.count(), std::chrono::milliseconds(kStopBound).count()) << qx::cli::test::describe(args, stopped);
    EXPECT_EQ(stopped.status, 1) << qx::cli::test::describe(args, stopped);
}

INSTANTIATE_TEST_SUITE_P(NetconfSsh, StalledHandshakeStop,
                         testing::Values(Stall::NoBanner, Stall::KeyExchangeNeverEnds),
                         [](const testing::TestParamInfo<Stall> &testInfo) {
                             return testInfo.param == Stall::NoBanner ? "NoBanner" : "KeyExchangeNeverEnds";
                         });

} // namespace
} // namespace qx::agent::test
