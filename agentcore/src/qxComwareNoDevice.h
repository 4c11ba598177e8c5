// The channel's backend when no device is set up: nothing exists, nothing
// can be sent, and the log says so on the first call.
#pragma once

#include "qxComwareBackend.h"

namespace qx::agent {

class ComwareNoDevice : public ComwareBackend {
  public:
    ComwareLookupResult lookupIfIndex(const char *ifName) override;
    ComwareSendResult send(const char *xmlRequest, QX_COMWARE_NETCONF_OPT_E operation,
                           QX_COMWARE_NETCONF_EDIT_OPT_E editOperation, uint32_t flags) override;
    void close() override;

  private:
    void sayOnce();

    bool said_ = false;
};

} // namespace qx::agent
