#include "NetconfTable.h"

#include <vector>

#include "qxNetconf/Xml.h"

namespace qx::cli {
namespace {

constexpr char kReplyElement[] = "rpc-reply";
constexpr char kDataElement[] = "data";
constexpr char kTopElement[] = "top";

// The element children of Node named Name, in any namespace (the data's own
// elements inherit top's).
std::vector<const xmlNode *> childrenNamed(const xmlNode *node, std::string_view name)
{
    std::vector<const xmlNode *> found;
    for (const xmlNode *child : netconf::elementChildrenOf(node)) {
        if (netconf::localName(child) == name) {
            found.push_back(child);
        }
    }
    return found;
}

TableRow rowOf(const xmlNode *row)
{
    TableRow leaves;
    for (const xmlNode *leaf : netconf::elementChildrenOf(row)) {
        leaves[std::string(netconf::localName(leaf))] = netconf::trimmedText(leaf);
    }
    return leaves;
}

TableRead notRead(std::string problem)
{
    TableRead table;
    table.problem = std::move(problem);
    return table;
}

} // namespace

bool parseTablePath(std::string_view text, TablePath &path)
{
    std::vector<std::string> steps;
    size_t begin = 0;
    for (size_t slash = text.find('/'); slash != std::string_view::npos; slash = text.find('/', begin)) {
        steps.emplace_back(text.substr(begin, slash - begin));
        begin = slash + 1;
    }
    steps.emplace_back(text.substr(begin));
    if (steps.size() != 3 || steps[0].empty() || steps[1].empty() || steps[2].empty()) {
        return false;
    }
    path = {steps[0], steps[1], steps[2]};
    return true;
}

std::string tableFilter(const TablePath &path, std::string_view dataNamespace)
{
    std::string filter = "<top xmlns='";
    netconf::appendXmlEscaped(filter, dataNamespace);
    filter += "'><" + path.module + "><" + path.table + "><" + path.row + "/></" + path.table + "></" + path.module +
              "></top>";
    return filter;
}

TableRead tableFromReply(std::string_view replyText, const TablePath &path, std::string_view dataNamespace)
{
    std::string error;
    netconf::XmlDocPtr doc = netconf::parseXml(replyText, error);
    if (!doc) {
        return notRead("the router's reply cannot be read: " + error);
    }
    const xmlNode *reply = xmlDocGetRootElement(doc.get());
    if (!netconf::isElement(reply, kReplyElement, netconf::kBaseNamespace)) {
        return notRead("the router's answer is no rpc-reply");
    }
    const xmlNode *data = netconf::childElement(reply, kDataElement, netconf::kBaseNamespace);
    if (data == nullptr) {
        return notRead("the router's reply holds no data");
    }
    TableRead table;
    table.read = true;
    for (const xmlNode *top : netconf::elementChildrenOf(data)) {
        if (!netconf::isElement(top, kTopElement, dataNamespace)) {
            continue;
        }
        for (const xmlNode *module : childrenNamed(top, path.module)) {
            for (const xmlNode *rows : childrenNamed(module, path.table)) {
                for (const xmlNode *row : childrenNamed(rows, path.row)) {
                    table.rows.push_back(rowOf(row));
                }
            }
        }
    }
    return table;
}

} // namespace qx::cli
