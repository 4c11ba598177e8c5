#include "qxXml/SafeXml.h"

#include <cstdint>

#include "ParserSafety.h"

namespace qx::xml {
namespace {

// SAX hook for "<!DOCTYPE": stop before any declaration inside it is read.
void refuseDoctype(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(context);
    *static_cast<bool *>(ctxt->_private) = true;
    xmlStopParser(ctxt);
}

} // namespace

XmlDocPtr parseXml(std::string_view text, std::string &error)
{
    detail::initializeLibxml2();

    if (text.size() > static_cast<size_t>(INT32_MAX)) {
        error = detail::kDocumentTooLarge;
        return nullptr;
    }
    detail::DiagnosticScope diagnostics;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    bool sawDoctype = false;
    ctxt->_private = &sawDoctype;
    ctxt->sax->internalSubset = refuseDoctype;
    XmlDocPtr doc(
        xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, nullptr, detail::kParseOptions));
    bool wellFormed = ctxt->wellFormed != 0;
    if (sawDoctype) {
        error = detail::kDoctypeRefused;
    } else if (!doc || !wellFormed) {
        error = detail::lastError(ctxt);
    }
    xmlFreeParserCtxt(ctxt);
    if (sawDoctype || !wellFormed || !doc) {
        return nullptr;
    }
    if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
        error = detail::kDoctypeRefused;
        return nullptr;
    }
    return doc;
}

std::string_view localName(const xmlNode *node)
{
    return node == nullptr || node->name == nullptr ? std::string_view()
                                                    : std::string_view(reinterpret_cast<const char *>(node->name));
}

std::string_view namespaceOf(const xmlNode *node)
{
    if (node == nullptr || node->ns == nullptr || node->ns->href == nullptr) {
        return {};
    }
    return reinterpret_cast<const char *>(node->ns->href);
}

std::string xmlEscape(std::string_view text)
{
    std::string escaped;
    appendXmlEscaped(escaped, text);
    return escaped;
}

void appendXmlEscaped(std::string &escaped, std::string_view text)
{
    escaped.reserve(escaped.size() + text.size());
    for (char c : text) {
        switch (c) {
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '&': escaped += "&amp;"; break;
        case '\'': escaped += "&apos;"; break;
        case '"': escaped += "&quot;"; break;
        // A raw CR reads back as LF (end-of-line handling): only its reference keeps it.
        case '\r': escaped += "&#13;"; break;
        default: escaped += c;
        }
    }
}

} // namespace qx::xml
