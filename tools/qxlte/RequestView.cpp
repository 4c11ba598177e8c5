#include "RequestView.h"

#include <cstring>

#include "Errors.h"
#include "qxCliOptions/OptionTable.h"
#include "qxNetconf/Xml.h"

namespace qx::cli {
namespace {

namespace netconf = qx::netconf;

constexpr char kTopElement[] = "top";
constexpr char kOperationAttribute[] = "operation";
// A request of no shape the module sends.
constexpr char kUnnamed[] = "(not one of the module's requests)";

std::string nameOf(const xmlNode *node)
{
    return std::string(netconf::localName(node));
}

std::string operationOf(const xmlNode *node)
{
    const xmlAttr *attr = netconf::findAttribute(node, kOperationAttribute);
    // libxml2 keeps an attribute's value in child text nodes, hence the read from children. A
    // missing attribute and an empty one both give an empty string.
    return attr == nullptr ? "" : netconf::textContent(attr->children);
}

// Text does not count as a child here: only a nested element stops a node from being a leaf.
bool isLeaf(const xmlNode *node)
{
    return netconf::firstElementChild(node) == nullptr;
}

// Values: "IfIndex=4"; without: "IfIndex", the request's shape alone.
void summarizeElement(const xmlNode *node, const std::string &prefix, std::vector<std::string> &lines, bool withValues)
{
    std::string path = prefix + (prefix.empty() ? "" : "/") + nameOf(node);
    std::string operation = operationOf(node);
    if (!operation.empty()) {
        path += "[" + operation + "]";
    }
    auto children = netconf::elementChildrenOf(node);
    bool onlyLeaves = !children.empty();
    for (const xmlNode *child : children) {
        onlyLeaves = onlyLeaves && isLeaf(child);
    }
    if (!onlyLeaves) {
        for (const xmlNode *child : children) {
            summarizeElement(child, path, lines, withValues);
        }
        return;
    }
    std::string leaves;
    for (const xmlNode *child : children) {
        leaves += (leaves.empty() ? "" : ", ") + nameOf(child);
        if (withValues) {
            leaves += "=" + netconf::textContent(child);
        }
    }
    lines.push_back(path + ": " + leaves);
}

} // namespace

// Continuation lines are indented under the first leaf, or by four when the
// path is long.
std::vector<std::string> wrapSummaryLine(const std::string &line, size_t width)
{
    // With width 14, "A/B: x=1, y=2, z=3" (18 characters) becomes "A/B: x=1, y=2," and then "z=3"
    // under a hang of 5 spaces, as the first leaf starts at column 5, which is below 14 / 2.
    size_t colon = line.find(": ");
    if (line.size() <= width || colon == std::string::npos) {
        return {line};
    }
    size_t firstLeaf = colon + 2;
    std::string hang(firstLeaf < width / 2 ? firstLeaf : 4, ' ');
    std::vector<std::string> items;
    for (size_t start = firstLeaf; start < line.size();) {
        size_t comma = line.find(", ", start);
        // An item keeps its comma but not the space after it; the space is put back only when the
        // item joins others on a line. A value that itself contains a comma and a space is split
        // there too.
        size_t end = comma == std::string::npos ? line.size() : comma + 1;
        items.push_back(line.substr(start, end - start));
        start = comma == std::string::npos ? line.size() : comma + 2;
    }
    std::vector<std::string> lines;
    std::string current = line.substr(0, firstLeaf);
    bool currentHasItem = false;
    if (!items.empty() && current.size() + items[0].size() > width) {
        lines.push_back(line.substr(0, colon + 1)); // a long path stands alone
        current = hang;
    }
    for (const std::string &item : items) {
        std::string separator = currentHasItem ? " " : "";
        // An item is moved down only when the line already holds one. An item wider than the whole
        // line is therefore placed alone and left unbroken, and no line of bare indent is
        // produced.
        if (currentHasItem && current.size() + separator.size() + item.size() > width) {
            lines.push_back(current);
            current = hang;
            separator.clear();
        }
        current += separator + item;
        currentHasItem = true;
    }
    lines.push_back(current);
    return lines;
}

namespace {

std::vector<std::string> summarize(const std::string &xml, bool withValues)
{
    std::string parseError;
    netconf::XmlDocPtr doc = netconf::parseXml(xml, parseError);
    const xmlNode *top = doc ? netconf::findElement(xmlDocGetRootElement(doc.get()), kTopElement) : nullptr;
    if (top == nullptr) {
        return {"(not an edit-config with a <top> element)"};
    }
    std::vector<std::string> lines;
    std::string operation = operationOf(top);
    lines.push_back("top: " + (operation.empty() ? std::string("(no operation)") : operation));
    for (const xmlNode *child : netconf::elementChildrenOf(top)) {
        summarizeElement(child, "", lines, withValues);
    }
    return lines;
}

} // namespace

std::vector<std::string> summarizeRequest(const std::string &xml)
{
    return summarize(xml, true);
}

std::vector<std::string> requestShape(const std::string &xml)
{
    return summarize(xml, false);
}

std::string outcomeText(const SentRequest &request)
{
    switch (request.outcome) {
    case RequestOutcome::Accepted: return "ok";
    case RequestOutcome::Refused: return resultName(request.result);
    case RequestOutcome::NotSent: return "not sent: " + request.cause + " (" + resultName(request.result) + ")";
    case RequestOutcome::Unanswered: return "unanswered: " + request.cause + " (" + resultName(request.result) + ")";
    }
    return resultName(request.result);
}

std::string renderRequests(const std::vector<SentRequest> &requests, const Style &style,
                           const RequestListOptions &options)
{
    std::string text;
    std::string indent(options.indent, ' ');
    std::string bodyIndent = indent + "    ";
    for (const auto &request : requests) {
        bool ok = request.outcome == RequestOutcome::Accepted;
        std::string result = outcomeText(request);
        text += indent + style.paint("#" + std::to_string(request.sequence), Color::Dim) + "  " +
                style.paint(request.name.empty() ? kUnnamed : request.name, Color::Bold) + "  edit operation " +
                request.editOperation + "  " + style.paint(result, ok ? Color::Green : Color::Red) + "\n";
        size_t width = static_cast<size_t>(style.width()) > bodyIndent.size() + 20
                           ? static_cast<size_t>(style.width()) - bodyIndent.size()
                           : 60;
        if (!request.refusal.empty()) {
            text += bodyIndent + wrapWords("device: " + printable(request.refusal), width + bodyIndent.size(),
                                           bodyIndent.size() + 4, bodyIndent.size());
        }
        if (options.fullText) {
            text += bodyIndent + request.xml + "\n";
            continue;
        }
        for (const std::string &line : summarizeRequest(request.xml)) {
            for (const std::string &piece : wrapSummaryLine(line, width)) {
                text += bodyIndent + piece + "\n";
            }
        }
    }
    return text;
}

} // namespace qx::cli
