#include "qxNetconf/Xml.h"

namespace qx::netconf {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

bool isElement(const xmlNode *node, std::string_view name, std::string_view ns)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE && localName(node) == name && namespaceOf(node) == ns;
}

const xmlNode *firstElementChild(const xmlNode *node)
{
    for (const xmlNode *child = node == nullptr ? nullptr : node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            return child;
        }
    }
    return nullptr;
}

const xmlNode *childElement(const xmlNode *node, std::string_view name, std::string_view ns)
{
    for (const xmlNode *child = node == nullptr ? nullptr : node->children; child != nullptr; child = child->next) {
        if (isElement(child, name, ns)) {
            return child;
        }
    }
    return nullptr;
}

std::string trimmedText(const xmlNode *node)
{
    xmlChar *content = xmlNodeGetContent(node);
    std::string text = content == nullptr ? "" : reinterpret_cast<const char *>(content);
    xmlFree(content);
    size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin])) {
        begin++;
    }
    size_t end = text.size();
    while (end > begin && isSpace(text[end - 1])) {
        end--;
    }
    return text.substr(begin, end - begin);
}

bool attributeValue(const xmlNode *node, const char *name, std::string &value)
{
    xmlChar *text = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar *>(name));
    if (text == nullptr) {
        return false;
    }
    value = reinterpret_cast<const char *>(text);
    xmlFree(text);
    return true;
}

std::string textElement(std::string_view name, std::string_view text)
{
    return "<" + std::string(name) + ">" + xmlEscape(text) + "</" + std::string(name) + ">";
}

} // namespace qx::netconf
