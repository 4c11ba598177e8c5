// The datastore an operation names (edit-config's target, get-config's
// source): the router has the running datastore only.
#pragma once

#include <string>

#include <libxml/tree.h>

#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

// Parameter holds one empty running element in the base namespace. Any other
// datastore (candidate, startup, url) is invalid-value: the operation is one
// the router has, the value names nothing it holds.
Result checkRunning(const xmlNode *parameter, const std::string &path);

} // namespace qx::sim
