// qxlte over NETCONF against a router whose lookup reply answers nothing: a
// bare <ok/> to a get, or no reply in time. The lookup is told as not
// answered, the command fails, and no edit goes out on an index the channel
// only remembers, even with the shortest hold-off.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qxComwareSim/Options.h"
#include "qxComwareSim/Router.h"
#include "qxlteProcess.h"
#include "servedRouter.h"
#include "sshdServer.h"

namespace qx::cli::test {
namespace {

using Args = std::vector<std::string>;

bool isEdit(const std::string &rpc)
{
    return rpc.find("<edit-config>") != std::string::npos;
}

size_t editsIn(const std::vector<std::string> &rpcs)
{
    size_t edits = 0;
    for (const std::string &rpc : rpcs) {
        edits += isEdit(rpc) ? 1 : 0;
    }
    return edits;
}

struct UnansweredLookupCase { // NOLINT(clang-analyzer-optin.performance.Padding): a table row, fields in reading order
    const char *name;
    std::string misbehave;
    unsigned rpc; // the rpc misbehaved at: a lookup
    Args args;
    std::vector<std::string> outParts; // in either output
    std::string errPart;
    bool routerUnchanged; // and so no edit at all
};

// The rpcs on the set-up router: monitor --no-restore's callback looks up
// Eth-channel1/0/0:0 first; show looks up Cellular1/0/0 first; apply --force
// looks up Eth-channel1/0/0:0, Cellular1/0/0, Eth-channel1/0/0:0 again, then
// sends QX_NETCONF_CHANNEL_DOWN_XML.
const UnansweredLookupCase kCases[] = {
    {"OkToTheMonitorCallbacksFirstLookup",
     "ok-at=1",
     1,
     {"monitor", "--count", "1", "--interval", "1", "--no-restore"},
     {"the lookup of Eth-channel1/0/0:0 was not answered (a reply without data)"},
     "1 of 1 calls had a request refused or unanswered or a lookup fail",
     true},
    {"OkToShowsFirstLookup",
     "ok-at=1",
     1,
     {"show"},
     {"Cellular1/0/0       could not be read"},
     "the device could not be read",
     true},
    {"TimedOutLookupWithTheShortestHoldOff",
     "stall-at=3",
     3,
     {"--hold-off", "0", "--reply-timeout", "1000", "apply", "--force", "--enable"},
     {"the lookup of Eth-channel1/0/0:0 was not answered (no reply in time)",
      "QX_NETCONF_CHANNEL_DOWN_XML  edit operation merge  not sent: held off (after no reply in time)"},
     "",
     false},
};

void PrintTo(const UnansweredLookupCase &row, std::ostream *out)
{
    *out << row.name;
}

class QxlteUnansweredLookup : public ::testing::TestWithParam<UnansweredLookupCase> {};

TEST_P(QxlteUnansweredLookup, FailsNamingItAndSendsNothingOnARememberedIndex)
{
    const UnansweredLookupCase &row = GetParam();
    auto server = qx::agent::test::SshdServer::start({"--misbehave", row.misbehave});
    ASSERT_NE(server, nullptr);
    Qxlte qxlte;
    ASSERT_NO_FATAL_FAILURE(setUpServedRouter(*server, qxlte));
    const std::string before = server->servedStateJson();
    ASSERT_NE(before.find("\"Name\": \"Eth-channel1/0/0:0\""), std::string::npos) << before;

    Args args = deviceArgs(*server, row.args);
    Outcome outcome = qxlte.run(args);
    std::string described = describe(args, outcome);
    EXPECT_EQ(outcome.status, 1) << described;
    for (const std::string &part : row.outParts) {
        EXPECT_NE((outcome.out + outcome.err).find(part), std::string::npos) << part << "\n" << described;
    }
    EXPECT_NE(outcome.err.find(row.errPart), std::string::npos) << row.errPart << "\n" << described;

    std::vector<std::string> rpcs = server->receivedRpcs();
    ASSERT_GE(rpcs.size(), row.rpc) << described;
    EXPECT_NE(rpcs[row.rpc - 1].find("<get>"), std::string::npos) << rpcs[row.rpc - 1];
    if (rpcs.size() > row.rpc) {
        EXPECT_FALSE(isEdit(rpcs[row.rpc]))
            << "an edit right after the lookup that answered nothing: " << rpcs[row.rpc];
    }
    if (row.routerUnchanged) {
        EXPECT_EQ(editsIn(rpcs), 0U) << described;
        EXPECT_EQ(server->servedStateJson(), before) << "the interfaces keep their IfIndexes";
    }
}

INSTANTIATE_TEST_SUITE_P(QxlteOverNetconf, QxlteUnansweredLookup, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<UnansweredLookupCase> &testInfo) {
                             return testInfo.param.name;
                         });

} // namespace
} // namespace qx::cli::test
