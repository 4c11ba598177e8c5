// Log lines of the agent core caught at its sink, for the span of a test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::agent::test {

class CapturedLog {
  public:
    // Every line of the NETCONF backend from now on (all levels).
    CapturedLog();
    // Back to standard error and the default thresholds.
    ~CapturedLog();

    std::vector<std::string> lines() const;
    // Lines holding text.
    size_t count(const std::string &text) const;
    std::string all() const;
};

} // namespace qx::agent::test
