// libxml2 the safe way for NETCONF messages from a peer: no network, no
// entity expansion, a document type declaration refused as soon as the parser
// meets it, no error output of its own: what libxml2 reports while it parses
// (also the errors it raises outside the parser's context, such as a failed
// encoding conversion) goes to the diagnostic sink, never to stderr.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace qx::xml {

inline constexpr std::string_view kBaseNamespace = "urn:ietf:params:xml:ns:netconf:base:1.0";

struct XmlDocFree {
    void operator()(xmlDoc *doc) const
    {
        xmlFreeDoc(doc);
    }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// Where libxml2's messages during parseXml go (those of the parser itself
// excepted: they make parseXml's reason): one line each, at most
// maxDiagnosticsPerParse per document (then one line with the count). Null
// (the default) drops them: the reason of a refusal comes back from parseXml.
using DiagnosticSink = void (*)(const char *line);
inline constexpr unsigned maxDiagnosticsPerParse = 4;
void setDiagnosticSink(DiagnosticSink sink);

// One document; null with a one-line reason when it is not well formed or
// carries a document type declaration.
XmlDocPtr parseXml(std::string_view text, std::string &error);

std::string_view localName(const xmlNode *node);   // empty for null
std::string_view namespaceOf(const xmlNode *node); // empty without one

// Text made safe for element content and single-quoted attributes.
std::string xmlEscape(std::string_view text);
// The same appended to Escaped.
void appendXmlEscaped(std::string &escaped, std::string_view text);

} // namespace qx::xml
