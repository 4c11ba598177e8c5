// libxml2 the safe way for NETCONF messages from a peer: no network, no
// entity expansion, no document type declaration, no error output of its own.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace qx::netconf {

inline constexpr std::string_view baseNamespace = "urn:ietf:params:xml:ns:netconf:base:1.0";

struct XmlDocFree {
    void operator()(xmlDoc *doc) const
    {
        xmlFreeDoc(doc);
    }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// One document; null with a one-line reason when it is not well formed or
// carries a document type declaration.
XmlDocPtr parseXml(std::string_view text, std::string &error);

std::string_view localName(const xmlNode *node);
std::string_view namespaceOf(const xmlNode *node); // empty without one
bool isElement(const xmlNode *node, std::string_view name, std::string_view ns);
// The first element child of Node (null when none).
const xmlNode *firstElementChild(const xmlNode *node);
// The first element child named Name in namespace Ns (null when none).
const xmlNode *childElement(const xmlNode *node, std::string_view name, std::string_view ns);
// The element's text content with surrounding whitespace taken off.
std::string trimmedText(const xmlNode *node);
// The value of the attribute Name (no namespace) into Value; false when absent.
bool attributeValue(const xmlNode *node, const char *name, std::string &value);

// Text made safe for element content and single-quoted attributes.
std::string xmlEscape(std::string_view text);

} // namespace qx::netconf
