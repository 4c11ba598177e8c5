// The simulated router as the agent core's channel backend. The library knows
// its own backends by their owner tag: ownerOf finds the one behind the
// channel, if it is one, without asking the channel what kind of device it
// holds.
#pragma once

#include <memory>

#include "qxComwareBackend.h"
#include "qxComwareSim/Router.h"

namespace qx::sim {

class ChannelBackend : public agent::ComwareBackend {
  public:
    explicit ChannelBackend(std::shared_ptr<Router> router);
    ChannelBackend(const ChannelBackend &) = delete;
    ChannelBackend &operator=(const ChannelBackend &) = delete;

    // The router answers every call; a refusal carries its error.
    agent::ComwareLookupResult lookupIfIndex(const char *ifName) override;
    agent::ComwareSendResult send(const char *xmlRequest, QX_COMWARE_NETCONF_OPT_E operation,
                                  QX_COMWARE_NETCONF_EDIT_OPT_E editOperation, uint32_t flags) override;
    void close() override;
    const void *ownerTag() const override;

    const std::shared_ptr<Router> &router() const
    {
        return router_;
    }

    // The ChannelBackend that Backend is, else null.
    static ChannelBackend *ownerOf(agent::ComwareBackend &backend);

  private:
    std::shared_ptr<Router> router_;
    Result last_; // of the last send: its error stays for the channel to record
};

} // namespace qx::sim
