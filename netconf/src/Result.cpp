/*
 * Renders a Result as one string: error details take precedence over the bare code, and an empty
 * path leaves out the "at" part.
 */
#include "qxNetconf/Result.h"

namespace qx::netconf {

std::string describe(const Result &result)
{
    if (!result.error) {
        return result.ok() ? "ok" : "failed with " + std::to_string(result.code);
    }
    const NetconfError &error = *result.error;
    std::string text = std::string(errorTagName(error.tag)) + " (" + std::to_string(result.code) + ")";
    if (!error.path.empty()) {
        text += " at " + error.path;
    }
    return text + ": " + error.message;
}

} // namespace qx::netconf
