// What each device last accepted in full, beside each stored configuration.
// The stored layer-3 object says what was asked; a retry must compare with
// what the device carried out, so that a refused, unanswered, interrupted or
// killed apply is applied again.
//
//   <dir>/applied/<encoded device>/<encoded interface name>.json
//
// Each record says how the last attempt on that device ended ("applied",
// "waiting" for the interfaces, "failed", or "interrupted" while it ran) and
// holds the configuration the device last accepted in full, if any.
#pragma once

#include <optional>
#include <string>

#include "StateDir.h"
#include "qxCtrlLte.h"

namespace qx::cli {

enum class AttemptState {
    Applied,     // every request of the last attempt was accepted
    Waiting,     // the module sent nothing: the LTE interfaces do not exist yet
    Failed,      // a request was refused, unanswered or not sent, or the module failed
    Interrupted, // the attempt began and never ended (killed, or the process died)
};

struct AppliedRecord {
    bool exists = false; // false: nothing recorded for this device
    AttemptState state = AttemptState::Failed;
    std::optional<QXCTRL_LTE_CONF> applied; // what the device last accepted in full
    std::string lastAttempt;                // how the last attempt ended, in words
};

// "applied", "waiting", "failed", "interrupted".
const char *attemptStateWord(AttemptState state);

// A stored configuration against what one device has of it.
struct AppliedStatus {
    const char *word; // "applied", "not applied", "waiting", "stored only"
    std::string text; // "stored, not yet applied (last attempt: failed: ...)"
};
AppliedStatus appliedStatus(const std::string &ifName, const QXCTRL_LTE_CONF &stored, const AppliedRecord &record);

class AppliedStore {
  public:
    // DeviceText: "sim" or the netconf:// target, as --device gives it.
    AppliedStore(const StateDir &stateDir, std::string deviceText);

    const std::string &deviceText() const
    {
        return deviceText_;
    }
    std::string fileOf(const std::string &ifName) const;
    // The record; a file that cannot be read is a Failure naming it.
    AppliedRecord load(const std::string &ifName) const;
    // Written before anything else of an attempt, so that a killed apply is
    // known as one: the device keeps what it had accepted before.
    void beginAttempt(const std::string &ifName, const AppliedRecord &before) const;
    // How the attempt ended; Applied with the configuration the device now has.
    void endAttempt(const std::string &ifName, const AppliedRecord &before, AttemptState state,
                    const std::string &lastAttempt, const QXCTRL_LTE_CONF *applied) const;
    // The interface's records for every device go (the stored one was removed).
    void forgetEverywhere(const std::string &ifName) const;

  private:
    void write(const std::string &ifName, AttemptState state, const std::string &lastAttempt,
               const std::optional<QXCTRL_LTE_CONF> &applied) const;

    const StateDir &stateDir_;
    std::string deviceText_;
};

} // namespace qx::cli
