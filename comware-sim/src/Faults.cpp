/*
 * Decides when a configured failure replaces normal handling: a new plan resets the counters,
 * requests and lookups then advance their own counts, and those counts are matched against the
 * plan's entries.
 */
#include "Faults.h"

#include "Refusal.h"

namespace qx::sim {
namespace {

Result injected(int code, const std::string &message)
{
    return Result{code, NetconfError{ErrorTag::OperationFailed, kApplicationLayer, "", "injected fault: " + message}};
}

} // namespace

void FaultState::set(FaultPlan plan)
{
    plan_ = std::move(plan);
    restartCounters();
}

void FaultState::restartCounters()
{
    requests_ = 0;
    lookups_.clear();
}

std::optional<Result> FaultState::nextRequest()
{
    // Counting comes before matching, so an nth of 1 means the first request since the last
    // restart.
    requests_++;
    for (const auto &fault : plan_.failRequests) {
        if (fault.nth == requests_) {
            return injected(fault.code, "request " + std::to_string(requests_) + " fails");
        }
    }
    return std::nullopt;
}

std::optional<Result> FaultState::forPlan(const EditPlan &plan) const
{
    for (const auto &fault : plan_.failTables) {
        if (plan.touches(fault.table)) {
            return injected(fault.code, "requests on " + fault.table + " fail");
        }
    }
    return std::nullopt;
}

bool FaultState::lookupMisses(const std::string &ifName)
{
    // A name not seen before starts at 0, so its first lookup counts as 1; an nth of 0 misses on
    // every lookup of that name.
    unsigned count = ++lookups_[ifName];
    for (const auto &fault : plan_.missLookups) {
        if (fault.ifName == ifName && (fault.nth == 0 || fault.nth == count)) {
            return true;
        }
    }
    return false;
}

} // namespace qx::sim
