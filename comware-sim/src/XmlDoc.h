// The simulated router's reading of requests: the safe parsing of
// qxXml/SafeXml.h, and the strict walks over elements its checks need.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qxXml/SafeXml.h"

namespace qx::sim::xml {

using qx::xml::baseNamespace;
using qx::xml::localName;
using qx::xml::namespaceOf;
using qx::xml::parseXml;
using qx::xml::XmlDocPtr;
using qx::xml::xmlEscape;

std::string attributeValue(const xmlAttr *attr);

// The element children of Node. False when Node holds text other than
// whitespace between them (comments and processing instructions are skipped).
bool elementChildren(const xmlNode *node, std::vector<const xmlNode *> &children);
// The text of a leaf element. False when it holds an element.
bool leafText(const xmlNode *node, std::string &text);

} // namespace qx::sim::xml
