/*
 * Counts what one step sent through the channel and words the result. ChannelTally stores the
 * channel's running counts when a step begins and later subtracts them from the current ones, so
 * nothing in the channel is reset and several tallies can run side by side. tallyText gives the
 * whole account, failureText the failures alone.
 */
#include "SentRequests.h"

#include <vector>

namespace qx::cli {
namespace {

// Zero takes the plural, as in "0 NETCONF requests sent".
std::string counted(uint64_t number, const char *singular, const char *plural)
{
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

} // namespace

std::string tallyText(const StepTally &tally)
{
    std::string text = counted(tally.sent, "NETCONF request sent", "NETCONF requests sent");
    if (tally.sent != 0) {
        // The accepted count is given even when it is 0, while refused and unanswered appear only
        // when they occurred. With nothing sent the breakdown is dropped.
        std::vector<std::string> parts = {std::to_string(tally.accepted) + " accepted"};
        if (tally.refused != 0) {
            parts.push_back(std::to_string(tally.refused) + " refused");
        }
        if (tally.unanswered != 0) {
            parts.push_back(std::to_string(tally.unanswered) + " unanswered");
        }
        text += ": " + joined(parts);
    }
    if (tally.lookupsFailed != 0) {
        text += "; " + counted(tally.lookupsFailed, "lookup failed", "lookups failed");
    }
    return text;
}

// Tests the same three counts as StepTally::failed, so the text is empty exactly when that returns
// false. A new kind of failure has to be added in both places.
std::string failureText(const StepTally &tally)
{
    std::vector<std::string> parts;
    if (tally.refused != 0) {
        parts.push_back(counted(tally.refused, "NETCONF request refused", "NETCONF requests refused"));
    }
    if (tally.unanswered != 0) {
        parts.push_back(counted(tally.unanswered, "NETCONF request unanswered", "NETCONF requests unanswered"));
    }
    if (tally.lookupsFailed != 0) {
        parts.push_back(counted(tally.lookupsFailed, "lookup failed", "lookups failed"));
    }
    return joined(parts);
}

void ChannelTally::restart()
{
    // Replaces the earlier baseline, so what was counted before this call no longer shows.
    QX_ComwareChannelGetCounts(&start_);
}

StepTally ChannelTally::sinceStart() const
{
    QX_COMWARE_CHANNEL_COUNTS now{};
    QX_ComwareChannelGetCounts(&now);
    StepTally tally;
    tally.sent = now.RequestsSent - start_.RequestsSent;
    tally.accepted = now.RequestsAccepted - start_.RequestsAccepted;
    tally.refused = now.RequestsRefused - start_.RequestsRefused;
    tally.unanswered = now.RequestsUnanswered - start_.RequestsUnanswered;
    tally.lookups = now.LookupsDone - start_.LookupsDone;
    tally.lookupsFailed = now.LookupsFailed - start_.LookupsFailed;
    return tally;
}

} // namespace qx::cli
