// libxml2, used the safe way: no network, no DTD, no entity expansion, a
// DOCTYPE refused as soon as the parser meets it, no error output of its own.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qx::sim::xml {

inline constexpr std::string_view baseNamespace = "urn:ietf:params:xml:ns:netconf:base:1.0";

struct DocFree {
    void operator()(xmlDoc *doc) const
    {
        xmlFreeDoc(doc);
    }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Parses one document; null with a one-line reason when it is not well formed
// or carries a DOCTYPE.
DocPtr parse(std::string_view text, std::string &error);

std::string_view nameOf(const xmlNode *node);
std::string_view namespaceOf(const xmlNode *node); // empty when the element has none
std::string attributeValue(const xmlAttr *attr);

// The element children of Node. False when Node holds text other than
// whitespace between them (comments and processing instructions are skipped).
bool elementChildren(const xmlNode *node, std::vector<const xmlNode *> &children);
// The text of a leaf element. False when it holds an element.
bool leafText(const xmlNode *node, std::string &text);

// Text made safe for element content and single-quoted attributes.
std::string escape(std::string_view text);

} // namespace qx::sim::xml
