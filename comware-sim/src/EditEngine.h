// Applies an EditPlan to the model as RFC 6241 edit-config does, row by row in
// document order, with the device's rules: interfaces come from the device,
// a cellular channel brings its interface and takes it (and all that refers
// to it) away, references must resolve, an interface sits in one zone.
#pragma once

#include "EditPlan.h"
#include "Model.h"
#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

// Stops at the first refusal and returns it; Model is then partly changed, so
// callers apply to a copy and keep it only on success.
Result applyEdits(Model &model, const EditPlan &plan);

} // namespace qx::sim
