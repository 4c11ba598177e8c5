// The channel's hold-off after a call without a usable answer, its cancel
// and its per-operation deadline, on a backend scripted call by call.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "qxComwareBackend.h"
#include "scriptedComwareBackend.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"

namespace qx::agent::test {
namespace {

using qx::agent::ComwareOutcome;
using std::chrono::milliseconds;

// Long enough that no test outlives it, however loaded the machine.
constexpr milliseconds kLongHoldOff{600000};

// Returns the scripted result when the edit reaches the backend, or the channel's own error when
// the edit is held back.
QX_ERR_T sendEdit()
{
    return QX_ComwareNetconfSendRequestSyncXml("<rpc/>", QX_NETCONF_EDIT_CONFIG, QX_NETCONF_EDIT_MERGE, 0);
}

// The name is fixed, so every lookup here concerns the same remembered index.
uint32_t lookup()
{
    return QX_ComwareGetIfIndexByName("Cellular1/0/0");
}

class ComwareChannelHoldOff : public ::testing::Test {
  protected:
    void SetUp() override
    {
        auto owned = std::make_unique<ScriptedComwareBackend>();
        backend = owned.get();
        // The period is set on the channel at installation. No test waits for it to run out; a
        // hold-off is ended by setting the period again or by an answered lookup.
        qx::agent::installComwareBackend(std::move(owned), kLongHoldOff);
        // The router confirms index 4 first.
        backend->index = 4;
        // Gives the channel a remembered index other than 0, so that an answer from memory (4) can
        // be told from no answer at all (0). The call and its counts are then wiped, so tests
        // start from nothing.
        ASSERT_EQ(lookup(), 4U);
        backend->calls.clear();
        QX_ComwareChannelResetCounts();
    }
    void TearDown() override
    {
        // Cancel and deadline belong to the channel, and if left set they would fail the lookup in
        // the next test's SetUp.
        QX_ComwareChannelClearCancel();
        QX_ComwareChannelClearDeadline();
        QX_ComwareChannelClose();
        QX_ComwareChannelResetCounts();
    }

    // After the failing call: whether the next calls were held off.
    bool heldOff()
    {
        // The device is scripted to answer everything, with a new index 9. If no call arrives,
        // only the channel can have stopped them, and the lookup must still say 4.
        backend->calls.clear();
        backend->outcome = ComwareOutcome::Answered;
        backend->index = 9;
        backend->result = 0;
        // Both kinds of call are tried before the check, so held off means that neither the
        // request nor the lookup got through.
        QX_ERR_T sent = sendEdit();
        uint32_t found = lookup();
        if (backend->calls.empty()) {
            EXPECT_EQ(sent, -EAGAIN);
            EXPECT_EQ(found, 4U) << "the index last confirmed, never 0 and never the device's new one";
            return true;
        }
        EXPECT_EQ(found, 9U);
        backend->index = 4; // confirmed again for what follows
        EXPECT_EQ(lookup(), 4U);
        return false;
    }

    ScriptedComwareBackend *backend = nullptr;
};

// For a lookup, holdsOff also settles the expected answer: the remembered 4 if true, the device's
// own 0 if false.
struct FailureCase {
    const char *name;
    bool isLookup;
    ComwareOutcome outcome;
    QX_ERR_T result;
    bool holdsOff;
};

// A refusal is treated differently by kind. For a request it is a usable answer, but a refused
// lookup leaves the index unknown and so starts a hold-off.
const FailureCase kFailures[] = {
    {"UnansweredRequest", false, ComwareOutcome::Unanswered, -ETIMEDOUT, true},
    {"RefusedRequestIsAnAnswer", false, ComwareOutcome::Refused, -EEXIST, false},
    {"AcceptedRequest", false, ComwareOutcome::Answered, 0, false},
    {"UnansweredLookup", true, ComwareOutcome::Unanswered, 0, true},
    {"RefusedLookup", true, ComwareOutcome::Refused, 0, true},
    {"LookupTheRouterAnswersWithNone", true, ComwareOutcome::Answered, 0, false},
};

TEST_F(ComwareChannelHoldOff, StartsAfterNoUsableAnswerOrARefusedLookupOnly)
{
    for (const FailureCase &row : kFailures) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(QX_ComwareChannelSetHoldOff(static_cast<uint32_t>(kLongHoldOff.count())), 0); // ends the last
        backend->outcome = row.outcome;
        backend->result = row.result;
        // The device offers 0, so a lookup that returns 4 can only have been answered from memory.
        backend->index = 0;
        if (row.isLookup) {
            uint32_t found = lookup();
            EXPECT_EQ(found, row.holdsOff ? 4U : 0U) << "a failed lookup answers the index last confirmed";
        } else {
            EXPECT_EQ(sendEdit(), row.result);
        }
        EXPECT_EQ(heldOff(), row.holdsOff);
    }
}

TEST_F(ComwareChannelHoldOff, HeldOffCallsCountAsNotAskedAndNotSent)
{
    backend->outcome = ComwareOutcome::Refused;
    EXPECT_EQ(lookup(), 4U);
    // The refused lookup has started the hold-off. Its own failure is cleared here, so the counts
    // below come from the two held calls alone.
    QX_ComwareChannelResetCounts();
    backend->calls.clear();
    backend->outcome = ComwareOutcome::Answered;
    EXPECT_EQ(sendEdit(), -EAGAIN);
    EXPECT_EQ(lookup(), 4U);
    QX_COMWARE_CHANNEL_COUNTS counts;
    QX_ComwareChannelGetCounts(&counts);
    EXPECT_EQ(counts.RequestsSent, 0U) << "held back, never sent";
    EXPECT_EQ(counts.RequestsNotSent, 1U);
    EXPECT_EQ(counts.RequestsUnanswered, 0U);
    EXPECT_EQ(counts.LookupsFailed, 1U);
    EXPECT_EQ(counts.LastLookup, QX_COMWARE_LOOKUP_NOT_ASKED) << "answered from memory, not by the router";
    EXPECT_TRUE(backend->calls.empty());
}

// Period 0 is the shortest hold-off: lookups reach the device at once, but
// nothing is sent on a remembered index until a lookup is answered again.
TEST_F(ComwareChannelHoldOff, WithoutAPeriodSendsWaitForAnAnsweredLookup)
{
    // Setting the period to 0 removes the wait but not the rule that sends need an answered
    // lookup.
    ASSERT_EQ(QX_ComwareChannelSetHoldOff(0), 0);
    backend->outcome = ComwareOutcome::Unanswered;
    EXPECT_EQ(lookup(), 4U) << "a timed-out lookup answers the index last confirmed";
    backend->outcome = ComwareOutcome::Answered;
    EXPECT_EQ(sendEdit(), -EAGAIN) << "never an edit on the remembered index";
    // Only the timed-out lookup is listed, which shows that the edit was stopped in the channel.
    EXPECT_EQ(backend->calls, std::vector<std::string>{"lookup Cellular1/0/0"});
    backend->index = 5;
    EXPECT_EQ(lookup(), 5U) << "asked at once: no period";
    EXPECT_EQ(sendEdit(), 0) << "answered again: sends go out";
    // The three calls are the timed-out lookup, the answered one and the edit after it.
    EXPECT_EQ(backend->calls.size(), 3U);
    // The maximum is the last value allowed; one more is rejected.
    EXPECT_EQ(QX_ComwareChannelSetHoldOff(QX_COMWARE_CHANNEL_HOLD_OFF_MAX_MS + 1), -EINVAL);
}

TEST_F(ComwareChannelHoldOff, ANewDeviceStartsWithoutOne)
{
    backend->outcome = ComwareOutcome::Unanswered;
    // The result is 0 although nothing was answered: the scripted result is passed back unchanged,
    // and it is the outcome that starts the hold-off.
    EXPECT_EQ(sendEdit(), 0);
    auto next = std::make_unique<ScriptedComwareBackend>();
    ScriptedComwareBackend *fresh = next.get();
    qx::agent::installComwareBackend(std::move(next)); // no hold-off of its own
    // The channel has replaced the first backend, so the fixture's pointer has to move to the new
    // one before it is used again.
    backend = fresh;
    backend->outcome = ComwareOutcome::Unanswered;
    EXPECT_EQ(lookup(), 0U) << "the indexes of the device before are forgotten";
    backend->outcome = ComwareOutcome::Answered;
    // Here 0 is the router's own answer. Even an answer of none ends the wait for a lookup, so the
    // edit after it goes out.
    EXPECT_EQ(lookup(), 0U);
    EXPECT_EQ(sendEdit(), 0);
    EXPECT_EQ(backend->calls.size(), 3U);
}

TEST_F(ComwareChannelHoldOff, CancelAndAPassedDeadlineFailEveryCallAtOnce)
{
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "deadline");
        if (cancel) {
            QX_ComwareChannelCancel();
        } else {
            // A deadline 0 ms ahead counts as already passed.
            QX_ComwareChannelSetDeadline(0);
        }
        EXPECT_EQ(sendEdit(), -ETIMEDOUT);
        EXPECT_EQ(lookup(), 4U);
        // The device would also have answered 4, so the empty call list is what proves that the
        // lookup came from memory.
        EXPECT_TRUE(backend->calls.empty());
        // A passed deadline fails calls with the same error but must not read as a cancel.
        EXPECT_TRUE(cancel == qx::agent::comwareCallCancelled());
        QX_ComwareChannelClearCancel();
        QX_ComwareChannelClearDeadline();
        // Once cleared, the edit goes out at once despite the 600000 ms period: calls stopped by a
        // cancel or a deadline start no hold-off.
        EXPECT_EQ(sendEdit(), 0);
        EXPECT_EQ(backend->calls.size(), 1U);
        backend->calls.clear();
    }
    QX_ComwareChannelSetDeadline(600000);
    EXPECT_EQ(sendEdit(), 0) << "a deadline still ahead bars nothing";
    ASSERT_TRUE(qx::agent::comwareOperationDeadline().has_value());
}

} // namespace
} // namespace qx::agent::test
