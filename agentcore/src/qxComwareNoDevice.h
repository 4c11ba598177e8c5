// The channel's backend when no device is set up: nothing exists, nothing
// can be sent, and the log says so on the first call.
#pragma once

#include "qxComwareBackend.h"

namespace qx::agent {

class ComwareNoDevice : public ComwareBackend {
  public:
    uint32_t lookupIfIndex(const char *ifName) override;
    QX_ERR_T send(const char *xmlRequest, QX_COMWARE_NETCONF_OPT_E operation,
                  QX_COMWARE_NETCONF_EDIT_OPT_E editOperation, uint32_t flags) override;
    void close() override;
    ComwareOutcome lastOutcome() const override
    {
        return ComwareOutcome::Unanswered;
    }
    ComwareCallDetail lastCall() const override
    {
        ComwareCallDetail detail;
        detail.outcome = ComwareOutcome::Unanswered;
        detail.cause = QX_COMWARE_CAUSE_NO_DEVICE;
        return detail;
    }

  private:
    void sayOnce();

    bool said_ = false;
};

} // namespace qx::agent
