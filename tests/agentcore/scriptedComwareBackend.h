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

    qx::agent::ComwareLookupResult lookupIfIndex(const char *ifName) override
    {
        calls.push_back(std::string("lookup ") + ifName);
        return {outcome == ComwareOutcome::Answered ? index : 0, detail()};
    }
    qx::agent::ComwareSendResult send(const char *, QX_COMWARE_NETCONF_OPT_E, QX_COMWARE_NETCONF_EDIT_OPT_E,
                                      uint32_t) override
    {
        calls.emplace_back("send");
        return {result, detail()};
    }
    void close() override {}

  protected:
    // What the device says of the call beside its result.
    virtual qx::agent::ComwareCallDetail detail() const
    {
        qx::agent::ComwareCallDetail said;
        said.outcome = outcome;
        return said;
    }
};

} // namespace qx::agent::test
