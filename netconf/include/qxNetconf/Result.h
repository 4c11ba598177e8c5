// The outcome of one rpc as a NETCONF server answers it: applied, or refused
// with one rpc-error.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qxNetconf/ErrorTags.h"

namespace qx::netconf {

// error-type: the NETCONF layer an error belongs to.
inline constexpr const char *kRpcLayer = "rpc";
inline constexpr const char *kProtocolLayer = "protocol";
inline constexpr const char *kApplicationLayer = "application";

struct NetconfError {
    ErrorTag tag = ErrorTag::OperationFailed;
    std::string type;    // error-type: kRpcLayer, kProtocolLayer or kApplicationLayer
    std::string path;    // error-path: the offending element, e.g. "/rpc/edit-config/config/top/DDR"
    std::string message; // error-message, one line of English
    // error-info: its elements (in the base namespace) by name and text, in
    // order, e.g. {"session-id", "4711"} for a lock held by that session.
    std::vector<std::pair<std::string, std::string>> info{};
};

// Code 0 when applied, else negative with the error.
struct Result {
    int code = 0;
    std::optional<NetconfError> error;

    bool ok() const
    {
        return code >= 0;
    }
};

// "data-exists (-17) at /rpc/...: message" for logs and test failures.
std::string describe(const Result &result);

} // namespace qx::netconf
