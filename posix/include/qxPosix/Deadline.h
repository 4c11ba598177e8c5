// A point in time a wait must not pass, on the monotonic clock.
#pragma once

#include <chrono>
#include <cstdint>

namespace qx::posix {

class Deadline {
  public:
    explicit Deadline(std::chrono::milliseconds budget) : end_(std::chrono::steady_clock::now() + budget) {}

    // Whole milliseconds left, rounded up so that a wait never wakes early;
    // 0 once the deadline has passed.
    int64_t remainingMs() const
    {
        auto left = end_ - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return 0;
        }
        return std::chrono::ceil<std::chrono::milliseconds>(left).count();
    }

    bool passed() const
    {
        return std::chrono::steady_clock::now() >= end_;
    }

  private:
    std::chrono::steady_clock::time_point end_;
};

} // namespace qx::posix
