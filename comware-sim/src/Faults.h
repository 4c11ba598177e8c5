// Counting and matching of injected faults.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "EditPlan.h"
#include "qxComwareSim/NetconfErrors.h"
#include "qxComwareSim/Options.h"

namespace qx::sim {

class FaultState {
  public:
    void set(FaultPlan plan);
    const FaultPlan &plan() const
    {
        return plan_;
    }
    void restartCounters();

    // Counts one request; the injected failure when it is a failing one.
    std::optional<Result> nextRequest();
    std::optional<Result> forPlan(const EditPlan &plan) const;
    // Counts one lookup of the name; true when it must miss.
    bool lookupMisses(const std::string &ifName);

  private:
    FaultPlan plan_;
    unsigned requests_ = 0;
    std::map<std::string, unsigned> lookups_;
};

} // namespace qx::sim
