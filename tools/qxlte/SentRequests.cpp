/*
 * Turns the channel's running counts and its record of calls into tallies, request lists and
 * sentences about one step. Counts are compared as two snapshots, while calls are picked by
 * sequence number: what is newer than the call noted at the mark belongs to the step. A command
 * therefore starts with reset() and each later step with mark(), before anything goes out. The
 * listing methods keep no copy; they read the channel anew at each call, so their answer grows as
 * calls are made.
 */
#include "SentRequests.h"

#include <vector>

#include "RequestShapes.h"

namespace qx::cli {
namespace {

std::string counted(uint64_t number, const char *singular, const char *plural)
{
    // Zero takes the plural: "0 NETCONF requests sent", but "1 NETCONF request sent".
    return std::to_string(number) + " " + (number == 1 ? singular : plural);
}

std::string joined(const std::vector<std::string> &parts)
{
    std::string text;
    for (const std::string &part : parts) {
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

uint64_t requestsOf(const QX_COMWARE_CHANNEL_COUNTS &counts)
{
    // Requests that were held back count as well: they have entries in the record, so the
    // numbering in callsSinceMark has to include them.
    return counts.RequestsSent + counts.RequestsNotSent;
}

// The channel's edit operations in the order of QX_COMWARE_NETCONF_EDIT_OPT_E.
constexpr const char *kEditOperations[] = {"merge", "replace", "create", "delete", "remove"};

std::string editOperationName(QX_COMWARE_NETCONF_EDIT_OPT_E operation)
{
    // The names are found by position, so the array must keep the enum's order. The unsigned cast
    // makes a negative value huge, and the one bounds check then catches values on both sides.
    auto index = static_cast<size_t>(operation);
    return index < std::size(kEditOperations) ? kEditOperations[index] : "invalid";
}

// "held off (after no reply in time)", "no reply in time".
std::string causeText(const QX_COMWARE_CALL_RECORD &call)
{
    std::string text = QX_ComwareCallCauseText(call.Cause);
    // The earlier cause is added only for a held-off call that has one; otherwise the plain cause
    // stands alone.
    if (call.Cause == QX_COMWARE_CAUSE_HELD_OFF && call.HoldOffCause != QX_COMWARE_CAUSE_NONE) {
        text += std::string(" (after ") + QX_ComwareCallCauseText(call.HoldOffCause) + ")";
    }
    return text;
}

// "in-use at /rpc/edit-config: the interface is busy"; "" without an error.
std::string refusalText(const QX_COMWARE_CALL_RECORD &call)
{
    // Each of the three parts may be empty, and a separator is written only when something stands
    // before it. A message alone comes out without a leading colon; a path and a message without a
    // tag give "at /rpc/edit-config: the interface is busy".
    std::string text = call.ErrorTag;
    if (call.ErrorPath[0] != '\0') {
        text += std::string(text.empty() ? "" : " ") + "at " + call.ErrorPath;
    }
    if (call.ErrorMessage[0] != '\0') {
        text += std::string(text.empty() ? "" : ": ") + call.ErrorMessage;
    }
    return text;
}

std::string requestNameText(const QX_COMWARE_CALL_RECORD &call)
{
    // The substitute wording is for sentences only; list() stores the empty name as it is.
    std::string name = moduleRequestName(call.Text);
    return name.empty() ? "a request of no shape the module sends" : name;
}

} // namespace

std::string tallyText(const StepTally &tally)
{
    std::string text = counted(tally.sent, "NETCONF request sent", "NETCONF requests sent");
    if (tally.sent != 0) {
        // The accepted count is shown even when it is zero, so two refusals read "2 NETCONF
        // requests sent: 0 accepted, 2 refused". The other outcomes appear only when they
        // occurred.
        std::vector<std::string> parts = {std::to_string(tally.accepted) + " accepted"};
        if (tally.refused != 0) {
            parts.push_back(std::to_string(tally.refused) + " refused");
        }
        if (tally.unanswered != 0) {
            parts.push_back(std::to_string(tally.unanswered) + " unanswered");
        }
        text += ": " + joined(parts);
    }
    // Requests not sent are counted apart from those sent, so they follow after a semicolon
    // instead of joining the breakdown behind the colon.
    if (tally.notSent != 0) {
        text += "; " + std::to_string(tally.notSent) + " not sent";
    }
    if (tally.lookupsFailed != 0) {
        text += "; " + counted(tally.lookupsFailed, "lookup failed", "lookups failed");
    }
    return text;
}

std::string failureText(const StepTally &tally)
{
    // These are the same four counts that StepTally::failed() tests, so the text is empty exactly
    // when failed() is false. A new kind of failure has to be added in both places.
    std::vector<std::string> parts;
    if (tally.refused != 0) {
        parts.push_back(counted(tally.refused, "NETCONF request refused", "NETCONF requests refused"));
    }
    if (tally.unanswered != 0) {
        parts.push_back(counted(tally.unanswered, "NETCONF request unanswered", "NETCONF requests unanswered"));
    }
    if (tally.notSent != 0) {
        parts.push_back(counted(tally.notSent, "NETCONF request not sent", "NETCONF requests not sent"));
    }
    if (tally.lookupsFailed != 0) {
        parts.push_back(counted(tally.lookupsFailed, "lookup failed", "lookups failed"));
    }
    return joined(parts);
}

void ChannelTally::restart()
{
    // Only the starting point moves; the channel's counters are left alone, so tallies with
    // different starting points can run side by side.
    QX_ComwareChannelGetCounts(&start_);
}

StepTally ChannelTally::sinceStart() const
{
    QX_COMWARE_CHANNEL_COUNTS now{};
    QX_ComwareChannelGetCounts(&now);
    StepTally tally;
    // The counters run on, so a step is the difference: 5 at the start and 8 now means 3. They are
    // unsigned, so the starting snapshot must not be ahead of the current one, or the result would
    // wrap.
    tally.sent = now.RequestsSent - start_.RequestsSent;
    tally.accepted = now.RequestsAccepted - start_.RequestsAccepted;
    tally.refused = now.RequestsRefused - start_.RequestsRefused;
    tally.unanswered = now.RequestsUnanswered - start_.RequestsUnanswered;
    tally.notSent = now.RequestsNotSent - start_.RequestsNotSent;
    tally.lookups = now.LookupsDone - start_.LookupsDone;
    tally.lookupsFailed = now.LookupsFailed - start_.LookupsFailed;
    return tally;
}

std::string describeCall(const QX_COMWARE_CALL_RECORD &call)
{
    // The kind is tested first because lookups and requests have different sets of outcomes. For a
    // lookup, "no such interface" is a proper answer and is worded apart from getting no answer.
    if (call.Kind == QX_COMWARE_CALL_LOOKUP) {
        std::string name = std::string("the lookup of ") + call.Text;
        switch (call.Outcome) {
        case QX_COMWARE_CALL_FOUND: return name + " found ifIndex " + std::to_string(call.IfIndex);
        case QX_COMWARE_CALL_NONE: return name + ": the router has no such interface";
        default: {
            std::string refusal = refusalText(call);
            return name + " was not answered (" + causeText(call) + (refusal.empty() ? "" : ": " + refusal) + ")";
        }
        }
    }
    std::string name = requestNameText(call);
    switch (call.Outcome) {
    case QX_COMWARE_CALL_ACCEPTED: return name + " was accepted";
    case QX_COMWARE_CALL_REFUSED: {
        std::string refusal = refusalText(call);
        return name + " was refused" + (refusal.empty() ? "" : " (" + refusal + ")");
    }
    case QX_COMWARE_CALL_NOT_SENT: return name + " was not sent (" + causeText(call) + ")";
    default: return name + " went unanswered (" + causeText(call) + ")";
    }
}

void SentRequests::reset()
{
    // The record is cleared before the counts are taken, so the numbering starts at 1 whether or
    // not clearing changes the counts. mark() comes last so that its tally and sequence also
    // belong to the fresh record.
    QX_ComwareChannelResetRecord();
    QX_ComwareChannelGetCounts(&atReset_);
    mark();
}

void SentRequests::mark()
{
    tally_.restart();
    uint64_t dropped = 0;
    QX_COMWARE_CALL_RECORD newest;
    // Room for one entry is enough, as just the newest call matters. With an empty record the mark
    // is 0, and calls with any higher sequence count as new.
    markedSequence_ = QX_ComwareChannelGetRecord(&newest, 1, &dropped) == 1 ? newest.Sequence : 0;
}

std::vector<QX_COMWARE_CALL_RECORD> SentRequests::callsSinceMark(uint64_t *requestsBefore) const
{
    // The buffer is made as large as the record can get, then cut to the number of entries
    // actually filled in.
    std::vector<QX_COMWARE_CALL_RECORD> kept(QX_COMWARE_RECORD_CALLS);
    uint64_t dropped = 0;
    kept.resize(QX_ComwareChannelGetRecord(kept.data(), static_cast<uint32_t>(kept.size()), &dropped));
    // Requests are numbered from the reset; the record may have dropped the oldest.
    QX_COMWARE_CHANNEL_COUNTS now{};
    QX_ComwareChannelGetCounts(&now);
    uint64_t keptRequests = 0;
    for (const QX_COMWARE_CALL_RECORD &call : kept) {
        keptRequests += call.Kind == QX_COMWARE_CALL_REQUEST ? 1 : 0;
    }
    // Example: 10 requests since the reset with 7 still in the record means 3 were dropped. If 2
    // of the 7 lie at or before the mark, the loop below raises this to 5, and the first listed
    // request is number 6.
    uint64_t total = requestsOf(now) - requestsOf(atReset_);
    // The subtraction is unsigned; without the test a total below the kept count would wrap to a
    // huge number.
    uint64_t before = total >= keptRequests ? total - keptRequests : 0;
    std::vector<QX_COMWARE_CALL_RECORD> since;
    for (const QX_COMWARE_CALL_RECORD &call : kept) {
        if (call.Sequence > markedSequence_) {
            since.push_back(call);
        } else if (call.Kind == QX_COMWARE_CALL_REQUEST) {
            // Older lookups are passed over without counting, because only requests carry numbers.
            ++before;
        }
    }
    // firstFailure() passes null, as it needs the calls but not their numbers.
    if (requestsBefore != nullptr) {
        *requestsBefore = before;
    }
    return since;
}

std::vector<SentRequest> SentRequests::list() const
{
    uint64_t number = 0;
    std::vector<SentRequest> requests;
    // The call fills number before the first pass of the loop, so the increment below continues
    // from the earlier requests. Lookups are skipped before it and leave no gaps in the numbering.
    for (const QX_COMWARE_CALL_RECORD &call : callsSinceMark(&number)) {
        if (call.Kind != QX_COMWARE_CALL_REQUEST) {
            continue;
        }
        SentRequest request;
        request.sequence = ++number;
        request.xml.assign(call.Text);
        request.name = moduleRequestName(request.xml);
        request.editOperation = editOperationName(call.EditOperation);
        request.result = call.Result;
        // Either refusal or cause is filled, never both: a refusal carries the device's own error,
        // while an unsent or unanswered request has just the channel's reason.
        switch (call.Outcome) {
        case QX_COMWARE_CALL_REFUSED:
            request.outcome = RequestOutcome::Refused;
            request.refusal = refusalText(call);
            break;
        case QX_COMWARE_CALL_NOT_SENT:
            request.outcome = RequestOutcome::NotSent;
            request.cause = causeText(call);
            break;
        case QX_COMWARE_CALL_UNANSWERED:
            request.outcome = RequestOutcome::Unanswered;
            request.cause = causeText(call);
            break;
        default: request.outcome = RequestOutcome::Accepted; break;
        }
        requests.push_back(std::move(request));
    }
    return requests;
}

std::string SentRequests::render(const Style &style, const RequestListOptions &options) const
{
    return renderRequests(list(), style, options);
}

std::string SentRequests::firstFailure() const
{
    for (const QX_COMWARE_CALL_RECORD &call : callsSinceMark(nullptr)) {
        // A lookup that finds no interface was still answered and is not a failure. A request
        // fails on every outcome but acceptance.
        bool failed = call.Kind == QX_COMWARE_CALL_LOOKUP ? call.Outcome == QX_COMWARE_CALL_NOT_ANSWERED
                                                          : call.Outcome != QX_COMWARE_CALL_ACCEPTED;
        if (failed) {
            return describeCall(call);
        }
    }
    return "";
}

} // namespace qx::cli
