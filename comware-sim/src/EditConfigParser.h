// Checks an edit-config operation element and turns its config into an
// EditPlan: target running, an error-option the router can honour, a config
// whose top is in the Comware configuration namespace, known tables and
// leaves, well-formed values, and the edit operation of every row and leaf
// (attribute, else inherited, else the default operation).
#pragma once

#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "EditPlan.h"
#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

// A default-operation element in the request takes precedence over DefaultOp.
Result parseEditConfig(const xmlNode *editConfig, std::string_view configNamespace, EditOp defaultOp, EditPlan &plan);

} // namespace qx::sim
