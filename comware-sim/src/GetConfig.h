// get-config of the running datastore: every writable leaf (key leaves
// included) of the tables a subtree filter selects, under top in the
// configuration namespace.
#pragma once

#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "Model.h"
#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

// Its parameters: source (running, see Datastore.h) and an optional filter.
Result getConfigData(const xmlNode *getConfig, const Model &model, std::string_view configNamespace, std::string &data);

} // namespace qx::sim
