// The channel's counts of requests and lookups, by the outcome the backend
// gives for each call, and the status of the last lookup that tells "the
// router has none" from "the router could not be asked".
#include <gtest/gtest.h>

#include <cstring>

#include "qxComwareBackend.h"
#include "scriptedComwareBackend.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"

namespace qx::agent::test {
namespace {

using qx::agent::ComwareOutcome;

// Takes a snapshot of the counts, so later calls do not change what a test has already read.
QX_COMWARE_CHANNEL_COUNTS counts()
{
    QX_COMWARE_CHANNEL_COUNTS read;
    // The pattern makes a field that the channel fails to write show up as a large number and not
    // pass as an expected zero.
    std::memset(&read, 0xa5, sizeof read);
    QX_ComwareChannelGetCounts(&read);
    return read;
}

// The request text is only a placeholder, because the scripted backend's result and outcome decide
// what happens to it.
QX_ERR_T sendEdit()
{
    return QX_ComwareNetconfSendRequestSyncXml("<rpc/>", QX_NETCONF_EDIT_CONFIG, QX_NETCONF_EDIT_MERGE, 0);
}

// The counts belong to the channel and not to a backend, so they are reset on both sides of each
// test to keep one test's calls out of the next.
class ComwareChannelCounts : public ::testing::Test {
  protected:
    void SetUp() override
    {
        auto owned = std::make_unique<ScriptedComwareBackend>();
        // The raw pointer is taken before ownership moves to the channel. It does not own the
        // backend, so tests may use it only while that backend is installed.
        backend = owned.get();
        qx::agent::installComwareBackend(std::move(owned));
        QX_ComwareChannelResetCounts();
    }
    void TearDown() override
    {
        QX_ComwareChannelClose();
        QX_ComwareChannelResetCounts();
    }

    ScriptedComwareBackend *backend = nullptr;
};

// Outcome and result together choose the count. An answered request counts as accepted with result
// 0 but as refused with -17, although the transport worked both times.
struct RequestCase {
    const char *name;
    QX_ERR_T result;
    ComwareOutcome outcome;
    uint64_t accepted, refused, unanswered;
};

const RequestCase kRequestCases[] = {
    {"Ok", 0, ComwareOutcome::Answered, 1, 0, 0},
    {"NegativeAnswer", -17, ComwareOutcome::Answered, 0, 1, 0},
    {"RpcError", -61, ComwareOutcome::Refused, 0, 1, 0},
    {"TimedOut", -110, ComwareOutcome::Unanswered, 0, 0, 1},
};

// The counts are reset for each row, so every row expects exactly one request sent and a 1 in just
// one of the three outcome counts.
TEST_F(ComwareChannelCounts, EachRequestIsCountedByWhatTheDeviceMadeOfIt)
{
    for (const RequestCase &row : kRequestCases) {
        SCOPED_TRACE(row.name);
        QX_ComwareChannelResetCounts();
        backend->result = row.result;
        backend->outcome = row.outcome;
        EXPECT_EQ(sendEdit(), row.result) << "the result goes back unchanged";
        QX_COMWARE_CHANNEL_COUNTS read = counts();
        EXPECT_EQ(read.RequestsSent, 1u);
        EXPECT_EQ(read.RequestsAccepted, row.accepted);
        EXPECT_EQ(read.RequestsRefused, row.refused);
        EXPECT_EQ(read.RequestsUnanswered, row.unanswered);
        // Requests must leave the lookup side untouched, including its status.
        EXPECT_EQ(read.LookupsDone, 0u);
        EXPECT_EQ(read.LastLookup, QX_COMWARE_LOOKUP_NONE_YET);
    }
}

struct LookupCase {
    const char *name;
    uint32_t ifIndex;
    ComwareOutcome outcome;
    uint64_t failed;
    QX_COMWARE_LOOKUP_STATUS_E status;
};

// Order matters, since a failed lookup answers the index last confirmed for that name. The second
// row's answer of none replaces the 7 of the first, and only then can the refused and unanswered
// rows expect 0.
const LookupCase kLookupCases[] = {
    {"Found", 7, ComwareOutcome::Answered, 0, QX_COMWARE_LOOKUP_FOUND},
    {"RouterHasNone", 0, ComwareOutcome::Answered, 0, QX_COMWARE_LOOKUP_ABSENT},
    {"Refused", 0, ComwareOutcome::Refused, 1, QX_COMWARE_LOOKUP_NOT_ASKED},
    {"Unanswered", 0, ComwareOutcome::Unanswered, 1, QX_COMWARE_LOOKUP_NOT_ASKED},
};

TEST_F(ComwareChannelCounts, ALookupAnsweringZeroTellsAbsenceFromNotAsked)
{
    for (const LookupCase &row : kLookupCases) {
        SCOPED_TRACE(row.name);
        QX_ComwareChannelResetCounts();
        backend->index = row.ifIndex;
        backend->outcome = row.outcome;
        EXPECT_EQ(QX_ComwareGetIfIndexByName("Cellular1/0/0"), row.ifIndex);
        QX_COMWARE_CHANNEL_COUNTS read = counts();
        EXPECT_EQ(read.LookupsDone, 1u);
        EXPECT_EQ(read.LookupsFailed, row.failed);
        // The last three rows all return 0, so this status is what tells a caller whether the
        // router really has no such interface.
        EXPECT_EQ(read.LastLookup, row.status);
        EXPECT_EQ(read.RequestsSent, 0u);
    }
}

TEST_F(ComwareChannelCounts, AddUpAcrossCallsAndDevicesUntilReset)
{
    backend->outcome = ComwareOutcome::Unanswered;
    (void)QX_ComwareGetIfIndexByName("Cellular1/0/0");
    backend->outcome = ComwareOutcome::Answered;
    // This answered lookup has to come before the edit: after a failed lookup, sends are held back
    // until one is answered. It is for another name, so any answered lookup will do.
    backend->index = 5;
    (void)QX_ComwareGetIfIndexByName("Eth-channel1/0/0:0");
    (void)sendEdit();
    // Null arguments are turned away before counting, so neither call appears in the totals below.
    EXPECT_EQ(QX_ComwareGetIfIndexByName(nullptr), 0u);
    EXPECT_EQ(QX_ComwareNetconfSendRequestSyncXml(nullptr, QX_NETCONF_EDIT_CONFIG, QX_NETCONF_EDIT_MERGE, 0), -22);

    QX_COMWARE_CHANNEL_COUNTS read = counts();
    EXPECT_EQ(read.LookupsDone, 2u) << "a null name never reaches the device";
    EXPECT_EQ(read.LookupsFailed, 1u);
    EXPECT_EQ(read.LastLookup, QX_COMWARE_LOOKUP_FOUND) << "the last lookup's, not the worst";
    EXPECT_EQ(read.RequestsSent, 1u);

    // The backend pointer must not be used from here on. An edit now fails with -19 and counts as
    // not sent, while a lookup still counts as failed, taking that count from 1 to 2.
    QX_ComwareChannelClose(); // no device now: nothing can be asked
    EXPECT_EQ(sendEdit(), -19);
    EXPECT_EQ(QX_ComwareGetIfIndexByName("Cellular1/0/0"), 0u);
    read = counts();
    EXPECT_EQ(read.RequestsSent, 1u) << "nothing goes out without a device";
    EXPECT_EQ(read.RequestsNotSent, 1u);
    EXPECT_EQ(read.RequestsUnanswered, 0u);
    EXPECT_EQ(read.LookupsFailed, 2u);
    EXPECT_EQ(read.LastLookup, QX_COMWARE_LOOKUP_NOT_ASKED);

    QX_ComwareChannelResetCounts();
    read = counts();
    // The counts are unsigned, so a sum of 0 stands for each of them being 0.
    EXPECT_EQ(read.RequestsSent + read.RequestsAccepted + read.RequestsRefused + read.RequestsUnanswered +
                  read.LookupsDone + read.LookupsFailed,
              0u);
    EXPECT_EQ(read.LastLookup, QX_COMWARE_LOOKUP_NONE_YET);
    // A null destination must be tolerated; the check is that the call returns.
    QX_ComwareChannelGetCounts(nullptr);
}

} // namespace
} // namespace qx::agent::test
