/*
 * Answers a get-config element with a data element built from the model, or with the first refusal
 * met. Attributes, parameters, source and filter are checked in that order, and a step runs only
 * when the ones before it passed. The model is only read, and the output string is written last,
 * so a refusal leaves it as the caller had it.
 */
#include "GetConfig.h"

#include <vector>

#include "Datastore.h"
#include "Refusal.h"
#include "RpcEnvelope.h"
#include "TableGet.h"
#include "qxNetconf/Xml.h"

namespace qx::sim {
namespace {

constexpr std::string_view kGetConfigPath = "/rpc/get-config";
constexpr std::string_view kSource = "source";
constexpr std::string_view kFilter = "filter";
constexpr std::string_view kParameters = "get-config takes source and filter only";

struct Parameters {
    const xmlNode *source = nullptr;
    const xmlNode *filter = nullptr;
};

// Accepts the parameters in either order and keeps pointers into the caller's XML tree, so they
// are valid only as long as that tree is.
Result readParameters(const xmlNode *getConfig, const std::string &path, Parameters &parameters)
{
    std::vector<const xmlNode *> children;
    if (!netconf::elementChildren(getConfig, children)) {
        return refuse(ErrorTag::BadElement, kProtocolLayer, path, "get-config holds text");
    }
    for (const xmlNode *child : children) {
        std::string_view name = netconf::localName(child);
        std::string childPath = path + "/" + std::string(name);
        // The slot is the member that the child's name selects, which lets the namespace and
        // duplicate tests below serve both parameters; null marks an unknown name.
        const xmlNode **slot = name == kSource ? &parameters.source : name == kFilter ? &parameters.filter : nullptr;
        if (slot == nullptr) {
            return refuse(ErrorTag::UnknownElement, kProtocolLayer, childPath, std::string(kParameters));
        }
        if (netconf::namespaceOf(child) != netconf::kBaseNamespace) {
            return refuseNamespace(kProtocolLayer, childPath, netconf::namespaceOf(child), std::string(kParameters));
        }
        if (*slot != nullptr) {
            return refuse(ErrorTag::BadElement, kProtocolLayer, childPath, std::string(name) + " given twice");
        }
        *slot = child;
    }
    if (parameters.source == nullptr) {
        return refuseMissing(kProtocolLayer, path, kSource, "get-config needs a source");
    }
    return {};
}

} // namespace

Result getConfigData(const xmlNode *getConfig, const Model &model, std::string_view configNamespace, std::string &data)
{
    const std::string path(kGetConfigPath);
    if (Result result = checkNoAttributes(getConfig, path); !result.ok()) {
        return result;
    }
    Parameters parameters;
    // From here on source is set, but filter is still null when the request had none.
    if (Result result = readParameters(getConfig, path, parameters); !result.ok()) {
        return result;
    }
    if (Result result = checkRunning(parameters.source, path + "/source"); !result.ok()) {
        return result;
    }
    Selection selection;
    if (Result result = readFilterParameter(parameters.filter, path + "/filter", configNamespace, selection);
        !result.ok()) {
        return result;
    }
    data = dataElement(selectedTop(selection, model, DataQuery{configNamespace, LeafView::Configuration, nullptr}));
    return {};
}

} // namespace qx::sim
