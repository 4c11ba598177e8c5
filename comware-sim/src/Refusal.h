// Building refusals: one place that turns an error tag into a Result.
#pragma once

#include <string>

#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

// error-type of the NETCONF layer the error belongs to.
inline constexpr const char *rpcLayer = "rpc";
inline constexpr const char *protocolLayer = "protocol";
inline constexpr const char *applicationLayer = "application";

inline Result refuse(ErrorTag tag, const char *layer, std::string path, std::string message)
{
    return Result{errorTagCode(tag), NetconfError{tag, layer, std::move(path), std::move(message)}};
}

} // namespace qx::sim
