// The demo tells the road of one configuration on a simulated router of its
// own: the lines a newcomer relies on, in order, and nothing stored.
#include <gtest/gtest.h>

#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

// Each must appear after the one before it.
const char *const kDemoMilestones[] = {
    "LteConf { singlePdn { enable: true, apn: \"cmnet\" } }",
    "11 bytes:",
    "32 09 08 01 12 05 63 6d 6e 65 74",
    "QXCtrl_LtePbToConf returned 0: single-PDN, Enable TRUE, Apn \"cmnet\"",
    "QXCtrl_LteConfIsSame returned FALSE: the configuration changed",
    "\"carrier\": \"cmcc\"",
    "QXCtrl_LteEnableIpv4 returned 0; no NETCONF request went out",
    "module info: Cellular and channel not initialized",
    "8 NETCONF requests went out:",
    "#1  QX_NETCONF_CELLULAR_DEL_XML  edit operation remove  ok",
    "#2  QX_NETCONF_CELLULAR_INIT_XML  edit operation create  ok",
    "#3  QX_NETCONF_DDR_INIT_XML  edit operation create  ok",
    "#4  QX_NETCONF_CHANNEL_INIT_XML  edit operation create  ok",
    "#5  QX_NETCONF_SECURITY_INIT_XML  edit operation create  ok",
    "#6  QX_NETCONF_CHANNEL_DOWN_XML  edit operation merge  ok",
    "#7  QX_NETCONF_CHANNEL_UP_XML  edit operation create  ok",
    "#8  QX_NETCONF_CHANNEL_EDIT_XML  edit operation merge  ok",
    "module info: Cellular and channel init done by event",
    "The next call finds both interfaces: no NETCONF request went out.",
    "4        Eth-channel1/0/0:0    up",
    "Eth-channel1/0/0:0  on    *99#  on        10s    1      on   Trust",
    "LteConf { singlePdn { enable: false, apn: \"cmnet\" } }",
    "QXCtrl_LtePbToConf returned 0: single-PDN, Enable FALSE, Apn \"cmnet\"",
    "stored (QXCtrl_LteJsonToConf): single-PDN, Enable TRUE, Apn \"cmnet\"",
    "QXCtrl_LteConfIsSame returned FALSE: the configuration changed",
    "\"lteEnable\": false",
    "QXCtrl_LteEnableIpv4 returned 0; 1 NETCONF request went out:",
    "#9  QX_NETCONF_CHANNEL_DOWN_XML  edit operation merge  ok",
    "4        Eth-channel1/0/0:0    down",
    "Eth-channel1/0/0:0  off   *99#  on        10s    1      on   Trust",
};

// Walks the milestones with a moving start position, so the same text may be expected twice:
// "QXCtrl_LteConfIsSame returned FALSE" must show up once for enabling and again for disabling.
TEST(QxlteDemo, NarratesTheRoadOfOneConfigurationInOrder)
{
    Qxlte qxlte;
    Outcome outcome = qxlte.run({"demo"});
    ASSERT_EQ(outcome.status, 0) << describe({"demo"}, outcome);
    size_t from = 0;
    for (const char *milestone : kDemoMilestones) {
        size_t at = outcome.out.find(milestone, from);
        // Has to be an ASSERT. Going on after a miss would compute npos + 1, which wraps to 0, and
        // the next search would start again from the top.
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << milestone << "\n" << outcome.out;
        // One past the start of the match, not its end: the next milestone may begin on the same
        // line, but the same occurrence cannot count twice.
        from = at + 1;
    }
    // The narration quotes the module's lines; standard error stays quiet.
    EXPECT_EQ(outcome.err, "");
    // The demo gets the directory before anything was applied, so any entry in it would come from
    // the demo.
    EXPECT_TRUE(snapshot(qxlte.stateDir()).empty()) << "the demo must not store anything";
}

// The two streams differ: the request text joins the narration on standard output, while the
// module's info lines go to standard error, which stays empty without -v.
TEST(QxlteDemo, VeryVerboseShowsEachRequestWhole)
{
    Qxlte qxlte;
    Outcome outcome = qxlte.run({"-vv", "demo"});
    ASSERT_EQ(outcome.status, 0) << describe({"-vv", "demo"}, outcome);
    EXPECT_NE(outcome.out.find("<rpc message-id='101' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'"),
              std::string::npos);
    EXPECT_NE(outcome.err.find("cpe-agent: <INFO:LTE>"), std::string::npos)
        << "-v asks for info lines on standard error:\n"
        << outcome.err;
}

TEST(QxlteDemo, FitsAnEightyColumnTerminal)
{
    Qxlte qxlte;
    Outcome outcome = qxlte.run({"demo"});
    ASSERT_EQ(outcome.status, 0);
    size_t start = 0;
    while (start < outcome.out.size()) {
        size_t end = outcome.out.find('\n', start);
        // For a last line without a newline, end is npos and the length is huge; substr cuts it to
        // what is left.
        std::string line = outcome.out.substr(start, end - start);
        // Counts bytes, so a multi-byte UTF-8 character weighs more than its column and the check
        // errs on the strict side.
        EXPECT_LE(line.size(), 80u) << line;
        // For "ab\ncd\n" start goes 0, 3, 6 and stops at the size.
        start = end == std::string::npos ? outcome.out.size() : end + 1;
    }
}

} // namespace
} // namespace qx::cli::test
