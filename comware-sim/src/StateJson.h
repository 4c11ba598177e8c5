// The model as JSON, the state file's format:
//
//   {"format": "qx-comware-sim-state", "version": 1, "nextIfIndex": N,
//    "tables": {"<Module/Table/Row>": [{"<leaf>": value, ...}, ...], ...}}
//
// Every table is listed (sorted by path), rows in key order, leaves in the
// table's order with keys first; numbers are JSON numbers, booleans JSON
// booleans, text JSON strings. The same model always gives the same text.
#pragma once

#include <string>
#include <string_view>

#include "Model.h"

namespace qx::sim {

std::string modelToJson(const Model &model);
// False with the reason when Text is not such a document or describes an
// inconsistent router; Model is then unchanged.
bool modelFromJson(std::string_view text, Model &model, std::string &error);

} // namespace qx::sim
