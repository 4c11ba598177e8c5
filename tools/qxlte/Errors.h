// How a command ends when it cannot do its job: one line for the user and the
// exit status that tells a script what kind of failure it was.
#pragma once

#include <stdexcept>
#include <string>

namespace qxlte {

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

// The command line cannot be carried out as written.
class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace qxlte
