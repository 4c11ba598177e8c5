// The channel's hold-off: after a call the device gave no usable answer to
// (or a lookup it did not answer), every call fails at once for a while, and
// lookups answer the index the device last confirmed, so that a failure is
// never taken for a missing interface. Sends stay held back after the period
// until a lookup is answered again, so no edit goes out on a remembered index.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <functional>
#include <string>
#include <string_view>

#include "quorvexComwareChannel.h"

namespace qx::agent {

class ComwareHoldOff {
  public:
    using Clock = std::chrono::steady_clock;

    // Zero: the shortest hold-off (no period). Forgets what was held and
    // remembered.
    void reset(std::chrono::milliseconds period);
    // The same, keeping the indexes.
    void setPeriod(std::chrono::milliseconds period);
    std::chrono::milliseconds period() const
    {
        return period_;
    }

    // Starts (or restarts) the hold-off at Now for Cause; false when it has
    // no period (sends are held back all the same).
    bool start(Clock::time_point now, QX_COMWARE_CALL_CAUSE_E cause);
    // Within the period: every call fails at once.
    bool active(Clock::time_point now) const;
    // Sends are held back: from a failure until a lookup is answered again.
    bool sendsHeld() const
    {
        return sendsHeld_;
    }
    // What started the hold-off last.
    QX_COMWARE_CALL_CAUSE_E cause() const
    {
        return cause_;
    }
    // The device answered a lookup: sends may go out again.
    void lookupAnswered()
    {
        sendsHeld_ = false;
    }
    // Whole milliseconds still held at Now (0 when not active).
    int64_t remainingMs(Clock::time_point now) const;

    // What the device answered for IfName (0: it has none).
    void confirm(std::string_view ifName, uint32_t ifIndex);
    // The index last confirmed for IfName; 0 when none was.
    uint32_t remembered(std::string_view ifName) const;

  private:
    std::chrono::milliseconds period_{0};
    Clock::time_point until_{};
    bool started_ = false;
    bool sendsHeld_ = false;
    QX_COMWARE_CALL_CAUSE_E cause_ = QX_COMWARE_CAUSE_NONE;
    std::map<std::string, uint32_t, std::less<>> confirmed_; // looked up without a copy of the name
};

} // namespace qx::agent
