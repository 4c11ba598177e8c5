#include "TableGet.h"

#include <map>
#include <optional>
#include <vector>

#include "Refusal.h"
#include "Schema.h"
#include "qxNetconf/Xml.h"

namespace qx::sim {
namespace {

constexpr std::string_view kFilterTypeName = "type";
constexpr std::string_view kSubtreeType = "subtree";

// The table a filter names: get/filter/top/MODULE/TABLE, each the only
// element of its parent.
struct NamedTable {
    const TableSpec *def = nullptr;
    const xmlNode *table = nullptr; // the TABLE element of the filter
    std::string path;               // of that element, for refusals
};

// What the filter asks of the table's rows.
struct RowFilter {
    bool matchesNothing = false;
    std::map<std::string, std::string> match; // content-match leaves, canonical values
    std::vector<std::string> select;          // selection leaves; empty: all
};

// Null unless Node holds exactly one element and no text.
const xmlNode *onlyChild(const xmlNode *node)
{
    std::vector<const xmlNode *> children;
    if (!netconf::elementChildren(node, children) || children.size() != 1) {
        return nullptr;
    }
    return children.front();
}

bool isSubtreeFilter(const xmlNode *filter)
{
    if (!netconf::isElement(filter, "filter", netconf::kBaseNamespace)) {
        return false;
    }
    for (const xmlAttr *attr = filter->properties; attr != nullptr; attr = attr->next) {
        if (std::string_view(reinterpret_cast<const char *>(attr->name)) != kFilterTypeName ||
            netconf::attributeValue(attr) != kSubtreeType) {
            return false;
        }
    }
    return true;
}

// Nullopt for a filter that names no single table, or the interface table.
std::optional<NamedTable> namedTable(const xmlNode *get, std::string_view dataNamespace)
{
    const xmlNode *filter = onlyChild(get);
    if (filter == nullptr || !isSubtreeFilter(filter)) {
        return std::nullopt;
    }
    const xmlNode *top = onlyChild(filter);
    if (top == nullptr || !netconf::isElement(top, "top", dataNamespace)) {
        return std::nullopt;
    }
    const xmlNode *module = onlyChild(top);
    const xmlNode *table = module != nullptr ? onlyChild(module) : nullptr;
    if (table == nullptr) {
        return std::nullopt;
    }
    const TableSpec *def = findTable(netconf::localName(module), netconf::localName(table));
    if (def == nullptr || def->id == TableId::Interfaces) {
        return std::nullopt;
    }
    return NamedTable{def, table, "/rpc/get/filter/top/" + std::string(def->module) + "/" + std::string(def->table)};
}

Result refuseFilter(ErrorTag tag, const std::string &path, std::string message)
{
    return refuse(tag, kProtocolLayer, path, std::move(message));
}

void readMatch(const LeafSpec &leafRule, const std::string &text, RowFilter &filter)
{
    std::string canonical;
    std::string reason;
    std::string name(leafRule.name);
    auto earlier = filter.match.find(name);
    if (!canonicalValue(leafRule, text, canonical, reason) ||
        (earlier != filter.match.end() && earlier->second != canonical)) {
        filter.matchesNothing = true; // no row holds such a value
        return;
    }
    filter.match[name] = canonical;
}

Result readRowFilter(const NamedTable &named, RowFilter &filter)
{
    const TableSpec &def = *named.def;
    std::vector<const xmlNode *> below;
    if (!netconf::elementChildren(named.table, below)) {
        return refuseFilter(ErrorTag::BadElement, named.path, "filter element holds text");
    }
    if (below.empty()) {
        return {};
    }
    const xmlNode *row = nullptr;
    for (const xmlNode *candidate : below) {
        if (netconf::localName(candidate) == def.row) {
            row = candidate;
        }
    }
    if (row == nullptr) {
        filter.matchesNothing = true;
        return {};
    }
    std::string path = named.path + "/" + std::string(def.row);
    std::vector<const xmlNode *> leaves;
    if (!netconf::elementChildren(row, leaves)) {
        return refuseFilter(ErrorTag::BadElement, path, std::string(def.row) + " holds text");
    }
    for (const xmlNode *leaf : leaves) {
        std::string name(netconf::localName(leaf));
        const LeafSpec *leafRule = def.leaf(name);
        std::string text;
        if (leafRule == nullptr || !netconf::leafText(leaf, text)) {
            std::string leafPath = path;
            leafPath.append("/").append(name);
            return refuseFilter(ErrorTag::UnknownElement, leafPath, std::string(def.row) + " has no leaf " + name);
        }
        if (text.empty()) {
            filter.select.push_back(name);
        } else {
            readMatch(*leafRule, text, filter);
        }
    }
    return {};
}

bool rowMatches(const Row &row, const RowFilter &filter)
{
    for (const auto &[name, value] : filter.match) {
        auto found = row.find(name);
        if (found == row.end() || found->second != value) {
            return false;
        }
    }
    return true;
}

bool wanted(const std::string &leaf, const RowFilter &filter)
{
    if (filter.select.empty() || filter.match.count(leaf) != 0) {
        return true;
    }
    for (const std::string &selected : filter.select) {
        if (selected == leaf) {
            return true;
        }
    }
    return false;
}

void appendRow(std::string &text, const TableSpec &def, const Row &row, const RowFilter &filter)
{
    text += "<" + std::string(def.row) + ">";
    for (const LeafSpec &leafRule : def.leaves) {
        std::string leaf(leafRule.name);
        auto value = row.find(leaf);
        if (value != row.end() && wanted(leaf, filter)) {
            text += netconf::textElement(leafRule.name, value->second);
        }
    }
    text += "</" + std::string(def.row) + ">";
}

} // namespace

Result getData(const xmlNode *get, const Model &model, std::string_view dataNamespace, const LookupFilter &found,
               std::string &data)
{
    std::optional<NamedTable> named = namedTable(get, dataNamespace);
    if (!named) {
        return interfaceTableData(get, model, dataNamespace, found, data);
    }
    RowFilter filter;
    if (Result result = readRowFilter(*named, filter); !result.ok()) {
        return result;
    }
    const TableSpec &def = *named->def;
    std::string rows;
    if (!filter.matchesNothing) {
        for (const auto &[key, row] : model.table(def.id)) {
            if (rowMatches(row, filter)) {
                appendRow(rows, def, row, filter);
            }
        }
    }
    if (rows.empty()) {
        data = "<data/>";
        return {};
    }
    std::string module(def.module);
    std::string table(def.table);
    data = "<data><top xmlns='" + netconf::xmlEscape(dataNamespace) + "'><" + module + "><" + table + ">" + rows +
           "</" + table + "></" + module + "></top></data>";
    return {};
}

} // namespace qx::sim
