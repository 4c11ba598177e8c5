/*
 * Runs the module's apply once and sorts the outcome into Failed, Waiting or Applied, from the
 * return value, the tally of requests and, when nothing was sent, the device's interfaces.
 */
#include "ApplyAttempt.h"

#include "Errors.h"

namespace qx::cli {

bool lteInterfacesMissing(const Device &device)
{
    bool missing = false;
    for (const char *name : kLteInterfaceNames) {
        InterfaceLookup lookup = device.lookUp(name);
        // No answer is not a missing interface: one unanswered lookup makes the whole result
        // false, even after another name was found missing.
        if (!lookup.asked) {
            return false;
        }
        missing = missing || lookup.ifIndex == 0;
    }
    return missing;
}

AttemptOutcome attemptApply(const Device &device, const AppliedStore &applied, const std::string &ifName,
                            const QXCTRL_LTE_CONF &conf, SentRequests &sent, const AppliedRecord &before)
{
    AttemptOutcome outcome;
    sent.mark();
    QXCTRL_LTE_CONF asked = conf;
    outcome.result = QXCtrl_LteEnableIpv4(ifName.c_str(), &asked);
    outcome.tally = sent.tally();
    std::string lastAttempt;
    // Failure is tested first, as the module can return success although a request failed.
    if (outcome.result < 0 || outcome.tally.failed()) {
        outcome.state = AttemptState::Failed;
        outcome.failure = sent.firstFailure();
        if (outcome.failure.empty()) {
            outcome.failure = "QXCtrl_LteEnableIpv4 returned " + resultName(outcome.result);
        }
        lastAttempt = "failed: " + outcome.failure;
    } else if (outcome.tally.sent == 0 && lteInterfacesMissing(device)) {
        outcome.state = AttemptState::Waiting;
        lastAttempt = "the LTE interfaces did not exist yet; the monitor callback applies it";
    } else {
        // Also reached with no request sent, when the interfaces are not known to be missing.
        outcome.state = AttemptState::Applied;
        lastAttempt = "applied: " + tallyText(outcome.tally);
    }
    applied.endAttempt(ifName, before, outcome.state, lastAttempt,
                       outcome.state == AttemptState::Applied ? &conf : nullptr);
    return outcome;
}

} // namespace qx::cli
