// Every time bound of the NETCONF-over-SSH backend is resolved once, in its
// settings: the defaults, the per-operation bound and hold-off 0.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "qxNetconfSshSettings.h"

namespace {

using std::chrono::milliseconds;

// The four numbers are what the caller sets, in milliseconds; the four durations after them are
// what reading the settings must give back.
struct BoundsCase {
    const char *name;
    uint32_t connectMs;
    uint32_t replyMs;
    uint32_t holdOffMs;
    // 0 leaves the bound to be worked out from the connect and reply bounds.
    uint32_t operationMs;
    milliseconds connect;
    milliseconds reply;
    milliseconds holdOff;
    milliseconds operation;
};

void PrintTo(const BoundsCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// Kept as a plain number because the rows use it both as input and, wrapped in milliseconds, as
// the expected result.
constexpr uint32_t kDefaultHoldOff = QX_NETCONF_SSH_HOLD_OFF_DEFAULT_MS;
const milliseconds kConnect{QX_NETCONF_SSH_CONNECT_TIMEOUT_DEFAULT_MS};
const milliseconds kReply{QX_NETCONF_SSH_REPLY_TIMEOUT_DEFAULT_MS};

// An operation left at 0 gets one connect plus QX_NETCONF_SSH_OPERATION_REPLIES replies, counted
// from the resolved bounds: 2000 and 500 typed give 2000 + replies * 500. A typed 1234 is taken as
// it is. For connect and reply 0 means the default, but a hold-off of 0 stays 0.
const BoundsCase kBounds[] = {
    {"Defaults", 0, 0, kDefaultHoldOff, 0, kConnect, kReply, milliseconds(kDefaultHoldOff),
     kConnect + QX_NETCONF_SSH_OPERATION_REPLIES *kReply},
    {"OperationFollowsTheTypedBounds", 2000, 500, kDefaultHoldOff, 0, milliseconds(2000), milliseconds(500),
     milliseconds(kDefaultHoldOff), milliseconds(2000 + QX_NETCONF_SSH_OPERATION_REPLIES * 500)},
    {"OperationTyped", 0, 0, kDefaultHoldOff, 1234, kConnect, kReply, milliseconds(kDefaultHoldOff),
     milliseconds(1234)},
    {"HoldOffZeroIsTheShortestNotTheDefault", 0, 0, 0, 0, kConnect, kReply, milliseconds(0),
     kConnect + QX_NETCONF_SSH_OPERATION_REPLIES *kReply},
};

class SettingsResolved : public testing::TestWithParam<BoundsCase> {};

TEST_P(SettingsResolved, OnceWithEveryDefault)
{
    const BoundsCase &row = GetParam();
    QX_NETCONF_SSH_SETTINGS given;
    QX_NetconfSshSettingsInit(&given);
    // Has to run before the row's value overwrites the field. Since 0 is a real hold-off, the
    // default must come from the initializer and can't be filled in for 0 later.
    EXPECT_EQ(given.HoldOffMs, kDefaultHoldOff) << "leaving it out chooses the default";
    given.Host = "router";
    given.ConnectTimeoutMs = row.connectMs;
    given.ReplyTimeoutMs = row.replyMs;
    given.HoldOffMs = row.holdOffMs;
    given.OperationTimeoutMs = row.operationMs;
    qx::netconfssh::NetconfSshSettings read;
    std::string error;
    // Stops here on a refusal, as the comparisons below mean something only for settings that were
    // accepted.
    ASSERT_TRUE(qx::netconfssh::readNetconfSshSettings(given, read, error)) << error;
    EXPECT_EQ(read.connectTimeout, row.connect);
    EXPECT_EQ(read.replyTimeout, row.reply);
    EXPECT_EQ(read.holdOff, row.holdOff);
    EXPECT_EQ(read.operationTimeout, row.operation);
}

INSTANTIATE_TEST_SUITE_P(NetconfSshSettings, SettingsResolved, testing::ValuesIn(kBounds),
                         [](const testing::TestParamInfo<BoundsCase> &Info) { return Info.param.name; });

TEST(NetconfSshSettings, AnOperationBoundAboveItsMaximumIsRefused)
{
    QX_NETCONF_SSH_SETTINGS given;
    QX_NetconfSshSettingsInit(&given);
    given.Host = "router";
    // One above the maximum is the smallest value that must be refused; the other bounds keep what
    // the initializer gave them.
    given.OperationTimeoutMs = QX_NETCONF_SSH_OPERATION_TIMEOUT_MAX_MS + 1;
    qx::netconfssh::NetconfSshSettings read;
    std::string error;
    EXPECT_FALSE(qx::netconfssh::readNetconfSshSettings(given, read, error));
    // The message must name the bound, so a refusal for some other reason doesn't pass.
    EXPECT_NE(error.find("operation time-out"), std::string::npos) << error;
}

} // namespace
