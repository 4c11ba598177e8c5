#include "RpcReply.h"

#include <map>
#include <vector>

#include "Refusal.h"
#include "qxNetconf/Xml.h"

namespace qx::sim {
namespace {

constexpr std::string_view kInterfaceLeaves[] = {"IfIndex", "Name", "AdminStatus"};
constexpr std::string_view kFilterPath[] = {"Ifmgr", "Interfaces", "Interface"};

// What the filter asks of the interface rows.
struct InterfaceFilter {
    bool matchesNothing = false;
    std::map<std::string, std::string> match; // content-match leaves
    std::vector<std::string> select;          // selection leaves; empty: all
};

Result refuseFilter(ErrorTag tag, const std::string &path, std::string message)
{
    return refuse(tag, kProtocolLayer, path, std::move(message));
}

Result unknownInterfaceLeaf(const std::string &path, const std::string &name)
{
    return refuseFilter(ErrorTag::UnknownElement, path + "/" + name, "Interface has no leaf " + name);
}

Result readInterfaceLeaves(const xmlNode *row, const std::string &path, InterfaceFilter &filter)
{
    std::vector<const xmlNode *> leaves;
    if (!netconf::elementChildren(row, leaves)) {
        return refuseFilter(ErrorTag::BadElement, path, "Interface holds text");
    }
    for (const xmlNode *leaf : leaves) {
        std::string name(netconf::localName(leaf));
        bool known = false;
        for (std::string_view candidate : kInterfaceLeaves) {
            known = known || candidate == name;
        }
        std::string text;
        if (!known || !netconf::leafText(leaf, text)) {
            return unknownInterfaceLeaf(path, name);
        }
        if (text.empty()) {
            filter.select.push_back(name);
        } else {
            filter.match[name] = text;
        }
    }
    return {};
}

// Follows top/Ifmgr/Interfaces/Interface down the filter; stopping early
// selects the whole table, leaving the path selects nothing.
Result readFilter(const xmlNode *filterNode, std::string_view dataNamespace, InterfaceFilter &filter)
{
    std::string path = "/rpc/get/filter";
    for (const xmlAttr *attr = filterNode->properties; attr != nullptr; attr = attr->next) {
        std::string value = netconf::attributeValue(attr);
        if (std::string_view(reinterpret_cast<const char *>(attr->name)) != "type" || value != "subtree") {
            return refuseFilter(ErrorTag::OperationNotSupported, path, "only subtree filters are supported");
        }
    }
    std::vector<const xmlNode *> children;
    if (!netconf::elementChildren(filterNode, children)) {
        return refuseFilter(ErrorTag::BadElement, path, "filter holds text");
    }
    filter.matchesNothing = true;
    for (const xmlNode *top : children) {
        if (netconf::localName(top) != "top" || netconf::namespaceOf(top) != dataNamespace) {
            continue;
        }
        const xmlNode *node = top;
        std::string nodePath = path + "/top";
        for (std::string_view step : kFilterPath) {
            std::vector<const xmlNode *> below;
            if (!netconf::elementChildren(node, below)) {
                return refuseFilter(ErrorTag::BadElement, nodePath, "filter element holds text");
            }
            if (below.empty()) {
                filter.matchesNothing = false;
                return {};
            }
            node = nullptr;
            for (const xmlNode *candidate : below) {
                if (netconf::localName(candidate) == step) {
                    node = candidate;
                }
            }
            if (node == nullptr) {
                return {};
            }
            nodePath += "/" + std::string(step);
        }
        filter.matchesNothing = false;
        return readInterfaceLeaves(node, nodePath, filter);
    }
    return {};
}

bool rowMatches(const Row &row, const InterfaceFilter &filter)
{
    for (const auto &[name, text] : filter.match) {
        auto value = row.find(name);
        if (value == row.end() || value->second != text) {
            return false;
        }
    }
    return true;
}

std::string rowElement(const Row &row, const InterfaceFilter &filter)
{
    std::string text = "<Interface>";
    for (std::string_view name : kInterfaceLeaves) {
        std::string leaf(name);
        bool wanted = filter.select.empty() || filter.match.count(leaf) != 0;
        for (const std::string &selected : filter.select) {
            wanted = wanted || selected == leaf;
        }
        auto value = row.find(leaf);
        if (wanted && value != row.end()) {
            text += netconf::textElement(name, value->second);
        }
    }
    return text + "</Interface>";
}

} // namespace

Result interfaceTableData(const xmlNode *get, const Model &model, std::string_view dataNamespace,
                          const LookupFilter &found, std::string &data)
{
    std::vector<const xmlNode *> children;
    if (!netconf::elementChildren(get, children)) {
        return refuseFilter(ErrorTag::BadElement, "/rpc/get", "get holds text");
    }
    InterfaceFilter filter;
    for (const xmlNode *child : children) {
        if (netconf::localName(child) != "filter" || netconf::namespaceOf(child) != netconf::kBaseNamespace) {
            return refuseFilter(ErrorTag::UnknownElement, "/rpc/get/" + std::string(netconf::localName(child)),
                                "get takes a filter only");
        }
        if (Result result = readFilter(child, dataNamespace, filter); !result.ok()) {
            return result;
        }
    }
    std::string rows;
    auto name = filter.match.find("Name");
    bool lookup = name != filter.match.end();
    if (!filter.matchesNothing && (!lookup || found(name->second))) {
        for (const auto &[key, row] : model.table(TableId::Interfaces)) {
            if (rowMatches(row, filter)) {
                rows += rowElement(row, filter);
            }
        }
    }
    if (rows.empty()) {
        data = "<data/>";
        return {};
    }
    data = "<data><top xmlns='" + netconf::xmlEscape(dataNamespace) + "'><Ifmgr><Interfaces>" + rows +
           "</Interfaces></Ifmgr></top></data>";
    return {};
}

} // namespace qx::sim
