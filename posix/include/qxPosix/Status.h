// The result of a file chore: 0 or an errno value, and a one-line message
// that names the path and the step ("<path>: <step>: <reason>").
#pragma once

#include <string>

namespace qx::posix {

struct Status {
    int error = 0;
    std::string message;
    const char *step = nullptr; // the step that failed, as the message names it

    bool ok() const noexcept
    {
        return error == 0;
    }
};

// Error (an errno value) with the message "<path>: <step>: strerror(error)".
Status failure(const std::string &path, const char *step, int error);

} // namespace qx::posix
