/*
 * Validates a datastore parameter from the outer element inward, the first failed check becoming
 * the result. Messages use the parameter's own name, so one check serves differently named
 * parameters.
 */
#include "Datastore.h"

#include <vector>

#include "Refusal.h"
#include "RpcEnvelope.h"
#include "qxNetconf/Xml.h"

namespace qx::sim {
namespace {

constexpr std::string_view kRunning = "running";

} // namespace

Result checkRunning(const xmlNode *parameter, const std::string &path)
{
    std::string name(netconf::localName(parameter));
    std::vector<const xmlNode *> children;
    if (!netconf::elementChildren(parameter, children)) {
        return refuse(ErrorTag::BadElement, kProtocolLayer, path, name + " holds text");
    }
    if (Result result = checkNoAttributes(parameter, path); !result.ok()) {
        return result;
    }
    // No child is reported as a missing running element; two or more fall through to bad-element
    // below.
    if (children.empty()) {
        return refuseMissing(kProtocolLayer, path, kRunning, name + " must name one datastore");
    }
    if (children.size() != 1) {
        return refuse(ErrorTag::BadElement, kProtocolLayer, path, name + " must name one datastore");
    }
    const xmlNode *datastore = children[0];
    std::string datastorePath = path + "/" + std::string(netconf::localName(datastore));
    // Name and namespace must both match: a running element from another namespace counts as an
    // unknown datastore.
    if (netconf::namespaceOf(datastore) != netconf::kBaseNamespace || netconf::localName(datastore) != kRunning) {
        return refuse(ErrorTag::InvalidValue, kProtocolLayer, datastorePath,
                      "the router has only the running datastore");
    }
    std::vector<const xmlNode *> inner;
    // Catches text as well as child elements, since elementChildren fails on text.
    if (!netconf::elementChildren(datastore, inner) || !inner.empty()) {
        return refuse(ErrorTag::BadElement, kProtocolLayer, datastorePath, "running must be empty");
    }
    return checkNoAttributes(datastore, datastorePath);
}

} // namespace qx::sim
