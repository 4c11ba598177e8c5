// A program of the tests run to its end: its input given whole, its output
// and error output collected, both bounded in size and the run in time.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace qx::sim::test {

struct ChildRun {
    bool finished = false; // false: it could not start, overran the bound or its output limit, and was killed
    int exitStatus = -1;   // as a shell has it
    std::string out;
    std::string err;
};

inline constexpr std::chrono::milliseconds kChildBound{20000};

// Program with Args (Args[0] its name); Input is written to it first and its
// input closed, so Input must fit in a pipe (64 KiB).
ChildRun runChild(const std::string &program, const std::vector<std::string> &args, const std::string &input = "",
                  std::chrono::milliseconds bound = kChildBound);

} // namespace qx::sim::test
