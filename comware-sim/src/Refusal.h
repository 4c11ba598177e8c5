// Building refusals: one place that turns an error tag into a Result, with the
// error-info RFC 6241 appendix A gives for the tag.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

using netconf::kApplicationLayer;
using netconf::kProtocolLayer;
using netconf::kRpcLayer;

inline constexpr std::string_view kBadAttributeInfo = "bad-attribute";
inline constexpr std::string_view kBadElementInfo = "bad-element";
inline constexpr std::string_view kBadNamespaceInfo = "bad-namespace";

// The element an error-path ends in: "/rpc/edit-config/target" -> "target".
inline std::string lastStep(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline Result refuseWithInfo(ErrorTag tag, const char *layer, std::string path, std::string message,
                             std::vector<netconf::ErrorInfo> info)
{
    return Result{errorTagCode(tag), NetconfError{tag, layer, std::move(path), std::move(message), std::move(info)}};
}

// The error-path names the offending element, so an unknown-element or
// bad-element refusal names it again as the bad-element of error-info.
inline Result refuse(ErrorTag tag, const char *layer, std::string path, std::string message)
{
    std::vector<netconf::ErrorInfo> info;
    if ((tag == ErrorTag::UnknownElement || tag == ErrorTag::BadElement) && !path.empty()) {
        info.push_back({std::string(kBadElementInfo), lastStep(path)});
    }
    return refuseWithInfo(tag, layer, std::move(path), std::move(message), std::move(info));
}

// missing-element: Element is the one missing below Path.
inline Result refuseMissing(const char *layer, std::string path, std::string_view element, std::string message)
{
    return refuseWithInfo(ErrorTag::MissingElement, layer, std::move(path), std::move(message),
                          {{std::string(kBadElementInfo), std::string(element)}});
}

// unknown-, bad- or missing-attribute: Attribute of the element Path ends in.
inline Result refuseAttribute(ErrorTag tag, const char *layer, std::string path, std::string_view attribute,
                              std::string message)
{
    std::string element = lastStep(path);
    return refuseWithInfo(
        tag, layer, std::move(path), std::move(message),
        {{std::string(kBadAttributeInfo), std::string(attribute)}, {std::string(kBadElementInfo), std::move(element)}});
}

// unknown-namespace: the element Path ends in is in the namespace Ns.
inline Result refuseNamespace(const char *layer, std::string path, std::string_view ns, std::string message)
{
    std::string element = lastStep(path);
    return refuseWithInfo(
        ErrorTag::UnknownNamespace, layer, std::move(path), std::move(message),
        {{std::string(kBadElementInfo), std::move(element)}, {std::string(kBadNamespaceInfo), std::string(ns)}});
}

} // namespace qx::sim
