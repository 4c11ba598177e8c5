// The two answers of ietf-netconf-monitoring that the server gives from its
// module catalogue.
#pragma once

#include <string>

#include <libxml/tree.h>

#include "qxComwareSim/ModuleCatalog.h"
#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

// The data element answering get-schema (Operation): the module's text,
// escaped, in the monitoring namespace.
Result schemaData(const xmlNode *operation, const ModuleCatalog &catalog, std::string &data);

// The netconf-state element with the schemas list, narrowed by a subtree
// filter's netconf-state element (null: all of it); empty when the filter
// selects none of it.
std::string netconfState(const ModuleCatalog &catalog, const xmlNode *filter);

} // namespace qx::sim
