// libxml2 the safe way for NETCONF messages from a peer: no network, no
// entity expansion, a document type declaration refused as soon as the parser
// meets it, no error output of its own.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace qx::xml {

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

std::string_view localName(const xmlNode *node);   // empty for null
std::string_view namespaceOf(const xmlNode *node); // empty without one

// Text made safe for element content and single-quoted attributes.
std::string xmlEscape(std::string_view text);

} // namespace qx::xml
