// The channel's record of its calls: each request's text, operations and
// outcome, a refusal's rpc-error, why a call was not sent or not answered
// (and what started the hold-off that held it), the index a lookup answered,
// and a bound on what is kept.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qxComwareBackend.h"
#include "scriptedComwareBackend.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"

namespace qx::agent::test {
namespace {

using qx::agent::ComwareCallDetail;
using qx::agent::ComwareOutcome;

// The scripted device, telling the channel why its last call failed and
// what rpc-error it answered.
class DetailedBackend : public ScriptedComwareBackend {
  public:
    // Set by the test before each call and handed to the channel through detail().
    QX_COMWARE_CALL_CAUSE_E cause = QX_COMWARE_CAUSE_NONE;
    std::string errorTag, errorMessage, errorPath;

  protected:
    // The outcome comes from the base class's script, so a test sets it in one place; this
    // override adds the cause and the error texts to it.
    ComwareCallDetail detail() const override
    {
        ComwareCallDetail detail;
        detail.outcome = outcome;
        detail.cause = cause;
        detail.errorTag = errorTag;
        detail.errorMessage = errorMessage;
        detail.errorPath = errorPath;
        return detail;
    }
};

// The markup adds 26 characters to the maximum, so the record must cut the text but still report
// its full length.
const std::string kLongText = "<rpc message-id=\"1\">" + std::string(QX_COMWARE_RECORD_TEXT_MAX, 'x') + "</rpc>";
// This is 44 characters over the field limit and the path below is 11 over, counting its slash, so
// both must be cut.
const std::string kLongMessage(QX_COMWARE_RECORD_FIELD_MAX + 44, 'm');
const std::string kLongPath = "/" + std::string(QX_COMWARE_RECORD_FIELD_MAX + 10, 'p');

// Cancel and PassedDeadline last for one step, because Run clears them afterwards. The two
// hold-off settings stay on the channel for the steps that follow.
enum class Before { Nothing, Cancel, PassedDeadline, LongHoldOff, NoHoldOff };

// One call, with what the device is told to do and what the channel must then do and record. The
// two differ whenever the channel stops the call or answers from memory.
struct Step { // NOLINT(clang-analyzer-optin.performance.Padding): a table row, fields in reading order
    const char *name;
    Before before;
    bool lookup;      // else a request
    std::string text; // the name looked up, or the request
    QX_COMWARE_NETCONF_EDIT_OPT_E edit;
    // What the device does with it, if it reaches the device.
    ComwareOutcome outcome;
    // What the backend reports. The recorded cause may differ: a refused lookup reports none here
    // but is recorded as refused.
    QX_COMWARE_CALL_CAUSE_E cause;
    uint32_t index;
    // Returned to the caller only if the request reaches the device. A held request is scripted
    // with 0 and still returns -EAGAIN.
    QX_ERR_T result;
    std::string tag, message, path;
    // What the record says.
    bool reachesDevice;
    QX_COMWARE_CALL_OUTCOME_E recorded;
    QX_COMWARE_CALL_CAUSE_E recordedCause;
    // Set only for calls that were held off, and names the earlier failure that started the
    // hold-off, such as a timeout or a lost session.
    QX_COMWARE_CALL_CAUSE_E holdOffCause;
    QX_ERR_T returned; // a request's result
    // May differ from the scripted index: a lookup that fails with index 0 still answers the 4
    // confirmed earlier.
    uint32_t answered; // a lookup's answer
};

constexpr auto kMerge = QX_NETCONF_EDIT_MERGE;
constexpr auto kReplace = QX_NETCONF_EDIT_REPLACE;
constexpr auto kOk = ComwareOutcome::Answered;
constexpr auto kNoCause = QX_COMWARE_CAUSE_NONE;

// The steps form one story and depend on their order. The first confirms index 4, which failed
// lookups repeat until a later one confirms 5. From RequestTimedOut on the period is 0, so lookups
// still reach the device while requests are held until one is answered.
// UnansweredLookupStartsAPeriod then sets a long period, and the last two steps are stopped inside
// it. A new row must fit the state left by those above it. Dialer9 having no index does not
// disturb the one remembered for Cellular1/0/0.
const Step kSteps[] = {
    {"LookupFound", Before::Nothing, true, "Cellular1/0/0", kMerge, kOk, kNoCause, 4, 0, "", "", "", true,
     QX_COMWARE_CALL_FOUND, kNoCause, kNoCause, 0, 4},
    {"LookupNone", Before::Nothing, true, "Dialer9", kMerge, kOk, kNoCause, 0, 0, "", "", "", true,
     QX_COMWARE_CALL_NONE, kNoCause, kNoCause, 0, 0},
    {"RequestAccepted", Before::Nothing, false, "<rpc message-id=\"7\"><edit-config/></rpc>", kMerge, kOk, kNoCause, 0,
     0, "", "", "", true, QX_COMWARE_CALL_ACCEPTED, kNoCause, kNoCause, 0, 0},
    {"LongRequestAcceptedAndCut", Before::Nothing, false, kLongText, kReplace, kOk, kNoCause, 0, 0, "", "", "", true,
     QX_COMWARE_CALL_ACCEPTED, kNoCause, kNoCause, 0, 0},
    {"RequestRefusedWithItsError", Before::Nothing, false, "<rpc message-id=\"8\"/>", kMerge, ComwareOutcome::Refused,
     kNoCause, 0, -EEXIST, "data-exists", kLongMessage, kLongPath, true, QX_COMWARE_CALL_REFUSED, kNoCause, kNoCause,
     -EEXIST, 0},
    {"RequestTimedOut", Before::NoHoldOff, false, "<rpc message-id=\"9\"/>", kMerge, ComwareOutcome::Unanswered,
     QX_COMWARE_CAUSE_TIMED_OUT, 0, -ETIMEDOUT, "", "", "", true, QX_COMWARE_CALL_UNANSWERED,
     QX_COMWARE_CAUSE_TIMED_OUT, kNoCause, -ETIMEDOUT, 0},
    {"RequestHeldBackAfterIt", Before::Nothing, false, "<rpc message-id=\"10\"/>", kMerge, kOk, kNoCause, 0, 0, "", "",
     "", false, QX_COMWARE_CALL_NOT_SENT, QX_COMWARE_CAUSE_HELD_OFF, QX_COMWARE_CAUSE_TIMED_OUT, -EAGAIN, 0},
    {"LookupWithoutDataAnswersTheRememberedIndex", Before::Nothing, true, "Cellular1/0/0", kMerge, kOk,
     QX_COMWARE_CAUSE_NO_DATA, 0, 0, "", "", "", true, QX_COMWARE_CALL_NOT_ANSWERED, QX_COMWARE_CAUSE_NO_DATA, kNoCause,
     0, 4},
    {"RequestHeldBackAfterThat", Before::Nothing, false, "<rpc message-id=\"11\"/>", kMerge, kOk, kNoCause, 0, 0, "",
     "", "", false, QX_COMWARE_CALL_NOT_SENT, QX_COMWARE_CAUSE_HELD_OFF, QX_COMWARE_CAUSE_NO_DATA, -EAGAIN, 0},
    {"LookupRefusedWithItsError", Before::Nothing, true, "Cellular1/0/0", kMerge, ComwareOutcome::Refused, kNoCause, 0,
     0, "resource-denied", "busy", "", true, QX_COMWARE_CALL_NOT_ANSWERED, QX_COMWARE_CAUSE_REFUSED, kNoCause, 0, 4},
    {"LookupAnsweredAgain", Before::Nothing, true, "Cellular1/0/0", kMerge, kOk, kNoCause, 5, 0, "", "", "", true,
     QX_COMWARE_CALL_FOUND, kNoCause, kNoCause, 0, 5},
    {"RequestSentAgain", Before::Nothing, false, "<rpc message-id=\"12\"/>", kMerge, kOk, kNoCause, 0, 0, "", "", "",
     true, QX_COMWARE_CALL_ACCEPTED, kNoCause, kNoCause, 0, 0},
    {"RequestCancelled", Before::Cancel, false, "<rpc message-id=\"13\"/>", kMerge, kOk, kNoCause, 0, 0, "", "", "",
     false, QX_COMWARE_CALL_NOT_SENT, QX_COMWARE_CAUSE_CANCELLED, kNoCause, -ETIMEDOUT, 0},
    {"LookupCancelled", Before::Cancel, true, "Cellular1/0/0", kMerge, kOk, kNoCause, 5, 0, "", "", "", false,
     QX_COMWARE_CALL_NOT_ANSWERED, QX_COMWARE_CAUSE_CANCELLED, kNoCause, 0, 5},
    {"RequestPastTheDeadline", Before::PassedDeadline, false, "<rpc message-id=\"14\"/>", kMerge, kOk, kNoCause, 0, 0,
     "", "", "", false, QX_COMWARE_CALL_NOT_SENT, QX_COMWARE_CAUSE_DEADLINE, kNoCause, -ETIMEDOUT, 0},
    {"LookupPastTheDeadline", Before::PassedDeadline, true, "Cellular1/0/0", kMerge, kOk, kNoCause, 5, 0, "", "", "",
     false, QX_COMWARE_CALL_NOT_ANSWERED, QX_COMWARE_CAUSE_DEADLINE, kNoCause, 0, 5},
    {"UnansweredLookupStartsAPeriod", Before::LongHoldOff, true, "Cellular1/0/0", kMerge, ComwareOutcome::Unanswered,
     QX_COMWARE_CAUSE_SESSION_LOST, 0, 0, "", "", "", true, QX_COMWARE_CALL_NOT_ANSWERED, QX_COMWARE_CAUSE_SESSION_LOST,
     kNoCause, 0, 5},
    {"LookupHeldOffInThePeriod", Before::Nothing, true, "Cellular1/0/0", kMerge, kOk, kNoCause, 6, 0, "", "", "", false,
     QX_COMWARE_CALL_NOT_ANSWERED, QX_COMWARE_CAUSE_HELD_OFF, QX_COMWARE_CAUSE_SESSION_LOST, 0, 5},
    {"RequestHeldOffInThePeriod", Before::Nothing, false, "<rpc message-id=\"15\"/>", kMerge, kOk, kNoCause, 0, 0, "",
     "", "", false, QX_COMWARE_CALL_NOT_SENT, QX_COMWARE_CAUSE_HELD_OFF, QX_COMWARE_CAUSE_SESSION_LOST, -EAGAIN, 0},
};

// Record, counts, cancel and deadline are all state of the channel, so they are cleared around
// each test. Sequence numbers and totals can then be checked as exact values.
class ComwareChannelRecord : public ::testing::Test {
  protected:
    void SetUp() override
    {
        auto owned = std::make_unique<DetailedBackend>();
        // Kept as the derived type so that tests can script the cause and error texts too. The
        // channel owns the object, and this pointer is for use only while it is installed.
        backend = owned.get();
        qx::agent::installComwareBackend(std::move(owned));
        QX_ComwareChannelResetRecord();
        QX_ComwareChannelResetCounts();
    }
    void TearDown() override
    {
        QX_ComwareChannelClearCancel();
        QX_ComwareChannelClearDeadline();
        QX_ComwareChannelClose();
        QX_ComwareChannelResetCounts();
        QX_ComwareChannelResetRecord();
    }

    // Plays one step: sets up the channel, scripts the device, makes a single call and checks what
    // the caller gets and whether the device saw it. The record is not looked at here but after
    // all steps have run.
    void Run(const Step &step)
    {
        switch (step.before) {
        case Before::Nothing: break;
        case Before::Cancel: QX_ComwareChannelCancel(); break;
        case Before::PassedDeadline: QX_ComwareChannelSetDeadline(0); break;
        case Before::LongHoldOff: ASSERT_EQ(QX_ComwareChannelSetHoldOff(600000), 0); break;
        case Before::NoHoldOff: ASSERT_EQ(QX_ComwareChannelSetHoldOff(0), 0); break;
        }
        // Every scripted field is set for each step, so no error text or cause is left over from
        // the step before.
        backend->outcome = step.outcome;
        backend->cause = step.cause;
        backend->index = step.index;
        backend->result = step.result;
        backend->errorTag = step.tag;
        backend->errorMessage = step.message;
        backend->errorPath = step.path;
        // Emptied before the call, so the size checked below is 1 or 0 for this step alone.
        backend->calls.clear();
        if (step.lookup) {
            EXPECT_EQ(QX_ComwareGetIfIndexByName(step.text.c_str()), step.answered);
        } else {
            EXPECT_EQ(QX_ComwareNetconfSendRequestSyncXml(step.text.c_str(), QX_NETCONF_EDIT_CONFIG, step.edit, 0),
                      step.returned);
        }
        EXPECT_EQ(backend->calls.size(), step.reachesDevice ? 1U : 0U);
        // Without this, a cancel or passed deadline would also stop the steps that follow. The
        // hold-off is left alone on purpose, since later steps rely on it.
        QX_ComwareChannelClearCancel();
        QX_ComwareChannelClearDeadline();
    }

    DetailedBackend *backend = nullptr;
};

// Gives the part of a text that the record should hold: its first max characters, or all of it if
// it is shorter.
std::string kept(const std::string &text, size_t max)
{
    return text.substr(0, max);
}

// All steps run before the record is read, so the checks also show that later calls leave earlier
// entries as they were.
TEST_F(ComwareChannelRecord, KeepsEachCallWithWhatCameOfIt)
{
    for (const Step &step : kSteps) {
        SCOPED_TRACE(step.name);
        Run(step);
    }
    // The table must have no more rows than QX_COMWARE_RECORD_CALLS. Otherwise the oldest entries
    // would be dropped and records[i] would no longer belong to kSteps[i].
    constexpr size_t kStepCount = sizeof kSteps / sizeof kSteps[0];
    std::vector<QX_COMWARE_CALL_RECORD> records(QX_COMWARE_RECORD_CALLS);
    // Starts at a wrong value, so the 0 expected below must have been written by the call.
    uint64_t dropped = 99;
    ASSERT_EQ(QX_ComwareChannelGetRecord(records.data(), QX_COMWARE_RECORD_CALLS, &dropped), kStepCount);
    EXPECT_EQ(dropped, 0U);
    size_t notSent = 0;
    for (size_t i = 0; i < kStepCount; ++i) {
        const Step &step = kSteps[i];
        const QX_COMWARE_CALL_RECORD &entry = records[i];
        SCOPED_TRACE(step.name);
        // Numbering starts at 1 and includes calls that never reached the device.
        EXPECT_EQ(entry.Sequence, i + 1);
        EXPECT_EQ(entry.Kind, step.lookup ? QX_COMWARE_CALL_LOOKUP : QX_COMWARE_CALL_REQUEST);
        EXPECT_EQ(entry.Outcome, step.recorded);
        EXPECT_EQ(entry.Cause, step.recordedCause);
        EXPECT_EQ(entry.HoldOffCause, step.holdOffCause);
        // The length is that of the whole text, so a reader can tell that a stored text was cut by
        // comparing the two.
        EXPECT_EQ(entry.TextLength, step.text.size());
        EXPECT_EQ(std::string(entry.Text), kept(step.text, QX_COMWARE_RECORD_TEXT_MAX));
        // The result and the operations are checked for requests only, and the index for lookups
        // only.
        if (step.lookup) {
            EXPECT_EQ(entry.IfIndex, step.answered);
        } else {
            EXPECT_EQ(entry.Result, step.returned);
            EXPECT_EQ(entry.Operation, QX_NETCONF_EDIT_CONFIG);
            EXPECT_EQ(entry.EditOperation, step.edit);
            notSent += step.recorded == QX_COMWARE_CALL_NOT_SENT ? 1 : 0;
        }
        // Steps without an rpc-error expect empty fields, so the error of an earlier refusal must
        // not carry over into later entries.
        EXPECT_EQ(std::string(entry.ErrorTag), step.tag);
        EXPECT_EQ(std::string(entry.ErrorMessage), kept(step.message, QX_COMWARE_RECORD_FIELD_MAX));
        EXPECT_EQ(std::string(entry.ErrorPath), kept(step.path, QX_COMWARE_RECORD_FIELD_MAX));
    }
    QX_COMWARE_CHANNEL_COUNTS counts;
    QX_ComwareChannelGetCounts(&counts);
    // The table gives 5: three requests held off, one cancelled and one past the deadline. Lookups
    // stopped in the same ways are not part of this count.
    EXPECT_EQ(counts.RequestsNotSent, notSent) << "held back, cancelled and past the deadline";
    // Each record holds the cause as a code; this checks that at least one code has a text to
    // show.
    EXPECT_STRNE(QX_ComwareCallCauseText(QX_COMWARE_CAUSE_NO_DATA), "");
}

TEST_F(ComwareChannelRecord, KeepsTheNewestCallsCountsTheDroppedAndStartsAgainOnReset)
{
    constexpr uint32_t kExtra = 3;
    // Makes three calls more than the record holds. The number in each name identifies the entry
    // later.
    for (uint32_t i = 0; i < QX_COMWARE_RECORD_CALLS + kExtra; ++i) {
        (void)QX_ComwareGetIfIndexByName(("if" + std::to_string(i)).c_str());
    }
    // Has room for every call made, so the smaller number returned is the record's own limit and
    // not the buffer's.
    std::vector<QX_COMWARE_CALL_RECORD> records(QX_COMWARE_RECORD_CALLS + kExtra);
    uint64_t dropped = 0;
    ASSERT_EQ(QX_ComwareChannelGetRecord(records.data(), QX_COMWARE_RECORD_CALLS + kExtra, &dropped),
              QX_COMWARE_RECORD_CALLS);
    EXPECT_EQ(dropped, kExtra);
    EXPECT_EQ(records.front().Sequence, kExtra + 1) << "the oldest went";
    // Names count from 0 and sequence numbers from 1, so with three entries dropped the oldest one
    // kept is if3, with sequence 4.
    EXPECT_STREQ(records.front().Text, ("if" + std::to_string(kExtra)).c_str());
    EXPECT_EQ(records[QX_COMWARE_RECORD_CALLS - 1].Sequence, QX_COMWARE_RECORD_CALLS + kExtra);

    // A buffer smaller than the record gets the newest entries, still in order from older to
    // newer.
    ASSERT_EQ(QX_ComwareChannelGetRecord(records.data(), 2, &dropped), 2U) << "the newest two";
    EXPECT_EQ(records[0].Sequence, QX_COMWARE_RECORD_CALLS + kExtra - 1);
    EXPECT_EQ(records[1].Sequence, QX_COMWARE_RECORD_CALLS + kExtra);

    QX_ComwareChannelResetRecord();
    ASSERT_EQ(QX_ComwareChannelGetRecord(records.data(), 2, &dropped), 0U);
    // The variable still held a count from the earlier reads, so this shows that the reset clears
    // the number of dropped calls too.
    EXPECT_EQ(dropped, 0U);
    EXPECT_EQ(QX_ComwareNetconfSendRequestSyncXml("<rpc/>", QX_NETCONF_EDIT_CONFIG, kMerge, 0), 0);
    ASSERT_EQ(QX_ComwareChannelGetRecord(records.data(), 2, &dropped), 1U);
    // The reset also restarts the numbering, so a sequence number is unique only between two
    // resets.
    EXPECT_EQ(records[0].Sequence, 1U);
    EXPECT_EQ(records[0].Kind, QX_COMWARE_CALL_REQUEST);
}

} // namespace
} // namespace qx::agent::test
