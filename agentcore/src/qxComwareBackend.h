// A device behind the agent core's Comware channel: the in-process simulated
// router, or (later) a NETCONF session to a real router. The channel holds one
// backend at a time and calls it under its lock, one call at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "quorvexComwareNetconf.h"

namespace qx::agent {

class ComwareBackend {
  public:
    virtual ~ComwareBackend() = default;

    // ifIndex of the interface by Comware name; 0 when the device has none.
    virtual uint32_t lookupIfIndex(const char *ifName) = 0;
    // One whole rpc, answered synchronously: negative is a failure.
    virtual QX_ERR_T send(const char *xmlRequest, QX_COMWARE_NETCONF_OPT_E operation,
                          QX_COMWARE_NETCONF_EDIT_OPT_E editOperation, uint32_t flags) = 0;
    // Releases the connection; a later call may open it again.
    virtual void close() = 0;
};

// Puts Backend behind the channel (closing the one before); null returns the
// channel to its default, a fresh in-memory simulated router made on first use.
void installComwareBackend(std::unique_ptr<ComwareBackend> backend);

} // namespace qx::agent
