// A device behind the channel that answers each call as the test set it
// before, and lists the calls that reached it.
#pragma once

#include <string>
#include <vector>

#include "qxComwareBackend.h"

namespace qx::agent::test {

class ScriptedComwareBackend : public qx::agent::ComwareBackend {
  public:
    uint32_t index = 0; // what an answered lookup gives; an unanswered one gives 0
    QX_ERR_T result = 0;
    ComwareOutcome outcome = ComwareOutcome::Answered;
    std::vector<std::string> calls;

    uint32_t lookupIfIndex(const char *ifName) override
    {
        calls.push_back(std::string("lookup ") + ifName);
        last_ = outcome;
        return outcome == ComwareOutcome::Answered ? index : 0;
    }
    QX_ERR_T send(const char *, QX_COMWARE_NETCONF_OPT_E, QX_COMWARE_NETCONF_EDIT_OPT_E, uint32_t) override
    {
        calls.emplace_back("send");
        last_ = outcome;
        return result;
    }
    void close() override {}
    ComwareOutcome lastOutcome() const override
    {
        return last_;
    }

  private:
    ComwareOutcome last_ = ComwareOutcome::Answered;
};

} // namespace qx::agent::test
