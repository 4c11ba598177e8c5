// What went out to the device during one step of a command (an apply, a
// monitor tick), as the device can tell it: Device::watchRequests gives the
// device's own kind of record. How each request and lookup ended is the
// agent core channel's count (quorvexComwareChannel.h), the same for every
// device.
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
    uint64_t lookups = 0;
    uint64_t lookupsFailed = 0;

    // A request refused or unanswered, or a lookup that could not ask: the
    // command fails, whatever the module returned.
    bool failed() const
    {
        return refused != 0 || unanswered != 0 || lookupsFailed != 0;
    }
};

// "2 NETCONF requests sent: 1 accepted, 1 refused", then "; 1 lookup failed"
// when one did.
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

class SentRequests {
  public:
    virtual ~SentRequests() = default;

    // A step begins: what is counted and rendered is what goes out from now.
    void mark()
    {
        tally_.restart();
        onMark();
    }
    StepTally tally() const
    {
        return tally_.sinceStart();
    }
    std::string countText() const
    {
        return tallyText(tally());
    }
    // Requests the device's record holds since the mark.
    virtual size_t count() const = 0;
    // The requests as renderRequests shows them, or one line naming each
    // confirmed request.
    virtual std::string render(const Style &style, const RequestListOptions &options) const = 0;
    // The requests as records, for --json: over NETCONF the confirmed names only.
    virtual std::vector<SentRequest> list() const = 0;

  protected:
    virtual void onMark() = 0;

  private:
    ChannelTally tally_;
};

} // namespace qx::cli
