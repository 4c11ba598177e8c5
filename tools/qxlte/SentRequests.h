// What went out to the device during one step of a command (an apply, a
// monitor tick), from the agent core channel's record of its calls
// (quorvexComwareChannel.h), the same for every device: each request with
// what the device made of it, and the channel's counts over the step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RequestView.h"
#include "Terminal.h"
#include "quorvexComwareChannel.h"

namespace qx::cli {

// The channel's counts over one step.
struct StepTally {
    uint64_t sent = 0;
    uint64_t accepted = 0;
    uint64_t refused = 0;
    uint64_t unanswered = 0;
    uint64_t notSent = 0;
    uint64_t lookups = 0;
    uint64_t lookupsFailed = 0;

    // A request refused, unanswered or held back, or a lookup that was not
    // answered: the command fails, whatever the module returned.
    bool failed() const
    {
        return refused != 0 || unanswered != 0 || notSent != 0 || lookupsFailed != 0;
    }
};

// "2 NETCONF requests sent: 1 accepted, 1 refused", then "; 1 not sent" and
// "; 1 lookup failed" when there were.
std::string tallyText(const StepTally &tally);
// "1 NETCONF request refused, 1 lookup failed": the failures only.
std::string failureText(const StepTally &tally);

// Counts the channel's calls from the moment it is made or restarted.
class ChannelTally {
  public:
    ChannelTally()
    {
        restart();
    }
    void restart();
    StepTally sinceStart() const;

  private:
    QX_COMWARE_CHANNEL_COUNTS start_{};
};

// One call of the channel's record, in words: "the lookup of Cellular1/0/0
// was not answered (no reply in time)".
std::string describeCall(const QX_COMWARE_CALL_RECORD &call);

class SentRequests {
  public:
    // The record starts afresh: a command or a monitor tick begins. Marks too.
    void reset();
    // A step within a command begins: what is listed is what goes out from
    // now; requests go on being numbered from the reset.
    void mark();
    StepTally tally() const
    {
        return tally_.sinceStart();
    }
    std::string countText() const
    {
        return tallyText(tally());
    }
    // The requests since the mark, oldest first.
    std::vector<SentRequest> list() const;
    // The requests as renderRequests shows them.
    std::string render(const Style &style, const RequestListOptions &options) const;
    // The first call since the mark that the device did not carry out or
    // answer, in words; "" when there is none.
    std::string firstFailure() const;

  private:
    std::vector<QX_COMWARE_CALL_RECORD> callsSinceMark(uint64_t *requestsBefore) const;

    ChannelTally tally_;
    QX_COMWARE_CHANNEL_COUNTS atReset_{};
    uint64_t markedSequence_ = 0; // the record's newest call at the mark
};

} // namespace qx::cli
