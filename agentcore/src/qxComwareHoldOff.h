// The channel's hold-off: after a call the device gave no usable answer to
// (or a refused lookup), every call fails at once for a while, and lookups
// answer the index the device last confirmed, so that a failure is never
// taken for a missing interface and no edit goes out on a remembered index.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <functional>
#include <string>
#include <string_view>

namespace qx::agent {

class ComwareHoldOff {
  public:
    using Clock = std::chrono::steady_clock;

    // Zero: no hold-off. Forgets what was held and remembered.
    void reset(std::chrono::milliseconds period);
    // The same, keeping the indexes.
    void setPeriod(std::chrono::milliseconds period);
    std::chrono::milliseconds period() const
    {
        return period_;
    }

    // Starts (or restarts) the hold-off at Now; false when there is none.
    bool start(Clock::time_point now);
    bool active(Clock::time_point now) const;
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
    std::map<std::string, uint32_t, std::less<>> confirmed_; // looked up without a copy of the name
};

} // namespace qx::agent
