/*
 * Keeps a timed window, opened by start(), apart from a send hold that outlasts it until
 * lookupAnswered() or a new period. Callers pass the time in, so no clock is read here. Confirmed
 * indexes live in a map that setPeriod() leaves alone and reset() empties.
 */
#include "qxComwareHoldOff.h"

namespace qx::agent {

namespace {
// The names the module looks up are a handful; a bound all the same.
constexpr size_t kMaxRemembered = 64;
} // namespace

void ComwareHoldOff::reset(std::chrono::milliseconds period)
{
    setPeriod(period);
    confirmed_.clear();
}

void ComwareHoldOff::setPeriod(std::chrono::milliseconds period)
{
    period_ = period;
    started_ = false;
    sendsHeld_ = false;
    cause_ = QX_COMWARE_CAUSE_NONE;
}

bool ComwareHoldOff::start(Clock::time_point now, QX_COMWARE_CALL_CAUSE_E cause)
{
    sendsHeld_ = true;
    cause_ = cause;
    // The window stays shut here: setPeriod() cleared started_ when it stored this period.
    if (period_.count() <= 0) {
        return false;
    }
    started_ = true;
    until_ = now + period_;
    return true;
}

bool ComwareHoldOff::active(Clock::time_point now) const
{
    return started_ && now < until_;
}

int64_t ComwareHoldOff::remainingMs(Clock::time_point now) const
{
    if (!active(now)) {
        return 0;
    }
    // Rounded up, so an active hold-off never reports 0: 0.2 ms left gives 1.
    return std::chrono::ceil<std::chrono::milliseconds>(until_ - now).count();
}

void ComwareHoldOff::confirm(std::string_view ifName, uint32_t ifIndex)
{
    auto found = confirmed_.find(ifName);
    if (ifIndex == 0) {
        if (found != confirmed_.end()) {
            confirmed_.erase(found);
        }
        return;
    }
    if (found != confirmed_.end()) {
        found->second = ifIndex;
        return;
    }
    // Only a new name evicts, and the entry first in name order goes, not the oldest.
    if (confirmed_.size() >= kMaxRemembered) {
        confirmed_.erase(confirmed_.begin());
    }
    confirmed_.emplace(std::string(ifName), ifIndex);
}

uint32_t ComwareHoldOff::remembered(std::string_view ifName) const
{
    auto found = confirmed_.find(ifName);
    return found == confirmed_.end() ? 0 : found->second;
}

} // namespace qx::agent
