// The safe parsing of qxXml/SafeXml.h, and the readings of NETCONF messages
// the client and the simulated router's server share.
#pragma once

#include <string>
#include <string_view>

#include "qxXml/SafeXml.h"

namespace qx::netconf {

using xml::baseNamespace;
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

// "<Name>Text</Name>" with Text escaped.
std::string textElement(std::string_view name, std::string_view text);

} // namespace qx::netconf
