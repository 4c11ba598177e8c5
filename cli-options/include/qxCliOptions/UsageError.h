// A command line that cannot be carried out as written, and the kind of it
// that names an option wrongly.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace qx::cli {

// The command line cannot be carried out as written.
class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const std::string &message) : std::runtime_error(message) {}
};

// An unknown option, an option without its value or with a value where none
// goes; Argument is the command-line argument that holds it, as written.
class OptionError : public UsageError {
  public:
    OptionError(const std::string &message, std::string argument) : UsageError(message), argument_(std::move(argument))
    {
    }
    const std::string &argument() const noexcept
    {
        return argument_;
    }

  private:
    std::string argument_;
};

} // namespace qx::cli
