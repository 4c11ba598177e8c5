// What a NETCONF server of the router answers from its module catalogue
// (ietf-netconf-monitoring, RFC 6022): get-schema, and the netconf-state
// schemas list beside the tables of a get.
#pragma once

#include <string>

#include <libxml/tree.h>

#include "qxComwareSim/ModuleCatalog.h"
#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

// The data element answering an operation of the monitoring namespace:
// get-schema's the module's text, escaped (identifier; version optional,
// the one there is when absent; format yang), invalid-value for a module the
// catalogue does not hold; any other operation is operation-not-supported.
Result monitoringData(const xmlNode *operation, const ModuleCatalog &catalog, std::string &data);

// The netconf-state element with the schemas list, narrowed by a subtree
// filter's netconf-state element (null: all of it); empty when the filter
// selects none of it.
std::string netconfState(const ModuleCatalog &catalog, const xmlNode *filter);

// The netconf-state a get answers beside the tables: all of it without a
// filter (null), what the filter's first netconf-state element selects (a
// second one adds nothing), none when the filter names none.
std::string netconfStateOfGet(const ModuleCatalog &catalog, const xmlNode *filter);

} // namespace qx::sim
