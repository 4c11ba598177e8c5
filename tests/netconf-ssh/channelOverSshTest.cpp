// The agent core's Comware channel on a NETCONF-over-SSH session to the
// served simulated router: host keys, authentication, rpc-errors, and a
// router that dies, stalls, answers late or garbles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

#include "capturedLog.h"
#include "qxPosix/AtomicReplace.h"
#include "qxPosix/RegularFile.h"
#include "qxComwareSim/Router.h"
#include "qxComwareSim/Channel.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"
#include "quorvexNetconfSsh.h"
#include "requestCatalogue.h"
#include "sshdServer.h"

namespace qx::agent::test {
namespace {

// A valid host key that is not the fixture's.
constexpr char kOtherHostKey[] = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIAc9b8pWFFnOp7vu+PbylIvdw5K9td5S6jqZRpEjXqp0";
// Short bounds where a test waits for one to fire.
// Bounds for the tests that wait for a time-out: short enough to keep the
// suite quick, long enough that a loaded machine (sanitizers, parallel ctest)
// still answers the requests that are meant to be answered.
constexpr uint32_t kShortReplyMs = 1000;
// Set as the connect time-out by the test whose router sends no hello, so the wait for the hello
// has to fall under this bound.
constexpr uint32_t kShortConnectMs = 3000;
// A reply this late comes well after the short bound has fired.
constexpr int kLateReplyMs = 4000;
// The server's logs and the known-hosts file are small.
constexpr size_t kMaxFileSize = 64 << 20;

// A file that is missing, too large or unreadable reads as empty text, so a caller that searches
// the result finds nothing and its check fails there.
std::string readFile(const std::string &path)
{
    std::string text;
    return qx::posix::readRegularFile(path, kMaxFileSize, text).ok() ? text : std::string();
}

// Replaces the whole file, so text from an earlier write does not remain. It returns void because
// gtest's ASSERT macros need a void function.
void writeFile(const std::string &path, const std::string &text)
{
    qx::posix::Status status = qx::posix::replaceFile(path, text, 0644);
    ASSERT_TRUE(status.ok()) << status.message;
}

// Sends one edit-config with the merge operation and waits for its result: 0 when it was accepted,
// otherwise a negative errno value such as -EEXIST.
QX_ERR_T send(const std::string &request)
{
    return QX_ComwareNetconfSendRequestSyncXml(request.c_str(), QX_NETCONF_EDIT_CONFIG, QX_NETCONF_EDIT_MERGE, 0);
}

// An answer of 0 means no index was obtained. It does not say whether the router lacks the
// interface or could not be asked; the channel's LastLookup count tells these apart.
uint32_t lookup(const char *ifName)
{
    return QX_ComwareGetIfIndexByName(ifName);
}

// The channel is reached through plain functions without a handle, so its state is shared by the
// whole process. Each test here therefore starts its own server, switches the channel to it with
// use(), and leaves the channel closed for the next test.
class ChannelOverSsh : public testing::Test {
  protected:
    void TearDown() override
    {
        // The channel is closed while the server still runs, so that the session can end in an
        // orderly way; destroying the server first would cut it off.
        QX_ComwareChannelClose();
        server.reset();
    }

    // The arguments go to the server's start; with none, the router behaves. The misbehaviour
    // tests pass "--misbehave" and a word such as "stall-at=2", where 2 is the rpc at which it
    // happens.
    void startServer(const std::vector<std::string> &args = {})
    {
        server = SshdServer::start(args);
        ASSERT_NE(server, nullptr);
    }

    // Switches the channel to the SSH session. The reason is cleared first, so that text left by
    // an earlier call in the same test cannot satisfy a check made after this one.
    QX_ERR_T use(const QX_NETCONF_SSH_SETTINGS &settings)
    {
        reason[0] = '\0';
        return QX_ComwareChannelUseNetconfSsh(&settings, reason, sizeof reason);
    }

    std::string reasonText() const
    {
        return reason;
    }

    CapturedLog log;
    std::unique_ptr<SshdServer> server;
    char reason[512] = "";
};

// What the client's known-hosts file holds before the first connection: the server's real key, a
// different key for the same address, nothing, or no file at all.
enum class KnownHosts { Recorded, OtherKey, Empty, NoFile };

struct HostKeyCase {
    const char *name;
    KnownHosts file;
    BOOL acceptNew;
    // 0 for an open session, or the negative errno value that use() must return.
    QX_ERR_T expected;
    const char *reason; // part of the reason given for a refusal
};

void PrintTo(const HostKeyCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// A key that differs from the recorded one is refused whether or not new keys are accepted:
// acceptNew matters just for a host without an entry. An empty file and a missing one must give
// the same refusal.
const HostKeyCase kHostKeyCases[] = {
    {"RecordedKeyIsAccepted", KnownHosts::Recorded, FALSE, 0, ""},
    {"ChangedKeyIsRefused", KnownHosts::OtherKey, FALSE, -EKEYREJECTED, "differs from the one recorded"},
    {"ChangedKeyIsRefusedEvenWhenNewKeysAreAccepted", KnownHosts::OtherKey, TRUE, -EKEYREJECTED, "differs"},
    {"UnknownHostIsRefused", KnownHosts::Empty, FALSE, -EKEYREJECTED, "is not in"},
    {"MissingKnownHostsFileIsRefused", KnownHosts::NoFile, FALSE, -EKEYREJECTED, "is not in"},
    {"UnknownHostIsAddedWhenAskedFor", KnownHosts::Empty, TRUE, 0, ""},
};

// ChannelOverSsh already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class HostKey : public ChannelOverSsh, public testing::WithParamInterface<HostKeyCase> {};

TEST_P(HostKey, IsCheckedAgainstTheKnownHostsFile)
{
    const HostKeyCase &c = GetParam();
    startServer();
    const std::string recorded = readFile(server->knownHostsFile());
    // The client gets a known-hosts file of its own, so the one that came with the server stays as
    // it was and can be compared with later.
    const std::string knownHosts = server->dir() + "/client_known_hosts";
    switch (c.file) {
    case KnownHosts::Recorded: writeFile(knownHosts, recorded); break;
    case KnownHosts::OtherKey:
        writeFile(knownHosts, "[127.0.0.1]:" + std::to_string(server->port()) + " " + kOtherHostKey + "\n");
        break;
    case KnownHosts::Empty: writeFile(knownHosts, ""); break;
    case KnownHosts::NoFile: break;
    }
    QX_NETCONF_SSH_SETTINGS settings = server->settings();
    // The settings hold a bare pointer into knownHosts, so that string has to live, unchanged, for
    // as long as the settings are used.
    settings.KnownHostsFile = knownHosts.c_str();
    settings.AcceptNewHostKey = c.acceptNew;

    EXPECT_EQ(use(settings), c.expected) << reasonText();
    if (c.expected < 0) {
        EXPECT_NE(reasonText().find(c.reason), std::string::npos) << reasonText();
        EXPECT_NE(reasonText().find("SHA256:"), std::string::npos) << "the fingerprint to check: " << reasonText();
        // The two routers give the same name different indexes, 3 on the default simulated router
        // and 7 on the served one. The index therefore shows which device the channel is using,
        // here that a refused connection did not replace it.
        EXPECT_EQ(lookup("Cellular1/0/0"), 3U) << "the channel keeps its device: the default simulated router";
        return;
    }
    EXPECT_EQ(lookup("Cellular1/0/0"), 7U);
    if (c.acceptNew) {
        // Recorded now: the next session needs no permission.
        QX_ComwareChannelClose();
        // With the permission withdrawn, a session can open just because the key was written to
        // the file by the connection before.
        settings.AcceptNewHostKey = FALSE;
        EXPECT_EQ(use(settings), 0) << reasonText();
        // The host field is cut off and 60 characters after it are compared. For an ssh-ed25519
        // key that is 12 characters of type and space, then 48 of the key, enough to recognise it
        // without depending on how the host or the line's end is written.
        EXPECT_NE(readFile(knownHosts).find(recorded.substr(recorded.find(' ') + 1, 60)), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(ChannelOverSsh, HostKey, testing::ValuesIn(kHostKeyCases),
                         [](const testing::TestParamInfo<HostKeyCase> &Info) { return Info.param.name; });

// A key added because new keys were allowed is told by the fingerprint a
// refusal shows for it, and only after the connection that added it.
TEST_F(ChannelOverSsh, NewHostKeyAddedIsToldByItsFingerprint)
{
    startServer();
    const std::string knownHosts = server->dir() + "/client_known_hosts";
    writeFile(knownHosts, "");
    QX_NETCONF_SSH_SETTINGS settings = server->settings();
    settings.KnownHostsFile = knownHosts.c_str();
    char fingerprint[QX_NETCONF_SSH_FINGERPRINT_SIZE] = "";
    char file[256] = "";

    // This refusal serves two ends: its text shows the fingerprint to compare with later, and the
    // call after it proves that a refused key is not reported as added.
    ASSERT_EQ(use(settings), -EKEYREJECTED) << reasonText();
    const std::string refusal = reasonText();
    EXPECT_EQ(QX_NetconfSshRecordedHostKey(fingerprint, sizeof fingerprint, file, sizeof file), -ENOENT);

    settings.AcceptNewHostKey = TRUE;
    ASSERT_EQ(use(settings), 0) << reasonText();
    ASSERT_EQ(QX_NetconfSshRecordedHostKey(fingerprint, sizeof fingerprint, file, sizeof file), 0);
    // Searching backwards from position 0 can match at the start alone, so this checks that the
    // fingerprint begins with "SHA256:".
    EXPECT_EQ(std::string(fingerprint).rfind("SHA256:", 0), 0U) << fingerprint;
    // The closing bracket belongs to the searched text, so a fingerprint cut short would not
    // match.
    EXPECT_NE(refusal.find(std::string("ssh-ed25519 ") + fingerprint + ")"), std::string::npos)
        << fingerprint << " is not the key the refusal showed: " << refusal;
    EXPECT_EQ(std::string(file), knownHosts);
    EXPECT_EQ(QX_NetconfSshRecordedHostKey(fingerprint, sizeof fingerprint, nullptr, 0), 0) << "the file is optional";
    // Eight bytes hold "SHA256:" and the terminator but no digest. The buffer starts as "x" so
    // that the empty string afterwards proves the call cleared it instead of leaving old or
    // partial text.
    char tooSmall[8] = "x";
    EXPECT_EQ(QX_NetconfSshRecordedHostKey(tooSmall, sizeof tooSmall, nullptr, 0), -ERANGE);
    EXPECT_STREQ(tooSmall, "");
    EXPECT_EQ(QX_NetconfSshRecordedHostKey(nullptr, 0, nullptr, 0), -EINVAL);

    // Known from now on: the next connection adds nothing.
    QX_ComwareChannelClose();
    // AcceptNewHostKey is still TRUE here. The -ENOENT that follows thus comes from the key being
    // known already, and the result of the earlier connection must not linger: the fingerprint
    // buffer is emptied too.
    ASSERT_EQ(use(settings), 0) << reasonText();
    EXPECT_EQ(QX_NetconfSshRecordedHostKey(fingerprint, sizeof fingerprint, file, sizeof file), -ENOENT);
    EXPECT_STREQ(fingerprint, "");
}

TEST_F(ChannelOverSsh, IdentityTheRouterDoesNotKnowIsRefused)
{
    startServer();
    QX_NETCONF_SSH_SETTINGS settings = server->settings();
    // The server's own host key file can be read and parsed as a private key, so the attempt gets
    // as far as authentication and fails there. The missing file below fails earlier, yet both
    // return -EACCES; the reason text is what separates them.
    const std::string strangerKey = server->dir() + "/host_key"; // a valid key, not authorized
    settings.IdentityFile = strangerKey.c_str();
    EXPECT_EQ(use(settings), -EACCES);
    EXPECT_NE(reasonText().find("refused public-key authentication"), std::string::npos) << reasonText();

    const std::string missingKey = server->dir() + "/no_such_key";
    settings.IdentityFile = missingKey.c_str();
    EXPECT_EQ(use(settings), -EACCES);
    EXPECT_NE(reasonText().find("cannot read the private key"), std::string::npos) << reasonText();
}

// Runs an accepted request, a refused one and a failed authentication, so that log lines from
// success and failure are both present, then searches the log for each line of the two private
// keys used.
TEST_F(ChannelOverSsh, LogLinesHoldNoKeyMaterial)
{
    startServer();
    QX_NETCONF_SSH_SETTINGS settings = server->settings();
    ASSERT_EQ(use(settings), 0) << reasonText();
    EXPECT_EQ(send(qx::lte::test::goldenText(qx::lte::test::kCellularInit)), 0);
    EXPECT_EQ(send(qx::lte::test::goldenText(qx::lte::test::kCellularInit)), -EEXIST);
    QX_ComwareChannelClose();
    const std::string host = server->dir() + "/host_key";
    settings.IdentityFile = host.c_str();
    EXPECT_EQ(use(settings), -EACCES);

    // With an empty log the searches below would pass without proving anything.
    ASSERT_FALSE(log.lines().empty());
    for (const std::string &keyFile : {server->identityFile(), host}) {
        std::istringstream key(readFile(keyFile));
        std::string line;
        while (std::getline(key, line)) {
            // Lines with dashes are the header and footer of the key file, not key data. Lines of
            // 16 characters or fewer, such as a short last line, are skipped because they could
            // match other log text by chance.
            if (line.find("-----") == std::string::npos && line.size() > 16) {
                EXPECT_EQ(log.all().find(line), std::string::npos) << "key material in the log";
            }
        }
    }
}

// The same requests give the same results over SSH as on the simulated router
// in process: the served router's rpc-errors are mapped back to the codes the
// in-process channel returns.
struct RefusedRequest {
    const char *name;
    std::string text;
    QX_ERR_T expected;
};

// Leaves the rpc element open. Rows that want a well-formed message close it themselves;
// MalformedMessage leaves both its elements unclosed on purpose.
const std::string kRpcStart = "<rpc message-id='101' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'>";

// The order is part of the data: the first request must be applied for the identical second one to
// meet existing data and give -EEXIST. A run needs a freshly booted router and has to send the
// list from top to bottom.
std::vector<RefusedRequest> refusedRequests()
{
    return {
        {"Applied", qx::lte::test::goldenText(qx::lte::test::kCellularInit), 0},
        {"DataExists", qx::lte::test::goldenText(qx::lte::test::kCellularInit), -EEXIST},
        {"MalformedMessage", kRpcStart + "<edit-config>", -EPROTO},
        {"UnknownElement",
         kRpcStart + "<edit-config><target><running/></target><config><top xmlns='" + qx::lte::test::kDefaultComwareNs +
             "'><NoSuchModule/></top></config></edit-config></rpc>",
         -ENOENT},
        {"InvalidValue", qx::lte::test::expectedRequest(qx::lte::test::kDdrInit, 99), -EINVAL},
        {"OperationNotSupported", kRpcStart + "<discard-changes/></rpc>", -EPERM},
    };
}

TEST_F(ChannelOverSsh, RpcErrorsGiveTheResultsOfTheInProcessRouter)
{
    startServer();
    ASSERT_EQ(use(server->settings()), 0) << reasonText();
    const std::vector<RefusedRequest> requests = refusedRequests();
    // The results are kept until the channel has moved to the in-process router, since the channel
    // uses one device at a time.
    std::vector<QX_ERR_T> overSsh;
    overSsh.reserve(requests.size());
    for (const RefusedRequest &request : requests) {
        overSsh.push_back(send(request.text));
    }
    QX_ComwareChannelClose();

    char error[256] = "";
    // Boots from the same configuration as the served router. With another starting state the two
    // runs could differ for reasons unrelated to SSH.
    ASSERT_EQ(QX_ComwareChannelUseSimulator(nullptr, kServedBoot, nullptr, error, sizeof error), 0) << error;
    for (size_t i = 0; i < overSsh.size(); i++) {
        const RefusedRequest &request = requests[i];
        SCOPED_TRACE(request.name);
        EXPECT_EQ(overSsh[i], request.expected);
        // Sends the request again, now in process. The loop keeps the order of the first run, so
        // the second row again follows the request that creates its data.
        EXPECT_EQ(overSsh[i], send(request.text)) << "in process";
    }
    // The text names the SSH server's address and port, so the in-process run, which met the same
    // error, does not add to the count.
    EXPECT_EQ(log.count("rpc-error from 127.0.0.1:" + std::to_string(server->port()) +
                        ": tag data-exists, severity "
                        "error, path /rpc/edit-config/config/top/Ifmgr"),
              1U)
        << log.all();
}

TEST_F(ChannelOverSsh, SessionServerKilledBetweenCallsIsReplacedByTheNextCall)
{
    startServer();
    ASSERT_EQ(use(server->settings()), 0) << reasonText();
    ASSERT_EQ(lookup("Cellular1/0/0"), 7U);
    // The lookup above proves the session works; this shows that exactly one server process
    // carries it, the one killed next.
    ASSERT_EQ(server->sessionServers().size(), 1U);

    server->killSessionServers();
    // The session was lost between calls, so no request was waiting on it. The call opens a new
    // session by itself and succeeds, without the hold-off that follows a failure during a
    // request.
    EXPECT_EQ(lookup("Cellular1/0/0"), 7U);
    EXPECT_EQ(send(qx::lte::test::goldenText(qx::lte::test::kCellularInit)), 0);
    EXPECT_EQ(lookup(qx::lte::test::kChannelIfName), 5U);
}

TEST_F(ChannelOverSsh, DroppedConnectionIsReplacedByTheNextCall)
{
    startServer();
    ASSERT_EQ(use(server->settings()), 0) << reasonText();
    ASSERT_EQ(lookup("Cellular1/0/0"), 7U);

    server->dropConnections();
    // Here a request, not a lookup, is the first call to meet the lost connection. The result 0
    // also shows it was applied once: a repeat after a first success would answer -EEXIST.
    EXPECT_EQ(send(qx::lte::test::goldenText(qx::lte::test::kCellularInit)), 0);
    EXPECT_EQ(lookup(qx::lte::test::kChannelIfName), 5U);
}

TEST_F(ChannelOverSsh, LookupsAskInTheDataNamespaceOfTheSettings)
{
    startServer();
    QX_NETCONF_SSH_SETTINGS settings = server->settings();
    settings.DataNamespace = "http://www.example.com/netconf/data:1.0";
    ASSERT_EQ(use(settings), 0) << reasonText();
    EXPECT_EQ(lookup("Cellular1/0/0"), 0U) << "the served router answers its own data namespace only";
    const std::vector<std::string> received = server->receivedRpcs();
    ASSERT_FALSE(received.empty());
    // The result 0 alone could have other causes; the last rpc the server received shows that the
    // namespace of the settings really went out.
    EXPECT_NE(received.back().find("<top xmlns='http://www.example.com/netconf/data:1.0'>"), std::string::npos);
}

// A router that misbehaves at its second rpc: that call fails with the
// result below and the session is closed. During the hold-off that follows
// nothing reaches the router: requests fail at once and lookups answer the
// index it last confirmed, read as "could not be asked". Once the hold-off
// ends, the next call opens a new session.
struct MisbehaviourCase {
    const char *name;
    const char *misbehave;
    QX_ERR_T expected;
    // Part of the log text that names the cause. Several rows share -EPROTO, so the code alone
    // would not tell them apart.
    const char *logged;
};

void PrintTo(const MisbehaviourCase &testCase, std::ostream *out)
{
    *out << testCase.name << " (" << testCase.misbehave << ")";
}

// Each row acts at rpc 2, because rpc 1 is the lookup that must succeed first: it proves the
// session good and gives the channel an index to remember.
const MisbehaviourCase kMisbehaviours[] = {
    {"KilledDuringTheRequest", "exit-at=2", -ECONNRESET, "lost: the router closed the session"},
    {"NeverAnswers", "stall-at=2", -ETIMEDOUT, "no reply from"},
    {"ReplyNotWellFormed", "garble-at=2", -EPROTO, "unreadable reply"},
    {"ReplyToAnotherMessageId", "wrong-id-at=2", -EPROTO, "answers message-id '101-stale' while '101' was asked"},
    {"BrokenChunkHeader", "bad-chunk-at=2", -EPROTO, "framing error"},
    {"ReplyWithoutMessageId", "no-id-at=2", -EPROTO, "carries no message-id while '101' was asked"},
};

class MisbehavingRouter : public ChannelOverSsh, public testing::WithParamInterface<MisbehaviourCase> {};

// Goes through the whole cycle on one channel: a good lookup, the failing request, the calls made
// during the hold-off, and a new session once that has ended.
TEST_P(MisbehavingRouter, FailsTheCallAndTheNextCallOpensANewSession)
{
    startServer({"--misbehave", GetParam().misbehave});
    QX_NETCONF_SSH_SETTINGS settings = server->settings();
    // The other rows keep the normal reply time-out, so that a slow machine cannot turn the
    // failure they expect into -ETIMEDOUT.
    if (GetParam().expected == -ETIMEDOUT) {
        settings.ReplyTimeoutMs = kShortReplyMs; // only the silent router is meant to time out
    }
    ASSERT_EQ(use(settings), 0) << reasonText();
    ASSERT_EQ(lookup("Cellular1/0/0"), 7U);

    EXPECT_EQ(send(qx::lte::test::goldenText(qx::lte::test::kCellularInit)), GetParam().expected);
    EXPECT_EQ(log.count(GetParam().logged), 1U) << log.all();
    const size_t rpcsSoFar = server->receivedRpcs().size();

    // Clears the failed request from the counts, so the numbers below cover just the three calls
    // made during the hold-off: one request and two lookups.
    QX_ComwareChannelResetCounts();
    EXPECT_EQ(send(qx::lte::test::goldenText(qx::lte::test::kCellularInit)), -EAGAIN) << "held off";
    EXPECT_EQ(lookup("Cellular1/0/0"), 7U) << "the index the router confirmed";
    EXPECT_EQ(lookup(qx::lte::test::kChannelIfName), 0U) << "never confirmed";
    QX_COMWARE_CHANNEL_COUNTS counts;
    QX_ComwareChannelGetCounts(&counts);
    EXPECT_EQ(counts.RequestsUnanswered, 0U);
    EXPECT_EQ(counts.RequestsNotSent, 1U) << "held back, never sent";
    // Both lookups count as failed, although the first returned 7: a remembered index is not an
    // answer from the router. A caller that needs to know must look at LastLookup, not at the
    // index.
    EXPECT_EQ(counts.LookupsFailed, 2U);
    EXPECT_EQ(counts.LastLookup, QX_COMWARE_LOOKUP_NOT_ASKED);
    EXPECT_EQ(server->receivedRpcs().size(), rpcsSoFar) << "nothing reached the router";
    // The text " open in " stands in the log once per opened session, so its count is the number
    // of sessions so far.
    EXPECT_EQ(log.count(" open in "), 1U) << "no session opened while held off: " << log.all();

    ASSERT_EQ(QX_ComwareChannelSetHoldOff(0), 0); // ends the hold-off
    // This is rpc 1 of the new session, so the misbehaviour set for rpc 2 does not strike again.
    EXPECT_EQ(lookup("Cellular1/0/0"), 7U);
    EXPECT_EQ(log.count(" open in "), 2U) << "a second session: " << log.all();
}

INSTANTIATE_TEST_SUITE_P(ChannelOverSsh, MisbehavingRouter, testing::ValuesIn(kMisbehaviours),
                         [](const testing::TestParamInfo<MisbehaviourCase> &Info) { return Info.param.name; });

// Every request of the module carries message-id 101: a reply that comes
// after the time-out must not be read as the answer to the next request.
TEST_F(ChannelOverSsh, LateReplyIsNeverTakenForTheNextRequest)
{
    // The reply is held for 4000 ms against a time-out of 1000 ms, so it is still on its way when
    // the call gives up.
    startServer({"--misbehave", "delay-at=2:" + std::to_string(kLateReplyMs)});
    QX_NETCONF_SSH_SETTINGS settings = server->settings();
    settings.ReplyTimeoutMs = kShortReplyMs;
    ASSERT_EQ(use(settings), 0) << reasonText();
    ASSERT_EQ(QX_ComwareChannelSetHoldOff(0), 0); // the next request goes out at once
    ASSERT_EQ(lookup("Cellular1/0/0"), 7U);

    EXPECT_EQ(send(qx::lte::test::goldenText(qx::lte::test::kCellularInit)), -ETIMEDOUT)
        << "applied, answered <ok/> too late";
    EXPECT_EQ(send(qx::lte::test::goldenText(qx::lte::test::kCellularInit)), -EAGAIN)
        << "held back until a lookup is answered again";
    ASSERT_EQ(QX_ComwareChannelSetHoldOff(0), 0); // ends the hold-off without a lookup, which would be rpc 2
    // The router applied the first request, so a true answer to the repeat is data-exists. Had the
    // late reply been matched to it, since both carry id 101, the result would be 0. As the first
    // rpc of a new session the repeat is not delayed.
    EXPECT_EQ(send(qx::lte::test::goldenText(qx::lte::test::kCellularInit)), -EEXIST)
        << "its own reply, not the late <ok/>";
}

TEST_F(ChannelOverSsh, RouterThatNeverSaysHelloFailsTheConnectionInTime)
{
    startServer({"--misbehave", "no-hello"});
    QX_NETCONF_SSH_SETTINGS settings = server->settings();
    // The hello is awaited while connecting, so the connect time-out bounds it and not the reply
    // time-out.
    settings.ConnectTimeoutMs = kShortConnectMs;
    EXPECT_EQ(use(settings), -ETIMEDOUT);
    EXPECT_NE(reasonText().find("no hello from"), std::string::npos) << reasonText();
}

// RFC 6241 section 8.1: the client ends a session whose server hello has no session-id.
TEST_F(ChannelOverSsh, ServerHelloWithoutSessionIdEndsTheSession)
{
    startServer({"--misbehave", "no-session-id"});
    EXPECT_EQ(use(server->settings()), -EPROTO);
    EXPECT_NE(reasonText().find("sent a hello without a session-id"), std::string::npos) << reasonText();
    EXPECT_TRUE(server->receivedRpcs().empty()) << "nothing sent on that session";
}

TEST_F(ChannelOverSsh, RpcErrorLogLineCarriesInfoAndAPathOnlyWhenGiven)
{
    // Of the three requests, rpc 1 is applied, rpc 2 is refused as in-use, and rpc 3 finds the
    // data of rpc 1. The last therefore gets -EEXIST from the router.
    startServer({"--misbehave", "refuse-at=2:in-use"});
    ASSERT_EQ(use(server->settings()), 0) << reasonText();
    ASSERT_EQ(send(qx::lte::test::goldenText(qx::lte::test::kCellularInit)), 0);
    EXPECT_EQ(send(qx::lte::test::goldenText(qx::lte::test::kCellularInit)), -EBUSY);
    EXPECT_EQ(send(qx::lte::test::goldenText(qx::lte::test::kCellularInit)), -EEXIST)
        << "not applied when refused; session kept";
    EXPECT_EQ(log.count("rpc-error from 127.0.0.1:" + std::to_string(server->port()) +
                        ": tag in-use, severity error: refused by --misbehave (error-info: bad-element=edit-config)"),
              1U)
        << log.all();
    EXPECT_EQ(
        log.count(
            "tag data-exists, severity error, path /rpc/edit-config/config/top/Ifmgr/CellularChannel/Interface: "),
        1U)
        << log.all();
    // This is what a log line would contain if the path label were written for an error that has
    // none, as with the in-use error above.
    EXPECT_EQ(log.count("path :"), 0U) << log.all();
}

// Four warnings come first; the error that decides the result is logged all
// the same, and the record carries it.
TEST_F(ChannelOverSsh, TheDecidingRpcErrorIsLoggedAfterAnyWarnings)
{
    // The reply holds 20 warnings and then one error, 21 in all. Four warnings and the deciding
    // error are logged, which gives the 5 in the summary line; the remaining 16 warnings are just
    // counted.
    startServer({"--misbehave", "warnings-at=1:20"});
    ASSERT_EQ(use(server->settings()), 0) << reasonText();
    // Empties the record first, so that the single entry read back below belongs to this request.
    QX_ComwareChannelResetRecord();
    EXPECT_EQ(send(qx::lte::test::goldenText(qx::lte::test::kCellularInit)), -EBUSY);
    EXPECT_EQ(log.count("tag operation-failed, severity warning"), 4U) << log.all();
    EXPECT_EQ(log.count("tag in-use, severity error: held by another session"), 1U) << log.all();
    EXPECT_EQ(log.count("21 rpc-errors from 127.0.0.1:" + std::to_string(server->port()) +
                        " in one reply, 5 of them logged (the deciding one included)"),
              1U)
        << log.all();
    QX_COMWARE_CALL_RECORD call;
    ASSERT_EQ(QX_ComwareChannelGetRecord(&call, 1, nullptr), 1U);
    EXPECT_EQ(call.Outcome, QX_COMWARE_CALL_REFUSED);
    EXPECT_STREQ(call.ErrorTag, "in-use");
    EXPECT_STREQ(call.ErrorMessage, "held by another session");
}

// Without a message-id no reply could be matched to the request: it never
// leaves, and the session stays usable.
TEST_F(ChannelOverSsh, RequestWithoutMessageIdIsRefusedUnsent)
{
    startServer();
    ASSERT_EQ(use(server->settings()), 0) << reasonText();
    std::string request = qx::lte::test::goldenText(qx::lte::test::kCellularInit);
    // The trailing space is removed with the attribute, so the start tag stays well formed and the
    // missing id is its one defect. The assertion below guards the erase, which would throw if the
    // text were not found.
    const std::string id = "message-id='101' ";
    ASSERT_NE(request.find(id), std::string::npos);
    std::string withoutId = request;
    withoutId.erase(withoutId.find(id), id.size());

    // A router's invalid-value error maps to -EINVAL as well, so the log line and the empty list
    // of received rpcs are needed to show that the client itself refused.
    EXPECT_EQ(send(withoutId), -EINVAL);
    EXPECT_EQ(log.count("request not sent to 127.0.0.1:" + std::to_string(server->port()) +
                        ": its rpc element carries no message-id"),
              1U)
        << log.all();
    EXPECT_TRUE(server->receivedRpcs().empty()) << "nothing sent";
    EXPECT_EQ(send(request), 0) << "the session is kept and not held off";
}

TEST_F(ChannelOverSsh, CloseEndsTheSessionWithCloseSession)
{
    startServer();
    ASSERT_EQ(use(server->settings()), 0) << reasonText();
    ASSERT_EQ(lookup("Cellular1/0/0"), 7U);
    QX_ComwareChannelClose();
    // The server process ends some time after the channel has closed, so this polls every 10 ms,
    // for about 5 seconds at most, and stops as soon as the process is gone.
    for (int i = 0; i < 500 && !server->sessionServers().empty(); i++) {
        usleep(10000);
    }
    EXPECT_TRUE(server->sessionServers().empty());
    // A dropped connection would end the process too; the server's log is what shows that
    // close-session was received.
    EXPECT_NE(readFile(server->dir() + "/server.log").find("ended by close-session"), std::string::npos);
}

} // namespace
} // namespace qx::agent::test
