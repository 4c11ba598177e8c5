// The simulated router as the agent core's channel backend. The library knows
// its own backends: ownerOf finds the one behind the channel, if it is one,
// without asking the channel what kind of device it holds.
#pragma once

#include <memory>

#include "qxComwareBackend.h"
#include "qxComwareSim/Router.h"

namespace qx::sim {

class ChannelBackend : public agent::ComwareBackend {
  public:
    explicit ChannelBackend(std::shared_ptr<Router> router);
    ~ChannelBackend() override;
    ChannelBackend(const ChannelBackend &) = delete;
    ChannelBackend &operator=(const ChannelBackend &) = delete;

    uint32_t lookupIfIndex(const char *ifName) override;
    QX_ERR_T send(const char *xmlRequest, QX_COMWARE_NETCONF_OPT_E operation,
                  QX_COMWARE_NETCONF_EDIT_OPT_E editOperation, uint32_t flags) override;
    void close() override;
    // The router answers every call; a negative result is its refusal.
    agent::ComwareOutcome lastOutcome() const override
    {
        return agent::ComwareOutcome::Answered;
    }
    // A refusal with the router's error, for the channel's record.
    agent::ComwareCallDetail lastCall() const override;

    const std::shared_ptr<Router> &router() const
    {
        return router_;
    }

    // The live ChannelBackend that Backend is, else null.
    static ChannelBackend *ownerOf(const agent::ComwareBackend &backend);

  private:
    std::shared_ptr<Router> router_;
    ChannelBackend *nextLive_ = nullptr;
    Result last_; // of the last send; a lookup resets it
};

} // namespace qx::sim
