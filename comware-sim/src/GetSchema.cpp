// get-schema (RFC 6022 section 3.1): identifier, an optional version and an
// optional format, which is yang or nothing.
#include <string_view>
#include <vector>

#include "MonitoringReplies.h"
#include "Refusal.h"
#include "qxNetconf/Xml.h"

namespace qx::sim {
namespace {

constexpr std::string_view kGetSchemaPath = "/rpc/get-schema";
constexpr std::string_view kYangFormat = "yang";

// The format starts as yang, so a request that leaves it out passes the later comparison just like
// one that names it.
struct SchemaRequest {
    std::string identifier;
    std::string version;
    std::string format = std::string(kYangFormat);
    bool hasIdentifier = false;
};

// An identityref's value without its prefix ("ncm:yang" -> "yang").
std::string_view withoutPrefix(std::string_view value)
{
    // Only the first colon counts, and a value without one is returned whole. The result is a view
    // into the argument, so the argument must outlive it.
    size_t colon = value.find(':');
    return colon == std::string_view::npos ? value : value.substr(colon + 1);
}

// Fills the request from the children in whatever order they come and stops at the first one it
// refuses. The format's value is not judged here; monitoringData does that after the whole element
// has been read.
Result readRequest(const xmlNode *operation, SchemaRequest &request)
{
    std::vector<const xmlNode *> children;
    if (!netconf::elementChildren(operation, children)) {
        return refuse(ErrorTag::BadElement, kProtocolLayer, std::string(kGetSchemaPath),
                      "get-schema holds text besides its parameters");
    }
    for (const xmlNode *child : children) {
        std::string name(netconf::localName(child));
        std::string path = std::string(kGetSchemaPath) + "/" + name;
        std::string text;
        // The namespace is tested before the name, so a child with a known name in a foreign
        // namespace is refused as unknown-namespace.
        if (netconf::namespaceOf(child) != kMonitoringNamespace) {
            return refuse(ErrorTag::UnknownNamespace, kProtocolLayer, path,
                          "get-schema's parameters are in the namespace " + std::string(kMonitoringNamespace));
        }
        if (!netconf::leafText(child, text)) {
            return refuse(ErrorTag::BadElement, kProtocolLayer, path, name + " holds an element");
        }
        // The call above serves to refuse nested elements; the value kept is the trimmed one, so
        // line breaks around an identifier in an indented request do not spoil the catalog lookup.
        text = netconf::trimmedText(child);
        if (name == "identifier") {
            request.identifier = text;
            request.hasIdentifier = true;
        } else if (name == "version") {
            request.version = text;
        } else if (name == "format") {
            request.format = std::string(withoutPrefix(text));
        } else {
            return refuse(ErrorTag::UnknownElement, kProtocolLayer, path, "get-schema takes no parameter " + name);
        }
    }
    // An identifier element that is present but blank is refused like an absent one, since no
    // module could be found by an empty name.
    if (!request.hasIdentifier || request.identifier.empty()) {
        return refuse(ErrorTag::MissingElement, kProtocolLayer, std::string(kGetSchemaPath) + "/identifier",
                      "get-schema needs an identifier");
    }
    return {};
}

} // namespace

// Moves from operation name to parameters, format and catalog lookup, and touches data only once a
// module has been found.
Result monitoringData(const xmlNode *operation, const ModuleCatalog &catalog, std::string &data)
{
    std::string_view name = netconf::localName(operation);
    if (name != "get-schema") {
        return refuse(ErrorTag::OperationNotSupported, kProtocolLayer, "/rpc/" + std::string(name),
                      "of ietf-netconf-monitoring the server serves get-schema only");
    }
    SchemaRequest request;
    if (Result result = readRequest(operation, request); !result.ok()) {
        return result;
    }
    if (request.format != kYangFormat) {
        return refuse(ErrorTag::InvalidValue, kApplicationLayer, std::string(kGetSchemaPath) + "/format",
                      "the server has its schemas in the format yang only, not " + request.format);
    }
    // An empty version matches any revision and yields the first module of that name in catalog
    // order. A given version must match exactly, and the refusal then shows both as NAME@VERSION.
    const YangModule *module = catalog.find(request.identifier, request.version);
    if (module == nullptr) {
        std::string named = request.identifier + (request.version.empty() ? "" : "@" + request.version);
        return refuse(ErrorTag::InvalidValue, kApplicationLayer, std::string(kGetSchemaPath) + "/identifier",
                      "the server has no schema " + named);
    }
    data = "<data xmlns='" + std::string(kMonitoringNamespace) + "'>";
    // YANG text can hold characters such as < and &, which would break the reply if they were not
    // escaped.
    netconf::appendXmlEscaped(data, module->text);
    data += "</data>";
    return {};
}

} // namespace qx::sim
