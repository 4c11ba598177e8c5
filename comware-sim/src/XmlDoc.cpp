/*
 * Reads element content and attribute values out of a libxml2 tree. elementChildren serves
 * elements that hold other elements, leafText those that hold only text; both skip comments and
 * processing instructions and return false on other content, with the output holding what was
 * gathered up to there.
 */
#include "XmlDoc.h"

namespace qx::sim::xml {
namespace {

bool isWhitespace(const xmlChar *text)
{
    for (; text != nullptr && *text != 0; text++) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') {
            return false;
        }
    }
    return true;
}

} // namespace

std::string attributeValue(const xmlAttr *attr)
{
    // The value comes back as an allocated copy that xmlFree must release, with entity references
    // replaced by their text.
    xmlChar *value = xmlNodeListGetString(attr->doc, attr->children, 1);
    std::string text = value == nullptr ? std::string() : reinterpret_cast<const char *>(value);
    xmlFree(value);
    return text;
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
        // CDATA ends up here too, so even a blank CDATA section makes the call fail.
        default: return false;
        }
    }
    return true;
}

bool leafText(const xmlNode *node, std::string &text)
{
    text.clear();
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

} // namespace qx::sim::xml
