/*
 * Translates a NETCONF subtree filter into a Selection, a list of row filters for each table.
 * FilterReader goes down one level per method, from top to leaf, and the path grows alongside so
 * that a refusal can name its element. An empty top, module, table or row selects all that lies
 * below it, and unknown or foreign containers are passed over, whereas an unknown leaf is refused.
 * After a refusal the Selection may already hold filters from earlier elements.
 */
#include "SubtreeFilter.h"

#include "Refusal.h"
#include "qxNetconf/Xml.h"

namespace qx::sim {
namespace {

using Children = std::vector<const xmlNode *>;

constexpr std::string_view kFilterTypeName = "type";
constexpr std::string_view kSubtreeType = "subtree";
constexpr std::string_view kTop = "top";

Result refuseFilter(ErrorTag tag, const std::string &path, std::string message)
{
    return refuse(tag, kProtocolLayer, path, std::move(message));
}

Result containerChildren(const xmlNode *node, const std::string &path, Children &children)
{
    if (!netconf::elementChildren(node, children)) {
        return refuseFilter(ErrorTag::BadElement, path, std::string(netconf::localName(node)) + " holds text");
    }
    return {};
}

std::string childPath(const std::string &path, const xmlNode *child)
{
    return path + "/" + std::string(netconf::localName(child));
}

// A RowFilter as constructed carries no condition and names no leaf, so it stands for the whole
// table.
void selectWhole(const TableSpec &def, Selection &selection)
{
    selection[def.id].push_back(RowFilter());
}

// A value with no canonical form is not an error, as a filter may ask for what no row has. A leaf
// given twice is accepted when both values have the same canonical form; with two different ones
// no row can meet both.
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

// Holds only a view and a reference, so it must not outlive the namespace text or the Selection it
// was made with.
struct FilterReader {
    std::string_view ns;
    Selection &selection;

    bool ours(const xmlNode *node) const
    {
        return netconf::namespaceOf(node) == ns;
    }

    // Text makes the leaf a condition on the row, while an empty leaf asks for it to be returned.
    // For a row with a = 5 and an empty b, match gets a, select gets b and wholeRow turns false;
    // with a alone, wholeRow is left as it was.
    Result leaf(const xmlNode *node, const TableSpec &def, const std::string &path, RowFilter &filter)
    {
        std::string name(netconf::localName(node));
        const LeafSpec *leafRule = def.leaf(name);
        if (leafRule == nullptr) {
            return refuseFilter(ErrorTag::UnknownElement, path, std::string(def.row) + " has no leaf " + name);
        }
        std::string text;
        if (!netconf::leafText(node, text)) {
            return refuseFilter(ErrorTag::BadElement, path, name + " holds elements, not a value");
        }
        if (!text.empty()) {
            if (ours(node)) {
                readMatch(*leafRule, text, filter);
            } else {
                // A condition in another namespace rules out the rows; ignoring it would widen the
                // answer.
                filter.matchesNothing = true;
            }
            return {};
        }
        // Cleared for a foreign empty leaf too: it selects nothing itself, but the row is no
        // longer wanted whole.
        filter.wholeRow = false;
        if (ours(node)) {
            filter.select.insert(name);
        }
        return {};
    }

    Result row(const xmlNode *node, const TableSpec &def, const std::string &path)
    {
        Children leaves;
        if (Result result = containerChildren(node, path, leaves); !result.ok()) {
            return result;
        }
        RowFilter filter;
        for (const xmlNode *leafNode : leaves) {
            if (Result result = leaf(leafNode, def, childPath(path, leafNode), filter); !result.ok()) {
                return result;
            }
        }
        // Each row element keeps a filter of its own, so conditions from two rows are not merged
        // into one.
        selection[def.id].push_back(std::move(filter));
        return {};
    }

    Result table(const xmlNode *node, const TableSpec &def, const std::string &path)
    {
        Children rows;
        if (Result result = containerChildren(node, path, rows); !result.ok()) {
            return result;
        }
        // Counts children of any name: a table holding only foreign or misnamed rows is not empty
        // and selects nothing, rather than everything.
        if (rows.empty()) {
            selectWhole(def, selection);
        }
        for (const xmlNode *rowNode : rows) {
            if (!ours(rowNode) || netconf::localName(rowNode) != def.row) {
                continue;
            }
            if (Result result = row(rowNode, def, childPath(path, rowNode)); !result.ok()) {
                return result;
            }
        }
        return {};
    }

    Result module(const xmlNode *node, const std::string &path)
    {
        std::string_view name = netconf::localName(node);
        Children tables;
        if (Result result = containerChildren(node, path, tables); !result.ok()) {
            return result;
        }
        if (tables.empty()) {
            for (const TableSpec &def : allTables()) {
                if (def.module == name) {
                    selectWhole(def, selection);
                }
            }
        }
        for (const xmlNode *tableNode : tables) {
            const TableSpec *def = findTable(name, netconf::localName(tableNode));
            if (def == nullptr || !ours(tableNode)) {
                continue;
            }
            if (Result result = table(tableNode, *def, childPath(path, tableNode)); !result.ok()) {
                return result;
            }
        }
        return {};
    }

    Result top(const xmlNode *node, const std::string &path)
    {
        Children modules;
        if (Result result = containerChildren(node, path, modules); !result.ok()) {
            return result;
        }
        if (modules.empty()) {
            // Replaces what an earlier top selected, which loses nothing since every table is now
            // covered whole.
            selection = everything();
        }
        for (const xmlNode *moduleNode : modules) {
            if (!ours(moduleNode) || !isKnownModule(netconf::localName(moduleNode))) {
                continue;
            }
            if (Result result = module(moduleNode, childPath(path, moduleNode)); !result.ok()) {
                return result;
            }
        }
        return {};
    }
};

} // namespace

Selection everything()
{
    Selection selection;
    for (const TableSpec &def : allTables()) {
        selectWhole(def, selection);
    }
    return selection;
}

Result readSubtreeFilter(const xmlNode *filter, const std::string &path, std::string_view ns, Selection &selection)
{
    // libxml2 keeps namespace declarations apart from the properties, so an xmlns does not trip
    // this loop. A filter without a type passes, subtree being NETCONF's default.
    for (const xmlAttr *attr = filter->properties; attr != nullptr; attr = attr->next) {
        if (std::string_view(reinterpret_cast<const char *>(attr->name)) != kFilterTypeName ||
            netconf::attributeValue(attr) != kSubtreeType) {
            return refuseFilter(ErrorTag::OperationNotSupported, path, "only subtree filters are supported");
        }
    }
    Children tops;
    if (Result result = containerChildren(filter, path, tops); !result.ok()) {
        return result;
    }
    FilterReader reader{ns, selection};
    // A filter without a matching top adds nothing to the Selection; asking for everything takes
    // an empty top element.
    for (const xmlNode *top : tops) {
        if (netconf::localName(top) != kTop || netconf::namespaceOf(top) != ns) {
            continue;
        }
        if (Result result = reader.top(top, childPath(path, top)); !result.ok()) {
            return result;
        }
    }
    return {};
}

} // namespace qx::sim
