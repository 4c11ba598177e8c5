// The safe parsing of qxXml/SafeXml.h, and the walks over NETCONF messages
// that the client, the simulated router, its server and qxlte share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qxXml/SafeXml.h"

namespace qx::netconf {

using xml::appendXmlEscaped;
using xml::kBaseNamespace;
using xml::localName;
using xml::namespaceOf;
using xml::parseXml;
using xml::XmlDocFree;
using xml::XmlDocPtr;
using xml::xmlEscape;

bool isElement(const xmlNode *node, std::string_view name, std::string_view ns);
// The first element child of Node (null when none).
const xmlNode *firstElementChild(const xmlNode *node);
// The first element child named Name in namespace Ns (null when none).
const xmlNode *childElement(const xmlNode *node, std::string_view name, std::string_view ns);
// The element's text content with surrounding whitespace taken off.
std::string trimmedText(const xmlNode *node);
// The value of the attribute Name (no namespace) into Value; false when absent.
bool attributeValue(const xmlNode *node, const char *name, std::string &value);
// The value of an attribute of the document.
std::string attributeValue(const xmlAttr *attr);

// Strict walks, for a request that is checked: they say when a node holds
// what it must not.
//
// The element children of Node. False when Node holds text other than
// whitespace between them (comments and processing instructions are skipped).
bool elementChildren(const xmlNode *node, std::vector<const xmlNode *> &children);
// The text of a leaf element. False when it holds an element.
bool leafText(const xmlNode *node, std::string &text);

// Lenient readings, for showing a message as it is: they skip what they do
// not look for.
//
// The element children of Node, whatever else it holds.
std::vector<const xmlNode *> elementChildrenOf(const xmlNode *node);
// All text below Node, as it stands (empty for null).
std::string textContent(const xmlNode *node);
// The first element named Name (local name, any namespace) among Node, its
// following siblings and their descendants, depth first; null when none.
const xmlNode *findElement(const xmlNode *node, std::string_view name);
// The first attribute of Node named Name in any namespace; null when none.
const xmlAttr *findAttribute(const xmlNode *node, std::string_view name);

// "<Name>Text</Name>" with Text escaped.
std::string textElement(std::string_view name, std::string_view text);

} // namespace qx::netconf
