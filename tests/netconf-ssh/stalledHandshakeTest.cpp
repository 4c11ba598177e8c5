// A connection whose SSH handshake stalls (no banner, or a key exchange the
// server never answers) is left at once on a cancel, and at the operation's
// deadline when that comes before the connect time-out; each says which.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "quorvexComwareChannel.h"
#include "quorvexNetconfSsh.h"
#include "stalledSshServer.h"

namespace qx::agent::test {
namespace {

// Far longer than any row may take: a row that waits for it has failed.
constexpr uint32_t kConnectTimeoutMs = 60000;
// When the cancel comes, or the deadline passes, after the connect began.
constexpr auto kStopAfter = std::chrono::milliseconds(200);
// Generous over the 50 ms the client's waits take to see a stop: proof that
// it did not wait for the connect time-out, not a speed goal.
constexpr auto kEndBound = std::chrono::seconds(2);

long long msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

enum class Stop { Cancel, Deadline };

struct StalledCase {
    const char *name;
    Stall how;
    Stop by;
    const char *reason; // part of the failure's reason
};

void PrintTo(const StalledCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

const StalledCase kStalledCases[] = {
    {"NoBannerCancelled", Stall::NoBanner, Stop::Cancel, "cancelled"},
    {"KeyExchangeCancelled", Stall::KeyExchangeNeverEnds, Stop::Cancel, "cancelled"},
    {"NoBannerPastTheDeadline", Stall::NoBanner, Stop::Deadline, "before the operation's deadline passed"},
    {"KeyExchangePastTheDeadline", Stall::KeyExchangeNeverEnds, Stop::Deadline,
     "before the operation's deadline passed"},
};

class StalledHandshake : public testing::TestWithParam<StalledCase> {
  protected:
    void TearDown() override
    {
        QX_ComwareChannelClearCancel();
        QX_ComwareChannelClearDeadline();
        QX_ComwareChannelClose();
    }
};

// The defaults, pointed at Server, with the short connect time-out.
QX_NETCONF_SSH_SETTINGS settingsFor(const StalledSshServer &server)
{
    QX_NETCONF_SSH_SETTINGS settings;
    QX_NetconfSshSettingsInit(&settings);
    settings.Host = "127.0.0.1";
    settings.Port = server.port();
    settings.ConnectTimeoutMs = kConnectTimeoutMs;
    return settings;
}

TEST_P(StalledHandshake, EndsOnTheStopWithAReasonNamingIt)
{
    const StalledCase &c = GetParam();
    auto server = StalledSshServer::start(c.how);
    ASSERT_NE(server, nullptr);
    QX_NETCONF_SSH_SETTINGS settings = settingsFor(*server);
    if (c.by == Stop::Deadline) {
        QX_ComwareChannelSetDeadline(static_cast<uint32_t>(kStopAfter.count()));
    }
    std::thread canceller;
    auto started = std::chrono::steady_clock::now();
    if (c.by == Stop::Cancel) {
        canceller = std::thread([] {
            std::this_thread::sleep_for(kStopAfter);
            QX_ComwareChannelCancel();
        });
    }
    char reason[512] = "";
    QX_ERR_T result = QX_ComwareChannelUseNetconfSsh(&settings, reason, sizeof reason);
    long long tookMs = msSince(started);
    if (canceller.joinable()) {
        canceller.join();
    }

    EXPECT_EQ(result, -ETIMEDOUT) << reason;
    EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << reason;
    EXPECT_NE(std::string(reason).find("127.0.0.1:" + std::to_string(server->port())), std::string::npos) << reason;
    EXPECT_EQ(std::string(reason).find("60000 ms"), std::string::npos) << "not the connect time-out: " << reason;
    EXPECT_GE(tookMs, kStopAfter.count()) << "ended before the stop: " << reason;
    EXPECT_LT(tookMs, std::chrono::milliseconds(kEndBound).count()) << reason;
    EXPECT_EQ(server->accepted(), 1U) << "the stall was the handshake's, not the TCP connect's";
}

INSTANTIATE_TEST_SUITE_P(NetconfSsh, StalledHandshake, testing::ValuesIn(kStalledCases),
                         [](const testing::TestParamInfo<StalledCase> &Info) { return Info.param.name; });

// A deadline already passed ends the connection before it begins.
TEST(StalledHandshakeDeadline, AlreadyPassedFailsAtOnceNamingTheDeadline)
{
    auto server = StalledSshServer::start(Stall::NoBanner);
    ASSERT_NE(server, nullptr);
    QX_NETCONF_SSH_SETTINGS settings = settingsFor(*server);
    QX_ComwareChannelSetDeadline(0);
    char reason[512] = "";
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(QX_ComwareChannelUseNetconfSsh(&settings, reason, sizeof reason), -ETIMEDOUT);
    long long tookMs = msSince(started);
    QX_ComwareChannelClearDeadline();
    EXPECT_NE(std::string(reason).find("before the operation's deadline passed"), std::string::npos) << reason;
    EXPECT_LT(tookMs, std::chrono::milliseconds(kEndBound).count()) << reason;
}

} // namespace
} // namespace qx::agent::test
