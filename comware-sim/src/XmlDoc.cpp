#include "XmlDoc.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <mutex>

namespace qx::sim::xml {
namespace {

constexpr int parseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
constexpr const char *doctypeRefused = "document type declarations are not accepted";

struct ParseGuard {
    bool sawDoctype = false;
};

// SAX hook for "<!DOCTYPE": stop before any declaration inside it is read.
void refuseDoctype(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(context);
    static_cast<ParseGuard *>(ctxt->_private)->sawDoctype = true;
    xmlStopParser(ctxt);
}

std::string lastError(xmlParserCtxtPtr ctxt)
{
    const xmlError *error = xmlCtxtGetLastError(ctxt);
    if (error == nullptr || error->message == nullptr) {
        return "not well-formed XML";
    }
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return "line " + std::to_string(error->line) + ": " + message;
}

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

DocPtr parse(std::string_view text, std::string &error)
{
    static std::once_flag initialized;
    std::call_once(initialized, [] { xmlInitParser(); });

    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    ParseGuard guard;
    ctxt->_private = &guard;
    ctxt->sax->internalSubset = refuseDoctype;
    DocPtr doc(xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, nullptr, parseOptions));
    bool wellFormed = ctxt->wellFormed != 0;
    if (guard.sawDoctype) {
        error = doctypeRefused;
    } else if (!doc || !wellFormed) {
        error = lastError(ctxt);
    }
    xmlFreeParserCtxt(ctxt);
    if (guard.sawDoctype || !wellFormed || !doc) {
        return nullptr;
    }
    if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
        error = doctypeRefused;
        return nullptr;
    }
    return doc;
}

std::string_view nameOf(const xmlNode *node)
{
    return reinterpret_cast<const char *>(node->name);
}

std::string_view namespaceOf(const xmlNode *node)
{
    if (node->ns == nullptr || node->ns->href == nullptr) {
        return {};
    }
    return reinterpret_cast<const char *>(node->ns->href);
}

std::string attributeValue(const xmlAttr *attr)
{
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

std::string escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace qx::sim::xml
