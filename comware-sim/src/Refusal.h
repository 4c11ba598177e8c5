// Building refusals: one place that turns an error tag into a Result.
#pragma once

#include <string>

#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

using netconf::kApplicationLayer;
using netconf::kProtocolLayer;
using netconf::kRpcLayer;

inline Result refuse(ErrorTag tag, const char *layer, std::string path, std::string message)
{
    return Result{errorTagCode(tag), NetconfError{tag, layer, std::move(path), std::move(message)}};
}

} // namespace qx::sim
