// How a command ends when it cannot do its job: one line for the user and the
// exit status that tells a script what kind of failure it was; the names of
// the results that the module, the agent core and the Comware channel return.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "qxCliOptions/UsageError.h"

namespace qx::cli {

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1, // the operation failed: the module refused, a file was bad, the device answered an error
    kExitUsage = 2,  // the command line itself was wrong
};

// The operation was tried and failed.
class Failure : public std::runtime_error {
  public:
    explicit Failure(const std::string &message) : std::runtime_error(message) {}
};

// Results written with the router's numbers: "EOVERFLOW (-79)", "EINVAL (-22)",
// "0" for success, "-123" for a code without a name.
std::string resultName(int32_t result);

} // namespace qx::cli
