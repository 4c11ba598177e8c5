// The answers to get and get-config: the tables a subtree filter selects
// (every table without one), under top in the namespace of the operation,
// in the state file's order: tables by path, rows by key, leaves as the
// schema lists them. Every row answered carries its key leaves.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "Model.h"
#include "SubtreeFilter.h"
#include "qxComwareSim/ModuleCatalog.h"
#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

// Says whether a lookup of the named interface finds it (faults may say no):
// a filter matching an interface by Name finds it only then.
using LookupFilter = std::function<bool(const std::string &ifName)>;

// get answers every leaf, state included; get-config the configuration only,
// the schema's writable leaves (a filter on another leaf matches nothing).
enum class LeafView { Everything, Configuration };

struct DataQuery {
    std::string_view ns; // of top
    LeafView view = LeafView::Everything;
    LookupFilter found;
};

// The top element holding what Selection selects; empty when nothing.
std::string selectedTop(const Selection &selection, const Model &model, const DataQuery &query);

// The data element around Content; <data/> when it is empty.
std::string dataElement(const std::string &content);

// The filter parameter of the operation at Path, read into Selection; no
// filter (null) selects everything.
Result readFilterParameter(const xmlNode *filter, const std::string &path, std::string_view ns, Selection &selection);

// get: its only parameter is an optional filter. Served: the modules of a
// server, whose netconf-state schemas list the answer carries beside the
// tables (null: none).
Result getData(const xmlNode *get, const Model &model, std::string_view dataNamespace, const LookupFilter &found,
               const ModuleCatalog *served, std::string &data);

} // namespace qx::sim
