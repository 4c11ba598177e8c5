// The channel's counts over NETCONF on SSH: the backend tells a refusal
// (an rpc-error) from no usable answer (time-out, garbled reply, another
// message-id), so that a tool can say which of its requests failed and
// never takes a failed lookup for an interface that is not there.
#include <gtest/gtest.h>

#include "capturedLog.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"
#include "quorvexNetconfSsh.h"
#include "requestCatalogue.h"
#include "sshdServer.h"

namespace qx::agent::test {
namespace {

// Short enough to keep the suite quick, long enough for a loaded machine.
constexpr uint32_t kShortReplyMs = 1000;

enum class Steps { LookupOnly, LookupThenSend };

struct CountsCase {
    const char *name;
    const char *misbehave; // "" for a router that behaves
    Steps steps;
    bool refusedRequest; // send one the router refuses (invalid-value)
    QX_COMWARE_LOOKUP_STATUS_E lastLookup;
    uint64_t lookupsFailed, accepted, refused, unanswered;
};

void PrintTo(const CountsCase &row, std::ostream *out)
{
    *out << row.name;
}

const CountsCase kCases[] = {
    {"Accepted", "", Steps::LookupThenSend, false, QX_COMWARE_LOOKUP_FOUND, 0, 1, 0, 0},
    {"Refused", "", Steps::LookupThenSend, true, QX_COMWARE_LOOKUP_FOUND, 0, 0, 1, 0},
    {"GarbledReply", "garble-at=2", Steps::LookupThenSend, false, QX_COMWARE_LOOKUP_FOUND, 0, 0, 0, 1},
    {"ReplyToAnotherMessageId", "wrong-id-at=2", Steps::LookupThenSend, false, QX_COMWARE_LOOKUP_FOUND, 0, 0, 0, 1},
    {"RequestNeverAnswered", "stall-at=2", Steps::LookupThenSend, false, QX_COMWARE_LOOKUP_FOUND, 0, 0, 0, 1},
    {"LookupGarbled", "garble-at=1", Steps::LookupOnly, false, QX_COMWARE_LOOKUP_NOT_ASKED, 1, 0, 0, 0},
    {"LookupNeverAnswered", "stall-at=1", Steps::LookupOnly, false, QX_COMWARE_LOOKUP_NOT_ASKED, 1, 0, 0, 0},
};

class ChannelCountsOverSsh : public testing::TestWithParam<CountsCase> {
  protected:
    void TearDown() override
    {
        QX_ComwareChannelClose();
        server.reset();
    }

    CapturedLog log;
    std::unique_ptr<SshdServer> server;
};

TEST_P(ChannelCountsOverSsh, TellRefusedFromUnanswered)
{
    const CountsCase &row = GetParam();
    std::vector<std::string> args;
    if (*row.misbehave != '\0') {
        args = {"--misbehave", row.misbehave};
    }
    server = SshdServer::start(args);
    ASSERT_NE(server, nullptr);
    QX_NETCONF_SSH_SETTINGS settings = server->settings();
    settings.ReplyTimeoutMs = kShortReplyMs;
    char reason[512] = "";
    ASSERT_EQ(QX_ComwareChannelUseNetconfSsh(&settings, reason, sizeof reason), 0) << reason;
    QX_ComwareChannelResetCounts();

    uint32_t ifIndex = QX_ComwareGetIfIndexByName("Cellular1/0/0");
    EXPECT_EQ(ifIndex != 0, row.lastLookup == QX_COMWARE_LOOKUP_FOUND);
    if (row.steps == Steps::LookupThenSend) {
        std::string request = row.refusedRequest ? qx::lte::test::expectedRequest(qx::lte::test::kDdrInit, 99)
                                                 : qx::lte::test::goldenText(qx::lte::test::kCellularInit);
        (void)QX_ComwareNetconfSendRequestSyncXml(request.c_str(), QX_NETCONF_EDIT_CONFIG, QX_NETCONF_EDIT_MERGE, 0);
    }

    QX_COMWARE_CHANNEL_COUNTS counts;
    QX_ComwareChannelGetCounts(&counts);
    EXPECT_EQ(counts.LookupsDone, 1u);
    EXPECT_EQ(counts.LookupsFailed, row.lookupsFailed);
    EXPECT_EQ(counts.LastLookup, row.lastLookup);
    EXPECT_EQ(counts.RequestsSent, row.steps == Steps::LookupThenSend ? 1u : 0u);
    EXPECT_EQ(counts.RequestsAccepted, row.accepted);
    EXPECT_EQ(counts.RequestsRefused, row.refused);
    EXPECT_EQ(counts.RequestsUnanswered, row.unanswered) << log.all();
}

INSTANTIATE_TEST_SUITE_P(ChannelOverSsh, ChannelCountsOverSsh, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CountsCase> &testInfo) { return testInfo.param.name; });

} // namespace
} // namespace qx::agent::test
