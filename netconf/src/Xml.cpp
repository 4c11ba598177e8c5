/*
 * Reads libxml2 trees and builds small text elements. Strings that libxml2 allocates pass through
 * adoptText, so callers only ever get std::string copies. elementChildren and leafText are strict
 * and return false on content they don't accept, whereas the lookups skip whatever doesn't match.
 * Returned node and attribute pointers still belong to the tree and must not outlive it.
 */
#include "qxNetconf/Xml.h"

namespace qx::netconf {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isWhitespace(const xmlChar *text)
{
    for (; text != nullptr && *text != 0; text++) {
        if (!isSpace(static_cast<char>(*text))) {
            return false;
        }
    }
    return true;
}

// Takes ownership of Text, which libxml2 allocated.
std::string adoptText(xmlChar *text)
{
    std::string copy = text == nullptr ? std::string() : reinterpret_cast<const char *>(text);
    xmlFree(text);
    return copy;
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
    std::string text = textContent(node);
    // For " a b\n" begin stops at 1 and end at 4, which gives "a b"; on all-blank text begin
    // reaches the size and the result is empty.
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
    // Finds only attributes without a namespace. False leaves value untouched; a present but empty
    // attribute gives true and an empty string.
    xmlChar *text = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar *>(name));
    if (text == nullptr) {
        return false;
    }
    value = adoptText(text);
    return true;
}

std::string attributeValue(const xmlAttr *attr)
{
    // The final 1 has entity references replaced by their text.
    return adoptText(xmlNodeListGetString(attr->doc, attr->children, 1));
}

bool elementChildren(const xmlNode *node, std::vector<const xmlNode *> &children)
{
    children.clear();
    for (const xmlNode *child = node->children; child != nullptr; child = child->next) {
        switch (child->type) {
        case XML_ELEMENT_NODE: children.push_back(child); break;
        case XML_TEXT_NODE:
            if (!isWhitespace(child->content)) {
                return false;
            }
            break;
        case XML_COMMENT_NODE:
        case XML_PI_NODE: break;
        // CDATA and entity references end up here, so even blank CDATA is refused; children then
        // keeps the elements found so far.
        default: return false;
        }
    }
    return true;
}

bool leafText(const xmlNode *node, std::string &text)
{
    text.clear();
    // Pieces are joined untrimmed across comments, so "a", a comment and "b" give "ab". A child
    // element fails the call and leaves the text gathered before it.
    for (const xmlNode *child = node->children; child != nullptr; child = child->next) {
        switch (child->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (child->content != nullptr) {
                text += reinterpret_cast<const char *>(child->content);
            }
            break;
        case XML_COMMENT_NODE:
        case XML_PI_NODE: break;
        default: return false;
        }
    }
    return true;
}

std::vector<const xmlNode *> elementChildrenOf(const xmlNode *node)
{
    std::vector<const xmlNode *> children;
    for (const xmlNode *child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            children.push_back(child);
        }
    }
    return children;
}

std::string textContent(const xmlNode *node)
{
    return adoptText(xmlNodeGetContent(node));
}

const xmlNode *findElement(const xmlNode *node, std::string_view name)
{
    // Depth-first in document order, in any namespace. The walk also takes in the later siblings
    // of the start node, not just its subtree.
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (localName(node) == name) {
            return node;
        }
        if (const xmlNode *found = findElement(node->children, name)) {
            return found;
        }
    }
    return nullptr;
}

const xmlAttr *findAttribute(const xmlNode *node, std::string_view name)
{
    for (const xmlAttr *attr = node->properties; attr != nullptr; attr = attr->next) {
        // Compares the name without its prefix, so an attribute in any namespace matches and the
        // first one wins.
        if (attr->name != nullptr && std::string_view(reinterpret_cast<const char *>(attr->name)) == name) {
            return attr;
        }
    }
    return nullptr;
}

std::string textElement(std::string_view name, std::string_view text)
{
    // Only text is escaped; name is written as given and must be a valid element name.
    return "<" + std::string(name) + ">" + xmlEscape(text) + "</" + std::string(name) + ">";
}

} // namespace qx::netconf
