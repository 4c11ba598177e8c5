// One attempt to bring the device to a configuration: QXCtrl_LteEnableIpv4,
// what the channel's record says of it, and the device's applied record
// written from that (AppliedStore.h). Shared by apply and monitor.
#pragma once

#include <string>

#include "AppliedStore.h"
#include "Device.h"
#include "SentRequests.h"
#include "qxCtrlLte.h"

namespace qx::cli {

struct AttemptOutcome {
    QX_ERR_T result = 0;
    StepTally tally;
    AttemptState state = AttemptState::Failed;
    std::string failure; // the first thing that went wrong, in words; "" when nothing did
};

// True only when the device was asked for every LTE interface and lacks one.
bool lteInterfacesMissing(const Device &device);

// Runs the module's apply of Conf on IfName (its steps counted from Sent's
// mark, which it sets) and records the outcome beside Before in Applied.
// The caller wrote the attempt's beginning (AppliedStore::beginAttempt).
AttemptOutcome attemptApply(const Device &device, const AppliedStore &applied, const std::string &ifName,
                            const QXCTRL_LTE_CONF &conf, SentRequests &sent, const AppliedRecord &before);

} // namespace qx::cli
