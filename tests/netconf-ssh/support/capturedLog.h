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

    std::vector<std::string> Lines() const;
    // Lines holding Text.
    size_t Count(const std::string &Text) const;
    std::string All() const;
};

} // namespace qx::agent::test
