// The netconf-state schemas list (RFC 6022 section 2.1.3) of the catalogue,
// narrowed by a subtree filter (RFC 6241 section 6): below schema, a leaf with
// text matches entries by content and an empty leaf selects what each entry
// shows (none: every leaf). The list's keys are always shown, so that a reply
// stays a valid instance of the list.
#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <vector>

#include "MonitoringReplies.h"
#include "qxNetconf/Xml.h"

namespace qx::sim {
namespace {

constexpr std::string_view kYangFormat = "yang";
// get-schema of this server is where every schema can be had.
constexpr std::string_view kLocationNetconf = "NETCONF";

enum class Field { Identifier, Version, Format, Namespace, Location };

// One leaf of a schemas-list entry.
struct SchemaField {
    Field which;
    std::string_view name;
    bool key;
};

constexpr std::array<SchemaField, 5> kFields = {{
    {Field::Identifier, "identifier", true},
    {Field::Version, "version", true},
    {Field::Format, "format", true},
    {Field::Namespace, "namespace", false},
    {Field::Location, "location", false},
}};

std::string_view fieldValue(const YangModule &module, Field field)
{
    switch (field) {
    case Field::Identifier: return module.name;
    case Field::Version: return module.revision;
    case Field::Format: return kYangFormat;
    case Field::Namespace: return module.ns;
    case Field::Location: return kLocationNetconf;
    }
    return {};
}

struct EntryFilter {
    std::map<std::string, std::string, std::less<>> match; // leaf -> value
    std::vector<std::string> select;
    bool all = true;   // no filter below the list: every entry whole
    bool none = false; // the filter names nothing the list has
};

// The element children of Node in the monitoring namespace named Name.
const xmlNode *monitoringChild(const xmlNode *node, std::string_view name)
{
    return netconf::childElement(node, name, kMonitoringNamespace);
}

EntryFilter readFilter(const xmlNode *netconfStateFilter)
{
    EntryFilter filter;
    if (netconfStateFilter == nullptr || netconf::elementChildrenOf(netconfStateFilter).empty()) {
        return filter;
    }
    filter.all = false;
    const xmlNode *schemas = monitoringChild(netconfStateFilter, "schemas");
    if (schemas == nullptr) {
        filter.none = true; // sessions, statistics, ...: not kept by this server
        return filter;
    }
    if (netconf::elementChildrenOf(schemas).empty()) {
        filter.all = true;
        return filter;
    }
    const xmlNode *schema = monitoringChild(schemas, "schema");
    if (schema == nullptr) {
        filter.none = true;
        return filter;
    }
    for (const xmlNode *leaf : netconf::elementChildrenOf(schema)) {
        std::string name(netconf::localName(leaf));
        std::string text = netconf::trimmedText(leaf);
        if (text.empty()) {
            filter.select.push_back(name);
            continue;
        }
        if (name == "format") { // an identityref, perhaps with its prefix
            size_t colon = text.find(':');
            text = colon == std::string::npos ? text : text.substr(colon + 1);
        }
        filter.match[name] = text;
    }
    return filter;
}

bool matches(const YangModule &module, const EntryFilter &filter)
{
    for (const auto &match : filter.match) {
        const std::string &name = match.first;
        const std::string &value = match.second;
        auto field = std::find_if(kFields.begin(), kFields.end(), [&](const SchemaField &f) { return f.name == name; });
        if (field == kFields.end() || fieldValue(module, field->which) != value) {
            return false;
        }
    }
    return true;
}

bool shown(const SchemaField &field, const EntryFilter &filter)
{
    return field.key || filter.select.empty() || filter.match.count(field.name) != 0 ||
           std::find(filter.select.begin(), filter.select.end(), field.name) != filter.select.end();
}

} // namespace

std::string netconfState(const ModuleCatalog &catalog, const xmlNode *filter)
{
    EntryFilter entryFilter = readFilter(filter);
    if (entryFilter.none) {
        return {};
    }
    std::string entries;
    for (const YangModule &module : catalog.modules()) {
        if (!entryFilter.all && !matches(module, entryFilter)) {
            continue;
        }
        entries += "<schema>";
        for (const SchemaField &field : kFields) {
            if (entryFilter.all || shown(field, entryFilter)) {
                entries += netconf::textElement(field.name, fieldValue(module, field.which));
            }
        }
        entries += "</schema>";
    }
    if (entries.empty()) {
        return {};
    }
    return "<netconf-state xmlns='" + std::string(kMonitoringNamespace) + "'><schemas>" + entries +
           "</schemas></netconf-state>";
}

std::string netconfStateOfGet(const ModuleCatalog &catalog, const xmlNode *filter)
{
    if (filter == nullptr) {
        return netconfState(catalog, nullptr);
    }
    for (const xmlNode *child = filter->children; child != nullptr; child = child->next) {
        if (netconf::isElement(child, "netconf-state", kMonitoringNamespace)) {
            return netconfState(catalog, child);
        }
    }
    return {};
}

} // namespace qx::sim
