// Whether the router's LTE set-up is whole. The monitor callback
// (QXCtrl_LTEH3CMonitorCallBack) builds it while the LTE interfaces are
// missing and looks at nothing else: once the channel interface exists, what
// a failed series left out is never written. This check reads the rows the
// initialization writes and names each missing piece.
#pragma once

#include <string>
#include <vector>

#include "Device.h"

namespace qx::cli {

enum class SetUpStatus {
    NotCreated, // no channel interface yet: the callback creates it (given the cellular interface)
    Complete,   // the channel and every piece the initialization writes
    HalfDone,   // the channel, but pieces the callback will never write are missing
    Unreadable, // the router could not be read
};

struct SetUpState {
    SetUpStatus status = SetUpStatus::Unreadable;
    std::vector<std::string> missing; // HalfDone: the pieces by name ("security zone"), in the order written
    std::string problem;              // Unreadable: why
    bool cellularPresent = true;      // NotCreated: false when there is no cellular interface to create it on
};

// Looks the interfaces up (Device::lookUp) and reads the initialization's
// tables (Device::readTable), now.
SetUpState checkSetUp(const Device &device);

// "not created", "complete", "half-done", "could not be read".
const char *setUpStatusName(SetUpStatus status);
// One line for people, without a line end.
std::string setUpSummary(const SetUpState &state);
// What the operator does about it, one line; empty when the set-up is complete.
std::string setUpRepairHint(const SetUpState &state);

} // namespace qx::cli
