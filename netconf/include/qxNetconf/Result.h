// The outcome of one rpc as a NETCONF server answers it: applied, or refused
// with one rpc-error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qxNetconf/ErrorTags.h"

namespace qx::netconf {

// error-type: the NETCONF layer an error belongs to.
inline constexpr const char *kRpcLayer = "rpc";
inline constexpr const char *kProtocolLayer = "protocol";
inline constexpr const char *kApplicationLayer = "application";

// One element of error-info, in the base namespace: <bad-element>DDR</bad-element>.
struct ErrorInfo {
    std::string name;
    std::string value;
};

struct NetconfError {
    ErrorTag tag = ErrorTag::OperationFailed;
    std::string type;              // error-type: kRpcLayer, kProtocolLayer or kApplicationLayer
    std::string path;              // error-path: the offending element, e.g. "/rpc/edit-config/config/top/DDR"
    std::string message;           // error-message, one line of English
    std::vector<ErrorInfo> info{}; // error-info's elements in order; none: no error-info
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
